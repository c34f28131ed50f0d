"""Packs as the app reads them, the soundboard's sounds and timed reactions.

GET /api/packs joins the admin packs with one sound pack of the server's own whose clips are
real files made by ffmpeg on first use; the tray is the server-wide one or, with ?circle=, that
circle's (a circle that does not exist fails). A sound posted to a session is stamped 1.5 s
ahead on the session clock and pushed as "sound" to every participant, the sender too; so is a
big reaction, at most one per session within 3 s (429) and none while the host muted reactions
(403).

GET /api/reactions answers a title's (and episode's) reactions: the caller's own, and other
people's by the audience `from`: "following" (connections the caller does not mute),
"together" (left in a session the caller was in), "nobody" (none); without `from`, everyone's.
A title whose others the caller hid (PUT /api/reactions/hide) answers only the caller's own.
Clearing and hiding tell the caller's streams ("reactions_cleared", "reactions_hidden"). The
capabilities "reactions.clear", "reactions.hide" and "privacy.v2" are read per user (POST
/__test/user {"capabilities": [...]}), else the server's."""

import json
import os
import subprocess
import tempfile
import threading
import time

from . import api_people
from .api_admin_state import state
from .api_together import _person_route
from .files import serve
from .http import Response, error, json_response
from .live import frame
from .util import iso_utc
from .views import user_json

SOUND_LEAD_MS = 1500
SOUND_BURST = 5          # more than this many sounds of one user within the window: 429
SOUND_WINDOW_S = 2.0

# The server's own sound pack; the clip of item i is clip_<i>.m4a.
CLIPS = [
    {"id": 81, "name": "Chime", "emoji_icon": "\U0001F514", "duration_ms": 800, "hz": 880},
    {"id": 82, "name": "Bong", "emoji_icon": "\U0001F4EF", "duration_ms": 1200, "hz": 330},
]
_clip_lock = threading.Lock()
_clip_dir = None


def _clip_path(item_id):
    """The clip's file, made with ffmpeg the first time it is asked for."""
    global _clip_dir
    clip = next((c for c in CLIPS if c["id"] == item_id), None)
    if clip is None:
        return None
    with _clip_lock:
        if _clip_dir is None:
            _clip_dir = tempfile.mkdtemp(prefix="ombla-clips-")
        path = os.path.join(_clip_dir, "clip_%d.m4a" % item_id)
        if not os.path.isfile(path):
            tmp = path + ".part.m4a"
            seconds = clip["duration_ms"] / 1000.0
            subprocess.run(["ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "sine=frequency=%d:duration=%.3f" % (clip["hz"], seconds),
                            "-c:a", "aac", "-b:a", "96k", tmp],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            os.replace(tmp, path)
        return path


def sound_pack():
    return {"id": "pk-server-sounds", "kind": "sounds", "name": "Server sounds",
            "items": [{"id": c["id"], "name": c["name"], "emoji_icon": c["emoji_icon"],
                       "duration_ms": c["duration_ms"], "sort": i,
                       "audio_url": "/api/packs/clips/%d.m4a" % c["id"]}
                      for i, c in enumerate(CLIPS)]}


# The server's own built-in packs, which the app hides: one marked standard, one named "std:".
HIDDEN_PACKS = [
    {"id": "srv-classic", "kind": "emoji", "name": "Classic", "is_standard": True,
     "items": [{"id": 91, "name": "Smile", "shortcode": "smile", "sort": 0}]},
    {"id": "std:sounds", "kind": "sounds", "name": "Standard",
     "items": [{"id": 92, "name": "Ding", "sort": 0}]},
]
ASSETS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "assets")


def _item_json(kind, item):
    """An admin pack's item as the app reads it: in `sort` order, with its file's address."""
    out = {k: v for k, v in item.items() if k not in ("asset", "content_type", "size")}
    if "asset" in item or "content_type" in item:
        out["audio_url" if kind == "sounds" else "url"] = "/api/packs/files/%d" % item["id"]
    return out


def _pack_json(p):
    items = sorted(p["items"], key=lambda i: i.get("sort", 0))
    return dict(p, items=[_item_json(p["kind"], i) for i in items])


def packs(ctx):
    w = ctx.world
    with w.lock:
        st = state(ctx)
        circle = ctx.q("circle")
        if circle is not None:
            try:
                cid = int(circle)
            except ValueError:
                return error(400, "bad_request", "circle is a number.")
            if cid not in w.circles:
                return error(404, "not_found", "No such circle.")
            tray = list(st.circle_trays.get(str(cid), st.circle_trays.get(cid, [])))
        else:
            tray = list(st.tray)
        admin = [_pack_json(p) for p in st.packs.values()]
        shape = st.tray_shape
    hidden = [dict(p) for p in HIDDEN_PACKS]
    return json_response({
        "sounds": [sound_pack()] + [p for p in admin + hidden if p["kind"] == "sounds"],
        "emoji": [p for p in admin + hidden if p["kind"] == "emoji"],
        "reactions": {"items": tray} if shape == "object" else tray,
    })


