#!/usr/bin/env bash
# play-sample.sh PACK PLAYER GAME_DIR OUT_DIR FRAMES: packs one sample and plays it headless.
set -euo pipefail
pack=$1 player=$2 game=$3 out=$4 frames=$5
rm -rf "$out"
"$pack" "$game/project.xml" -o "$out"
output=$("$player" --headless --frames "$frames" "$out" 2>&1) || { echo "$output"; exit 1; }
echo "$output"
# The game reached play, not only the loading screen.
grep -q "play status Play, loading screen hidden" <<<"$output"
