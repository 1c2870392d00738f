'use strict';
// Loopback peers for the message centre's tests. Started by a test as
//   node rig.js MODE OPTIONS_JSON
// it listens on 127.0.0.1 on a free port, prints one JSON object per line
// (the first one {"event":"listening","port":N}), takes JSON commands on
// standard input, and exits when its input closes or its time is up.

const http = require('http');
const https = require('https');

const mode = process.argv[2];
const options = JSON.parse(process.argv[3] || '{}');
const sockets = new Set();

function report(obj) {
  process.stdout.write(JSON.stringify(obj) + '\n');
}
// The test that started this peer may end first (it exits or aborts):
// nobody is left to report to.
process.stdout.on('error', () => process.exit(0));

function makeHttpServer(handler) {
  if (options.tls) {
    const t = options.tls;
    const tlsOptions = { key: t.key, cert: t.cert };
    if (t.minVersion) tlsOptions.minVersion = t.minVersion;
    if (t.maxVersion) tlsOptions.maxVersion = t.maxVersion;
    if (t.ciphers) tlsOptions.ciphers = t.ciphers;
    const server = https.createServer(tlsOptions, handler);
    server.on('tlsClientError', (err) => report({ event: 'tls_error', message: String(err && err.code || err) }));
    server.on('secureConnection', (s) => report({ event: 'tls_connection', servername: s.servername || null, protocol: s.getProtocol() }));
    return server;
  }
  return http.createServer(handler);
}

const commands = {};
let server;