def pack_file(ctx, item_id):
    """An admin pack item's picture or clip: the uploaded bytes, or a seeded item's asset file."""
    try:
        iid = int(item_id)
    except ValueError:
        return error(404, "not_found", "No such file.")
    with ctx.world.lock:
        st = state(ctx)
        stored = st.pack_files.get(iid)
        asset = next((i.get("asset") for p in st.packs.values() for i in p["items"] if i.get("id") == iid), None)
    if stored is None and asset is not None:
        path = os.path.normpath(os.path.join(ASSETS, asset))
        if os.path.commonpath([path, os.path.normpath(ASSETS)]) == os.path.normpath(ASSETS) and os.path.isfile(path):
            with open(path, "rb") as f:
                kind = "image/png" if path.endswith(".png") else "audio/mp4"
                stored = (kind, f.read())
    if stored is None:
        return error(404, "not_found", "No such file.")
    content_type, data = stored

    def read(start, length):
        yield data[start:start + length]
    return serve(ctx, len(data), '"pack-file-%d-%d"' % (iid, len(data)), 0, read,
                 content_type or "application/octet-stream")


def control_packs(app, b):
    """POST /__test/packs: replaces the named pack records ("packs", "tray", "tray_shape",
    "circle_trays"); answers them."""
    from .api_admin_state import control_ctx
    keys = ("packs", "tray", "tray_shape", "circle_trays")
    unknown = set(b) - set(keys)
    if unknown:
        return error(400, "bad_request", "Unknown keys: %s" % ", ".join(sorted(unknown)))
    with app.world.lock:
        st = state(control_ctx(app))
        for k in keys:
            if k in b:
                setattr(st, k, json.loads(json.dumps(b[k])))
        return json_response({k: getattr(st, k) for k in keys})


def clip(ctx, item_id):
    try:
        path = _clip_path(int(item_id))
    except (ValueError, subprocess.CalledProcessError):
        path = None
    if path is None:
        return error(404, "not_found", "No such clip.")
    st = os.stat(path)

    def read(start, length):
        with open(path, "rb") as f:
            f.seek(start)
            yield f.read(length)
    return serve(ctx, st.st_size, '"clip-%s-%d"' % (item_id, st.st_size), int(st.st_mtime), read, "audio/mp4")


@_person_route
def sound(ctx, t, s, me):
    if s["settings"].get("soundboard") in (False, "off"):
        return error(403, "forbidden", "Sounds are off for this session.")
    item = (ctx.json or {}).get("item")
    if not isinstance(item, (int, str)) or isinstance(item, bool):
        return error(400, "bad_request", "Send an item.")
    uid = ctx.user["id"]
    now = time.monotonic()
    st = state(ctx)
    if not hasattr(st, "sound_times"):
        st.sound_times = {}  # user id -> monotonic times of their last sounds
    times = [x for x in st.sound_times.get(uid, []) if now - x < SOUND_WINDOW_S]
    if len(times) >= SOUND_BURST:
        st.sound_times[uid] = times
        return error(429, "too_many", "Slow down.")
    st.sound_times[uid] = times + [now]
    body = {"session_id": s["id"], "item": item, "at_ms": t.clock_ms() + SOUND_LEAD_MS,
            "user": user_json(ctx.app.world.users[uid])}
    t.push(s, "sound", body)
    return json_response(body)


BIG_GAP_S = 3.0
BIG_LEAD_MS = 1500


# ---- timed reactions --------------------------------------------------------------------------

def _store(ctx):
    st = state(ctx)
    if not hasattr(st, "timed_reactions"):
        st.timed_reactions = []
    return st.timed_reactions


def _number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def post_reaction(ctx):
    b = ctx.json or {}
    if not isinstance(b.get("title_id"), int) or isinstance(b.get("title_id"), bool) \
            or not _number(b.get("position_s")) or not isinstance(b.get("emoji"), str) or not b["emoji"]:
        return error(400, "bad_request", "A reaction needs title_id, position_s and emoji.")
    with ctx.world.lock:
        items = _store(ctx)
        r = {"id": len(items) + 1, "user_id": ctx.user["id"], "title_id": b["title_id"],
             "episode_id": b.get("episode_id"), "position_s": float(b["position_s"]),
             "emoji": b["emoji"], "session_id": b.get("session_id"),
             "created_at": iso_utc(time.time())}
        items.append(r)
    # A reaction in a session goes out live to everyone in it, the author too.
    t = ctx.app.together
    with t.lock:
        sess = t.items.get(b.get("session_id")) if isinstance(b.get("session_id"), str) else None
        if sess is not None and ctx.user["id"] in sess["people"]:
            r["_people"] = list(sess["people"])
            t.push(sess, "reaction", _public(ctx, r))
    return json_response(_public(ctx, r), 201)


def _public(ctx, r):
    out = {k: v for k, v in r.items() if not k.startswith("_")}
    u = ctx.app.world.users.get(r["user_id"])
    if u is not None:
        out["user"] = user_json(u)
    return out


FROM = ("following", "together", "nobody")


def _hidden(ctx):
    st = state(ctx)
    if not hasattr(st, "reactions_hidden"):
        st.reactions_hidden = set()  # (user id, title id) whose others' reactions are hidden
    return st.reactions_hidden


