"""POST /api/media/match: which library file each local file is, by its fingerprint.

A file is an exact match when its size and the SHA-256 of its first and last 4 MiB equal a media
file's; otherwise a guess of the world (fixture "match_guesses", or POST /__test/match) with the
same head and tail (and size, when the guess names one) answers its title, episode and, when it
names one, media file id; otherwise the result carries the key alone.
"""

import hashlib
import threading

from .http import error, json_response
from .util import drop_none
from .views import card_json, media_json

WINDOW = 4194304

_cache_lock = threading.Lock()
_cache = {}  # (media id, etag) -> (size, head, tail)


def _sha(chunks):
    h = hashlib.sha256()
    for c in chunks:
        h.update(c)
    return h.hexdigest()


def fingerprint_of(media):
    """(size, head, tail) of a media file's bytes, computed once per version."""
    key = (media.id, media.etag())
    with _cache_lock:
        found = _cache.get(key)
    if found is not None:
        return found
    size = media.size()
    window = min(WINDOW, size)
    out = (size, _sha(media.read(0, window)), _sha(media.read(size - window, window)))
    with _cache_lock:
        _cache[key] = out
    return out


def _episode_lite(world, episode_id):
    found = world.find_episode(int(episode_id)) if episode_id is not None else None
    if found is None:
        return None
    _, season, ep = found
    return drop_none({"id": ep["id"], "season_number": season.get("season_number", 0),
                      "episode_number": ep.get("episode_number", 0), "name": ep.get("name", ""),
                      "still": ep.get("still")})


def _exact(world, media, uid):
    t = world.titles.get(int(media.spec.get("title_id") or 0))
    if t is None:
        return None
    return drop_none({"media_file": media_json(world, media), "title": card_json(world, t, uid),
                      "episode": _episode_lite(world, media.spec.get("episode_id"))})


def _guess(world, g, uid):
    t = world.titles.get(int(g.get("title_id") or 0))
    if t is None:
        return None
    return drop_none({"title": card_json(world, t, uid), "episode": _episode_lite(world, g.get("episode_id")),
                      "media_file_id": g.get("media_file_id"), "confidence": g.get("confidence", 0.6)})


def _same(g, f):
    if g.get("head") != f.get("head") or g.get("tail") != f.get("tail"):
        return False
    return g.get("size") is None or g.get("size") == f.get("size")


def match(ctx):
    body = ctx.json
    files = body.get("files") if isinstance(body, dict) else None
    if not isinstance(files, list) or not all(isinstance(f, dict) for f in files):
        return error(400, "bad_request", "files must be a list of objects.")
    w = ctx.world
    uid = ctx.user["id"] if ctx.user else None
    by_print = {}
    for m in list(w.media.values()):
        if m.exists() and m.size() > 0:
            by_print.setdefault(fingerprint_of(m), m)
    results = []
    with w.lock:
        for f in files:
            out = {"key": f.get("key")}
            m = by_print.get((f.get("size"), f.get("head"), f.get("tail")))
            exact = _exact(w, m, uid) if m is not None else None
            if exact is not None:
                out["match"] = exact
            else:
                for g in w.match_guesses:
                    if _same(g, f):
                        guess = _guess(w, g, uid)
                        if guess is not None:
                            out["guess"] = guess
                            break
            results.append(out)
    return json_response({"results": results})


def register(r):
    r.add("POST", "/api/media/match", match)