if (mode === 'sio') {
  server = makeHttpServer();
  // Every WebSocket upgrade request, reported before the socket.io server
  // (whose listener comes after this one) answers it.
  server.on('upgrade', (req) => report({ event: 'upgrade', url: req.url }));
  const serverOptions = {
    transports: ['websocket'],
    pingInterval: options.pingInterval || 25000,
    pingTimeout: options.pingTimeout || 20000,
  };
  let io;
  if (options.version === 4) {
    const { Server } = require('socket.io-v4');
    io = new Server(server, Object.assign({ allowEIO3: true, serveClient: false }, serverOptions));
  } else {
    io = require('socket.io')(server, Object.assign({ serveClient: false }, serverOptions));
  }
  const attach = (nspName) => (socket) => {
    sockets.add(socket);
    report({ event: nspName === '/' ? 'connection' : 'nsp_connection', nsp: nspName, url: socket.request.url, query: socket.handshake.query, headers: socket.request.headers });
    socket.conn.on('packet', (p) => { if (p.type === 'ping') report({ event: 'ping' }); });
    socket.on('disconnect', (reason) => { sockets.delete(socket); report({ event: 'disconnect', nsp: nspName, reason }); });
    socket.on('hello', (...args) => {
      const ack = typeof args[args.length - 1] === 'function' ? args.pop() : null;
      report({ event: 'hello', nsp: nspName, args: args.map(encodeArg) });
      if (ack) ack('ack-for-hello', 42);
    });
  };
  io.on('connection', attach('/'));
  io.of('/room').on('connection', attach('/room'));
  // A namespace that refuses every client; the report follows the refusal.
  io.of('/locked').use((socket, next) => {
    next(new Error('denied'));
    setImmediate(() => report({ event: 'refused', nsp: '/locked' }));
  });
  commands.push = (c) => { for (const s of sockets) s.emit('pushMessageReturn', ...(c.args || [])); };
  commands.push_many = (c) => {
    for (const s of sockets) for (let i = 0; i < c.count; i += 1) s.emit('pushMessageReturn', ...(c.args || []));
  };
  commands.push_binary = () => {
    for (const s of sockets) s.emit('bin', Buffer.from([0, 1, 2, 255]), { inner: Buffer.from('xyz') });
  };
  commands.push_ack = (c) => {
    for (const s of sockets) s.emit(c.name || 'pushMessageReturn', ...(c.args || []), (...ackArgs) => report({ event: 'ack', args: ackArgs.map(encodeArg) }));
  };
  // Ends each connection without a close frame, as a lost network does.
  commands.drop = () => {
    for (const s of sockets) s.conn.transport.socket.terminate();
  };
  commands.drop_pongs = () => {
    for (const s of sockets) {
      const original = s.conn.sendPacket.bind(s.conn);
      s.conn.sendPacket = (type, ...rest) => (type === 'pong' ? undefined : original(type, ...rest));
    }
    report({ event: 'pongs_dropped' });
  };
} else if (mode === 'raw') {
  const WebSocket = require('ws');
  server = makeHttpServer();
  const wss = new WebSocket.Server({ server });
  wss.on('connection', (ws, req) => {
    sockets.add(ws);
    report({ event: 'connection', url: req.url, headers: req.headers });
    ws.on('message', (data, isBinary) => {
      if (isBinary) report({ event: 'recv', binary: Buffer.from(data).toString('base64') });
      else {
        const text = data.toString();
        report({ event: 'recv', text });
        if (text === '2' && options.answerPings) ws.send('3');
      }
    });
    ws.on('close', (code, reason) => { sockets.delete(ws); report({ event: 'close', code, reason: reason.toString() }); });
    let delay = 0;
    for (const step of options.script || []) {
      if (step.delay) { delay += step.delay; continue; }
      setTimeout(() => sendStep(ws, step), delay);
    }
  });
  commands.send = (c) => { for (const ws of sockets) sendStep(ws, c); };
} else if (mode === 'status') {
  server = http.createServer((req, res) => { res.writeHead(options.status || 401); res.end(); });
  server.on('upgrade', (req, socket) => {
    report({ event: 'attempt', url: req.url });
    const status = options.status || 401;
    socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status] || 'Status'}\r\nContent-Length: 0\r\nConnection: close\r\n\r\n`);
  });
} else if (mode === 'lookup') {
  let n = 0;
  server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (d) => { body += d; });
    req.on('end', () => {
      const replies = options.replies || [];
      const reply = replies[Math.min(n, replies.length - 1)] || { status: 404, body: '' };
      n += 1;
      report({ event: 'lookup', method: req.method, url: req.url, body });
      res.writeHead(reply.status, { 'Content-Type': 'application/json' });
      res.end(reply.body);
    });
  });
} else {
  process.stderr.write(`unknown mode ${mode}\n`);
  process.exit(2);
}

function encodeArg(a) {
  if (Buffer.isBuffer(a)) return { binary: a.toString('base64') };
  if (a && typeof a === 'object' && !Array.isArray(a)) {
    const out = {};
    for (const k of Object.keys(a)) out[k] = encodeArg(a[k]);
    return out;
  }
  return a;
}

function sendStep(ws, step) {
  if (ws.readyState !== 1) return;
  if (step.text !== undefined) ws.send(step.text);
  else if (step.binary !== undefined) ws.send(Buffer.from(step.binary, 'base64'), { binary: true });
  else if (step.close) ws.close(step.close);
  else if (step.pause) {
    // Reads nothing more: a close frame of the client goes unanswered.
    ws._socket.pause();
    report({ event: 'paused' });
  }
}

// Does nothing: its done line follows every line printed before the
// command was read, a sync point for the test.
commands.sync = () => {};

commands.close_all = () => {
  for (const s of sockets) {
    if (typeof s.disconnect === 'function') s.disconnect(true);
    else s.terminate();
  }
};

function shutdown() {
  report({ event: 'exit' });
  process.exit(0);
}

let input = '';
process.stdin.setEncoding('utf8');
process.stdin.on('data', (chunk) => {
  input += chunk;
  let nl;
  while ((nl = input.indexOf('\n')) >= 0) {
    const line = input.slice(0, nl).trim();
    input = input.slice(nl + 1);
    if (!line) continue;
    const c = JSON.parse(line);
    if (commands[c.cmd]) commands[c.cmd](c);
    else report({ event: 'error', message: `unknown command ${c.cmd}` });
    report({ event: 'done', cmd: c.cmd });
  }
});
process.stdin.on('end', shutdown);
setTimeout(shutdown, (options.maxSeconds || 120) * 1000).unref();

server.listen(0, '127.0.0.1', () => report({ event: 'listening', port: server.address().port }));
