"""Recording of every request the server receives (except the control surface)."""

import base64
import hashlib
import threading
import time
from urllib.parse import parse_qsl

from .util import loads_ordered

MAX_BODY_RECORD = 16 * 1024 * 1024
MAX_TEXT_PART = 64 * 1024


def _param_value(text, i):
    """Read a parameter value at text[i:]: a quoted-string (with backslash escapes) or a token.

    Returns (decoded value, raw text as it stood between the quotes or the token, next index)."""
    if i < len(text) and text[i] == '"':
        i += 1
        out, raw_start = [], i
        while i < len(text):
            c = text[i]
            if c == "\\" and i + 1 < len(text):
                out.append(text[i + 1])
                i += 2
                continue
            if c == '"':
                return "".join(out), text[raw_start:i], i + 1
            out.append(c)
            i += 1
        return "".join(out), text[raw_start:], i
    j = text.find(";", i)
    if j < 0:
        j = len(text)
    value = text[i:j].strip()
    return value, value, j


def parse_disposition(value):
    """'form-data; name="file"; filename="a.png"' -> {name: (decoded, raw)}."""
    params = {}
    i = value.find(";")
    if i < 0:
        return params
    i += 1
    while i < len(value):
        while i < len(value) and value[i] in " \t;":
            i += 1
        eq = value.find("=", i)
        if eq < 0:
            break
        key = value[i:eq].strip().lower()
        decoded, raw, i = _param_value(value, eq + 1)
        params[key] = (decoded, raw)
    return params


def parse_multipart(body, content_type, keep_data=False):
    """Parts of a multipart/form-data body: names, file names, content types, sizes (and the bytes
    themselves under "data" with keep_data)."""
    boundary = None
    for piece in content_type.split(";")[1:]:
        k, _, v = piece.strip().partition("=")
        if k.lower() == "boundary":
            boundary = v.strip().strip('"')
    if not boundary:
        return None
    delim = b"--" + boundary.encode("latin-1")
    parts = []
    chunks = body.split(delim)
    # chunks[0] is the preamble; the last one starts with "--" (the closing delimiter)
    for chunk in chunks[1:]:
        if chunk.startswith(b"--"):
            break
        if chunk.startswith(b"\r\n"):
            chunk = chunk[2:]
        if chunk.endswith(b"\r\n"):
            chunk = chunk[:-2]
        head, sep, data = chunk.partition(b"\r\n\r\n")
        if not sep:
            head, data = chunk, b""
        headers = []
        for line in head.decode("utf-8", "replace").split("\r\n"):
            if ":" in line:
                k, _, v = line.partition(":")
                headers.append([k.strip(), v.strip()])
        hmap = {k.lower(): v for k, v in headers}
        disp = hmap.get("content-disposition", "")
        params = parse_disposition(disp)
        part = {
            "name": params.get("name", (None, None))[0],
            "filename": params["filename"][0] if "filename" in params else None,
            "filename_raw": params["filename"][1] if "filename" in params else None,
            "content_type": hmap.get("content-type"),
            "size": len(data),
            "sha256": hashlib.sha256(data).hexdigest(),
            "disposition": disp,
            "headers": headers,
        }
        if part["filename"] is None and len(data) <= MAX_TEXT_PART:
            part["value"] = data.decode("utf-8", "replace")
        if keep_data:
            part["data"] = data
        parts.append(part)
    return parts


class Recorder:
    def __init__(self):
        self._lock = threading.Lock()
        self._items = []
        self._seq = 0

    def clear(self):
        with self._lock:
            self._items = []

    def add(self, listener, client, method, raw_path, header_pairs, body):
        path, _, query = raw_path.partition("?")
        entry = {
            "seq": 0,
            "time_ms": int(time.time() * 1000),
            "listener": listener,
            "client": client,
            "method": method,
            "path": path,
            "query": query,
            "query_items": [list(p) for p in parse_qsl(query, keep_blank_values=True)],
            "headers": [list(h) for h in header_pairs],
            "body_size": len(body),
            "body_b64": base64.b64encode(body[:MAX_BODY_RECORD]).decode("ascii"),
            "status": None,
        }
        if len(body) > MAX_BODY_RECORD:
            entry["body_truncated"] = True
        ctype = ""
        for k, v in header_pairs:
            if k.lower() == "content-type":
                ctype = v
        if body and ctype.lower().startswith("multipart/"):
            entry["multipart"] = parse_multipart(body, ctype)
        elif body:
            try:
                entry["json"] = loads_ordered(body)
            except (ValueError, UnicodeDecodeError):
                pass
        with self._lock:
            self._seq += 1
            entry["seq"] = self._seq
            self._items.append(entry)
        return entry

    def set_status(self, entry, status, fault_id=None):
        with self._lock:
            entry["status"] = status
            if fault_id is not None:
                entry["fault"] = fault_id

    def query(self, since=0, path=None, method=None):
        with self._lock:
            items = [e for e in self._items if e["seq"] > since]
            last = self._seq
        if path:
            if path.endswith("*"):
                items = [e for e in items if e["path"].startswith(path[:-1])]
            else:
                items = [e for e in items if e["path"] == path]
        if method:
            items = [e for e in items if e["method"] == method.upper()]
        return items, last
