#!/usr/bin/env bash
# Screenshot of one moment of the city, taken headless: writes a save that puts the player
# at a point and a time of day, starts the game on it and takes the picture.
#   tools/scene_shot.sh OUT.png MINUTE X Y [inside]
# e.g. tools/scene_shot.sh /tmp/old-street-22h.png 1320 900 620
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$1" minute="$2" x="$3" y="$4" inside="${5:-}"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
data="$home/.local/share/halfway/halfway"
mkdir -p "$data"
# A first run writes a real save to start from.
HOME="$home" SDL_VIDEODRIVER=dummy "$here/build/halfway" --screenshot "$home/first.png" --after 16 >/dev/null
python3 - "$data/city-save.json" "$minute" "$x" "$y" "$inside" <<'PY'
import json, sys
path, minute, x, y, inside = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), float(sys.argv[4]), sys.argv[5]
d = json.load(open(path))
d["economy"]["minute"] = minute
d["position"] = [x, y]
d["room"] = inside == "inside"
d["intro_seen"] = True
json.dump(d, open(path, "w"), ensure_ascii=False, separators=(",", ":"))
PY
HOME="$home" SDL_VIDEODRIVER=dummy "$here/build/halfway" --screenshot "$out" --after 0.5 >/dev/null
echo "$out"