def list_reactions(ctx):
    try:
        tid = int(ctx.q("title_id"))
        episode = ctx.q("episode_id")
        eid = int(episode) if episode is not None else None
    except (TypeError, ValueError):
        return error(400, "bad_request", "title_id and episode_id are numbers.")
    audience = ctx.q("from")
    if audience is not None and audience not in FROM:
        return error(400, "bad_request", "from is following, together or nobody.")
    me = ctx.user["id"]
    social = api_people.state(ctx)
    with ctx.world.lock:
        hidden = (me, tid) in _hidden(ctx)

        def shown(r):
            if r["title_id"] != tid or r.get("episode_id") != eid:
                return False
            if r["user_id"] == me:
                return True
            if hidden or audience == "nobody":
                return False
            if audience == "following":
                return api_people.connected(social, me, r["user_id"]) \
                    and (me, r["user_id"]) not in social.muted
            if audience == "together":
                return me in r.get("_people", ())
            return True
        items = [_public(ctx, r) for r in _store(ctx) if shown(r)]
    return json_response({"items": items})


def _tell(ctx, event, title_id):
    ctx.app.hub.push(frame(event, {"title_id": title_id}), user_id=ctx.user["id"])


def set_hidden(ctx):
    if not _caps(ctx, "reactions.hide"):
        return error(404, "not_found", "Not here.")
    try:
        tid = int(ctx.q("title_id"))
    except (TypeError, ValueError):
        return error(400, "bad_request", "title_id is a number.")
    with ctx.world.lock:
        (_hidden(ctx).add if ctx.method == "PUT" else _hidden(ctx).discard)((ctx.user["id"], tid))
    _tell(ctx, "reactions_hidden", tid)
    return Response(204, b"", None)


BIG_KINDS = ("confetti", "hearts", "spotlight")


@_person_route
def big_reaction(ctx, t, s, me):
    kind = (ctx.json or {}).get("kind")
    if kind not in BIG_KINDS:
        return error(400, "bad_request", "No such big reaction.")
    if s["settings"].get("reactions") == "muted":
        return error(403, "forbidden", "The host muted reactions")
    uid = ctx.user["id"]
    now = time.monotonic()
    st = state(ctx)
    if not hasattr(st, "big_times"):
        st.big_times = {}  # session id -> monotonic time of its last big reaction
    if now - st.big_times.get(s["id"], -1e9) < BIG_GAP_S:
        return error(429, "too_many", "One big moment at a time")
    st.big_times[s["id"]] = now
    body = {"session_id": s["id"], "kind": kind, "at_ms": t.clock_ms() + BIG_LEAD_MS,
            "user": user_json(ctx.app.world.users[uid])}
    t.push(s, "big_reaction", body)
    return json_response(body)


def _caps(ctx, name):
    u = ctx.user or {}
    caps = u.get("capabilities", ctx.world.server.get("capabilities", []))
    return name in caps


def _caps_clear(ctx):
    return _caps(ctx, "reactions.clear")


def _delete(ctx, title_id):
    if not _caps_clear(ctx):
        return error(404, "not_found", "Not here.")
    uid = ctx.user["id"]
    with ctx.world.lock:
        items = _store(ctx)
        keep = [r for r in items if r["user_id"] != uid or (title_id is not None and r["title_id"] != title_id)]
        deleted = len(items) - len(keep)
        items[:] = keep
    _tell(ctx, "reactions_cleared", title_id)
    return json_response({"deleted": deleted})


def delete_reactions(ctx):
    title = ctx.q("title_id")
    try:
        tid = int(title)
    except (TypeError, ValueError):
        return error(400, "bad_request", "title_id is a number.")
    return _delete(ctx, tid)


def delete_mine(ctx):
    return _delete(ctx, None)


def summary(ctx):
    if not _caps_clear(ctx):
        return error(404, "not_found", "Not here.")
    title = ctx.q("title_id")
    uid = ctx.user["id"]
    with ctx.world.lock:
        items = [r for r in _store(ctx) if title is None or str(r["title_id"]) == title]
        mine = sum(1 for r in items if r["user_id"] == uid)
        hidden = title is not None and (uid, _int_or_none(title)) in _hidden(ctx)
    return json_response({"mine": mine, "others": len(items) - mine, "others_hidden": hidden})


def _int_or_none(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return None


def register(r):
    r.add("GET", "/api/packs", packs)
    r.add("GET", "/api/packs/clips/<item_id>.m4a", clip)
    r.add("GET", "/api/packs/files/<item_id>", pack_file)
    r.add("POST", "/api/together/<sid>/sound", sound)
    r.add("POST", "/api/together/<sid>/big_reaction", big_reaction)
    r.add("GET", "/api/reactions", list_reactions)
    r.add("POST", "/api/reactions", post_reaction)
    r.add("PUT", "/api/reactions/hide", set_hidden)
    r.add("DELETE", "/api/reactions/hide", set_hidden)
    r.add("DELETE", "/api/reactions", delete_reactions)
    r.add("DELETE", "/api/reactions/mine", delete_mine)
    r.add("GET", "/api/reactions/summary", summary)
