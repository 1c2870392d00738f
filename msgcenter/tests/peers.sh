#!/bin/sh
# The loopback peers of the Windows tests, started and stopped by the test
# driver around them (ctest fixtures):
#   peers.sh start STATE_DIR   makes the TLS material in STATE_DIR/certs and
#                              starts the broker (servers/broker.js)
#   peers.sh stop STATE_DIR    stops the broker
set -eu
here=$(cd "$(dirname "$0")" && pwd)
action=$1 dir=$2
case "$action" in
start)
  if [ -f "$dir/broker.pid" ]; then kill "$(cat "$dir/broker.pid")" 2>/dev/null || true; fi
  rm -rf "$dir"
  mkdir -p "$dir"
  "$here/make_test_certs.sh" "$dir/certs"
  # Detached from the test's output, so that the driver does not wait for it.
  nohup node "$here/servers/broker.js" "$dir" </dev/null >"$dir/broker.log" 2>&1 &
  echo $! >"$dir/broker.pid"
  i=0
  while [ ! -f "$dir/broker.port" ]; do
    i=$((i + 1))
    if [ $i -gt 300 ]; then echo "the broker did not start" >&2; cat "$dir/broker.log" >&2; exit 1; fi
    sleep 0.1
  done
  ;;
stop)
  rm -f "$dir/broker.port"
  if [ -f "$dir/broker.pid" ]; then kill "$(cat "$dir/broker.pid")" 2>/dev/null || true; rm -f "$dir/broker.pid"; fi
  ;;
*) echo "usage: peers.sh start|stop STATE_DIR" >&2; exit 2 ;;
esac
