#!/usr/bin/env bash
# play-sample.sh PACK PLAYER GAME_DIR OUT_DIR FRAMES: packs one sample (strictly: a sample has no
# authoring mistakes) and plays it headless, with its input timeline play.txt when it has one.
# A sample with a second timeline, play-2.txt, is a game for two: both players play it at once
# in one room of the loopback room server.
set -euo pipefail
pack=$1 player=$2 game=$3 out=$4 frames=$5
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if [[ -f "$game/play-2.txt" && -z "${TORVANE_MULTIPLAYER_HOST:-}" ]]; then
  exec "$here/with-room-server.sh" "$0" "$@"
fi
rm -rf "$out"
"$pack" --strict "$game/project.xml" -o "$out"
input=()
if [[ -f "$game/play.txt" ]]; then
  # The timeline ends the run with its own quit; the frame limit only guards against a hang.
  input=(--input "$game/play.txt")
  frames=2000
fi
second=""
if [[ -f "$game/play-2.txt" ]]; then
  second="$out/second-player.log"
  "$player" --headless --frames 2000 --input "$game/play-2.txt" "$out" >"$second" 2>&1 &
  second_pid=$!
fi
status=0
output=$("$player" --headless --frames "$frames" "${input[@]}" "$out" 2>&1) || status=$?
echo "$output"
if [[ -n "$second" ]]; then
  wait "$second_pid" || status=$?
  echo "--- the second player:"
  cat "$second"
  grep -q "play status Play, loading screen hidden" "$second"
fi
((status == 0))
# The game reached play, not only the loading screen.
grep -q "play status Play, loading screen hidden" <<<"$output"
