"""Media files (/files/<id>) and artwork (/art/...) with single byte ranges and validators."""

import mimetypes
import os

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


def art(ctx):
    root = ctx.world.art_dir
    rel = ctx.path[len("/art/"):]
    parts = [p for p in rel.split("/") if p]
    if root is None or not parts or any(p in (".", "..") or "\\" in p for p in parts):
        return error(404, "not_found", "No such picture.")
    path = os.path.join(root, *parts)
    if not os.path.isfile(path):
        return error(404, "not_found", "No such picture.")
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
