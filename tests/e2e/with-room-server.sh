#!/usr/bin/env bash
# with-room-server.sh COMMAND [ARGS...]: starts the loopback room server of the network tests
# (tests/net/server, Node.js), runs COMMAND with TORVANE_MULTIPLAYER_HOST pointing at it, then
# stops the server and answers COMMAND's status. Without Node.js or the server's packages it
# answers 77 (skipped), except under CI=true, where that is a failure.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
server="$root/tests/net/server"
missing=""
command -v node >/dev/null || missing="node is not installed"
[[ -z "$missing" && ! -d "$server/node_modules" ]] && missing="the room server's packages are missing (scripts/setup installs them)"
if [[ -n "$missing" ]]; then
  echo "with-room-server.sh: $missing" >&2
  [[ "${CI:-}" == true ]] && exit 1
  exit 77
fi
# The server stops when its input closes: the coprocess's input is this script's pipe.
coproc ROOM { exec node "$server/server.js" --idle-ms 60000 2>/dev/null; }
port=""
read -r -t 15 -u "${ROOM[0]}" port || true
if [[ ! "$port" =~ ^[0-9]+$ ]]; then
  echo "with-room-server.sh: the room server printed no port" >&2
  exit 1
fi
status=0
TORVANE_MULTIPLAYER_HOST="127.0.0.1:$port" "$@" || status=$?
eval "exec ${ROOM[1]}>&-"
wait "$ROOM_PID" 2>/dev/null || true
exit "$status"
