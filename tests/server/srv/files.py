"""Media files (/files/<id>) and artwork (/art/...) with single byte ranges and validators."""

import mimetypes
import os
import shutil
import subprocess
import threading

from .http import Response, error
from .util import http_date, parse_http_date

mimetypes.add_type("video/x-matroska", ".mkv")
mimetypes.add_type("text/x-srt", ".srt")
mimetypes.add_type("image/webp", ".webp")


def parse_range(value, size):
    """(start, end) inclusive, "unsatisfiable", or None to ignore the header (malformed or several)."""
    unit, _, spec = value.partition("=")
    if unit.strip().lower() != "bytes" or "," in spec:
        return None
    first, dash, last = spec.strip().partition("-")
    if not dash:
        return None
    first, last = first.strip(), last.strip()
    try:
        if first == "":
            n = int(last)
            if n <= 0 or size == 0:
                return "unsatisfiable"
            return max(0, size - n), size - 1
        start = int(first)
        end = int(last) if last else size - 1
    except ValueError:
        return None
    if start < 0 or (last and end < start):
        return None
    if start >= size:
        return "unsatisfiable"
    return start, min(end, size - 1)


def _weak_equal(a, b):
    strip = lambda t: t[2:] if t.startswith("W/") else t
    return strip(a.strip()) == strip(b.strip())


def serve(ctx, size, etag, mtime, read, content_type):
    """read(start, length) yields the bytes; answers 200, 206, 304 or 416."""
    h = ctx.headers
    headers = [("Accept-Ranges", "bytes"), ("ETag", etag), ("Last-Modified", http_date(mtime))]
    inm = h.get("If-None-Match")
    if inm is not None:
        if inm.strip() == "*" or any(_weak_equal(t, etag) for t in inm.split(",")):
            return Response(304, b"", None, headers)
    else:
        ims = parse_http_date(h.get("If-Modified-Since") or "")
        if ims is not None and int(mtime) <= int(ims) and not h.get("Range"):
            return Response(304, b"", None, headers)
    rng = h.get("Range")
    if (getattr(ctx, "rule_spec", None) or {}).get("ignore_range"):
        rng = None  # a server (or proxy) that answers ranges with the whole file
    if rng is not None:
        honour = True
        if_range = h.get("If-Range")
        if if_range is not None:
            v = if_range.strip()
            if v.startswith('"') or v.startswith("W/"):
                # If-Range takes a strong comparison: a weak tag on either side never matches.
                honour = not v.startswith("W/") and not etag.startswith("W/") and v == etag
            else:
                t = parse_http_date(v)
                honour = t is not None and int(t) == int(mtime)
        if honour:
            r = parse_range(rng, size)
            if r == "unsatisfiable":
                return Response(416, b"", None, headers + [("Content-Range", "bytes */%d" % size)])
            if r is not None:
                start, end = r
                n = end - start + 1
                return Response(206, content_type=content_type, chunks=read(start, n), length=n,
                                headers=headers + [("Content-Range", "bytes %d-%d/%d" % (start, end, size))])
    return Response(200, content_type=content_type, chunks=read(0, size), length=size, headers=headers)


def media_file(ctx, mid):
    try:
        m = ctx.world.media.get(int(mid))
    except ValueError:
        m = None
    if m is None or not m.exists():
        return error(404, "not_found", "That file isn't here.")
    ctype = mimetypes.guess_type(m.spec.get("file_name") or m.path or "x.bin")[0] or "application/octet-stream"
    return serve(ctx, m.size(), m.etag(), m.mtime(), m.read, ctype)


# The widths the app asks artwork at (its art buckets, ?w=).
ART_WIDTHS = (92, 185, 342, 500, 780, 1280, 1920)
# Where a world with `art_widths` keeps its pictures scaled to those widths:
# <art folder>/.w/<width>/<the picture's own path>, each made on its first request.
SIZED_DIR = ".w"


def picture_size(data):
    """(width, height) of the bytes of a JPEG or PNG picture (its start will do), or None."""
    if data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR":
        return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
    i = 2
    while data[:2] == b"\xff\xd8" and i + 9 < len(data) and data[i] == 0xFF:
        marker, length = data[i + 1], int.from_bytes(data[i + 2:i + 4], "big")
        if marker in (0xC0, 0xC1, 0xC2):
            return int.from_bytes(data[i + 7:i + 9], "big"), int.from_bytes(data[i + 5:i + 7], "big")
        i += 2 + length
    return None


def _sized(root, parts, path, width):
    """The picture at path scaled to width (its height kept in proportion), made once with ffmpeg;
    None for a width that is no art width or more than twice the picture's own (the posters are
    small: past that the picture itself is the sharpest answer) and for what is no picture."""
    if width not in ART_WIDTHS or parts[0] == SIZED_DIR or shutil.which("ffmpeg") is None:
        return None
    out = os.path.join(root, SIZED_DIR, str(width), *parts)
    if os.path.isfile(out):
        return out
    with open(path, "rb") as f:
        size = picture_size(f.read(65536))
    if size is None or width > 2 * size[0]:
        return None
    os.makedirs(os.path.dirname(out), exist_ok=True)
    # Requests side by side may make the same copy: each writes a file of its own and renames it.
    stem, ext = os.path.splitext(out)
    tmp = "%s.part-%d-%d%s" % (stem, os.getpid(), threading.get_ident(), ext)
    try:
        r = subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-i", path,
                            "-vf", "scale=%d:-2:flags=lanczos" % width, "-frames:v", "1", "-q:v", "3",
                            "-f", "image2", tmp], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if r.returncode != 0:
            return None
        os.replace(tmp, out)
    finally:
        if os.path.exists(tmp):
            os.remove(tmp)
    return out


def art(ctx):
    root = ctx.world.art_dir
    rel = ctx.path[len("/art/"):]
    parts = [p for p in rel.split("/") if p]
    if root is None or not parts or any(p in (".", "..") or "\\" in p for p in parts):
        return error(404, "not_found", "No such picture.")
    path = os.path.join(root, *parts)
    if not os.path.isfile(path):
        return error(404, "not_found", "No such picture.")
    if ctx.world.art_widths:
        path = _sized(root, parts, path, ctx.q_int("w", 0)) or path
    st = os.stat(path)
    etag = '"%x-%x"' % (st.st_size, st.st_mtime_ns)

    def read(start, length):
        with open(path, "rb") as f:
            f.seek(start)
            left = length
            while left > 0:
                data = f.read(min(65536, left))
                if not data:
                    return
                left -= len(data)
                yield data

    ctype = mimetypes.guess_type(path)[0] or "application/octet-stream"
    return serve(ctx, st.st_size, etag, int(st.st_mtime), read, ctype)


def register(r):
    r.add("GET", "/files/<mid>", media_file)
    r.add("GET", r"/art/.+", art)
