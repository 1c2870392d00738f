'use strict';
// Starts loopback peers (rig.js) for test programs that cannot start a
// Linux process themselves: the Windows tests under Wine. Run as
//   node broker.js STATE_DIR
// it listens on 127.0.0.1 on a free port and writes it to STATE_DIR/broker.port.
// Each TCP connection opens with one JSON line {"mode":...,"options":{...}};
// the broker starts `node rig.js MODE OPTIONS` for it and joins the two:
// the peer's output lines go to the connection, the connection's lines to
// the peer's input, and closing either end ends the other. The broker
// exits when STATE_DIR/broker.port is removed or its time is up.

const fs = require('fs');
const net = require('net');
const path = require('path');
const { spawn } = require('child_process');

const stateDir = process.argv[2];
const portFile = path.join(stateDir, 'broker.port');
const maxSeconds = Number(process.argv[3] || 3600);

const server = net.createServer((conn) => {
  let first = '';
  let peer = null;
  const onData = (chunk) => {
    if (peer) return;
    first += chunk.toString('utf8');
    const nl = first.indexOf('\n');
    if (nl < 0) return;
    conn.removeListener('data', onData);
    let request;
    try {
      request = JSON.parse(first.slice(0, nl));
    } catch (e) {
      conn.end(JSON.stringify({ event: 'error', message: 'bad request' }) + '\n');
      return;
    }
    peer = spawn(process.execPath, [path.join(__dirname, 'rig.js'), String(request.mode),
      JSON.stringify(request.options || {})], { cwd: __dirname, stdio: ['pipe', 'pipe', 'inherit'] });
    const rest = first.slice(nl + 1);
    if (rest) peer.stdin.write(rest);
    conn.pipe(peer.stdin);
    peer.stdout.pipe(conn);
    peer.on('exit', () => conn.end());
    peer.stdin.on('error', () => {});
  };
  conn.on('data', onData);
  conn.on('error', () => { if (peer) peer.stdin.end(); });
  conn.on('close', () => { if (peer) peer.stdin.end(); });
});

server.listen(0, '127.0.0.1', () => {
  const tmp = portFile + '.tmp';
  fs.writeFileSync(tmp, String(server.address().port));
  fs.renameSync(tmp, portFile);
});

const watch = setInterval(() => { if (!fs.existsSync(portFile)) process.exit(0); }, 500);
watch.unref();
setTimeout(() => process.exit(0), maxSeconds * 1000);
