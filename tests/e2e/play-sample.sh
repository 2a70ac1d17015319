#!/usr/bin/env bash
# play-sample.sh PACK PLAYER GAME_DIR OUT_DIR FRAMES: packs one sample (strictly: a sample has no
# authoring mistakes) and plays it headless, with its input timeline play.txt when it has one.
set -euo pipefail
pack=$1 player=$2 game=$3 out=$4 frames=$5
rm -rf "$out"
"$pack" --strict "$game/project.xml" -o "$out"
input=()
if [[ -f "$game/play.txt" ]]; then
  # The timeline ends the run with its own quit; the frame limit only guards against a hang.
  input=(--input "$game/play.txt")
  frames=2000
fi
output=$("$player" --headless --frames "$frames" "${input[@]}" "$out" 2>&1) || { echo "$output"; exit 1; }
echo "$output"
# The game reached play, not only the loading screen.
grep -q "play status Play, loading screen hidden" <<<"$output"
