#!/usr/bin/env bash
# Sets everything up and starts the game. Extra arguments go to the game (for example --qa).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh" build -DHALFWAY_TESTS=OFF -DHALFWAY_BENCH=OFF
exec "$here/build/halfway" "$@"
