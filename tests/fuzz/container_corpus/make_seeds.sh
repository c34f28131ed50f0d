#!/usr/bin/env bash
# Remakes the seed inputs of the container index fuzz programs from tiny
# ffmpeg clips: file heads for locate, a Cues element for cues, moov boxes
# for mp4. The seeds are committed; run this only to refresh them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
src=(-f lavfi -i testsrc=size=64x48:rate=10:duration=3 -f lavfi -i sine=duration=3
     -c:v libx264 -preset ultrafast -g 10 -c:a aac -b:a 16k)
ff "${src[@]}" "$tmp/end.mkv"
ff "${src[@]}" -reserve_index_space 4096 "$tmp/front.mkv"
ff "${src[@]}" -movflags +faststart "$tmp/fast.mp4"
ff "${src[@]}" "$tmp/end.mp4"
python3 - "$tmp" "$here" <<'PY'
import sys, pathlib
tmp, out = map(pathlib.Path, sys.argv[1:])
for name in ("end.mkv", "front.mkv", "fast.mp4", "end.mp4"):
    (out / "locate" / name.replace(".", "_")).write_bytes((tmp / name).read_bytes()[:4096])
data = (tmp / "end.mkv").read_bytes()
at = data.rfind(b"\x1c\x53\xbb\x6b")
(out / "cues" / "end_mkv").write_bytes(data[at:])
for name in ("fast.mp4", "end.mp4"):
    data = (tmp / name).read_bytes()
    at = data.find(b"moov") - 4
    size = int.from_bytes(data[at:at + 4], "big")
    (out / "mp4" / name.replace(".", "_")).write_bytes(data[at:at + size])
PY
