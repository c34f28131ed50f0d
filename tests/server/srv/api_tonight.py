"""Tonight's suggestions, the people search and the strangers check of a watch-together invitation.

GET /api/tonight ranks the library for a mood (its genres and runtimes) and for the people it is
for: everyone the user is connected to, a circle's members, or the user and one other person.
A pick is ready for each of those people whose `downloads.title_ids` hold it, and fits when its
runtime ends before the earliest bedtime. A bedtime is a person's `bedtime` key, a wall time
("23:00") in their own zone, so `minutes_left` follows the server clock (with the test skew).

GET /api/people/search finds people by a part of their username or display name and tells which
of them the user is connected to; POST /api/together/check names every picked pair without a
connection between them.
"""

import datetime
import time
from zoneinfo import ZoneInfo

from . import api_people
from .http import error, json_response
from .views import card_json, user_json

# What each mood looks for: genres (any of them) and runtime bounds in minutes (a bound needs a
# known runtime).
MOODS = {
    "cozy": ({"Comedy", "Romance", "Family", "Animation"}, None, 120),
    "laugh": ({"Comedy"}, None, None),
    "cry": ({"Drama", "Romance"}, None, None),
    "scare": ({"Horror", "Thriller"}, None, None),
    "thrill": ({"Action", "Adventure", "Thriller"}, None, None),
    "mind": ({"Science Fiction", "Mystery"}, None, None),
    "short": (None, None, 95),
    "epic": (None, 140, None),
}
SEARCH_LIMIT = 20


def _id(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return None


def _server_now(app):
    return time.time() + int(app.settings.time_skew_ms) / 1000.0


def minutes_to_bedtime(bedtime, zone, now_s):
    """Whole minutes from now to the bedtime wall time in the zone, taken within twelve hours
    either way, so 23:00 at 23:30 is -30 and 00:30 at 22:00 is 150; None for a bad value."""
    try:
        hh, mm = (int(p) for p in str(bedtime).split(":", 1))
        tz = ZoneInfo(zone or "UTC")
    except (ValueError, KeyError, OSError):
        return None
    now = datetime.datetime.fromtimestamp(now_s, tz)
    at = now.replace(hour=hh % 24, minute=mm % 60, second=0, microsecond=0)
    delta = (at - now).total_seconds() / 60.0
    while delta > 720:
        delta -= 1440
    while delta <= -720:
        delta += 1440
    return int(delta // 1) if delta >= 0 else -int((-delta) // 1)


def _fits_mood(mood, t):
    if mood is None:
        return True
    genres, low, high = MOODS[mood]
    runtime = t.get("runtime_min")
    if (low is not None or high is not None) and runtime is None:
        return False
    if low is not None and runtime < low:
        return False
    if high is not None and runtime > high:
        return False
    return genres is None or bool(genres & set(t.get("genres", [])))


def _audience(ctx, st, me):
    """Who tonight is for: (ids including the user, or an error answer)."""
    w = ctx.world
    with_id = ctx.q("with")
    if with_id is not None:
        other = _id(with_id)
        if other is None or other not in w.users:
            return None, error(404, "not_found", "That person is gone.")
        return [me, other], None
    circle = ctx.q("circle")
    if circle is not None:
        c = w.circles.get(_id(circle) or -1)
        if c is None or me not in c.get("members", []):
            return None, error(404, "not_found", "That circle is gone.")
        return [me] + [m for m in c["members"] if m != me], None
    return [me] + api_people.others_of(st, me), None


def tonight(ctx):
    w, me = ctx.world, ctx.user["id"]
    mood, kind = ctx.q("mood"), ctx.q("kind")
    if mood is not None and mood not in MOODS:
        return error(400, "bad_request", "No such mood.")
    st = api_people.state(ctx)
    with w.lock:
        ids, fail = _audience(ctx, st, me)
        if fail:
            return fail
        now = _server_now(ctx.app)
        bedtimes = []
        for uid in ids:
            u = w.users.get(uid)
            if u is None or not u.get("bedtime"):
                continue
            left = minutes_to_bedtime(u["bedtime"], u.get("timezone", "UTC"), now)
            if left is not None:
                bedtimes.append({"user": user_json(u), "minutes_left": left})
        earliest = min((b["minutes_left"] for b in bedtimes), default=None)
        has = {uid: set((w.users.get(uid, {}).get("downloads") or {}).get("title_ids", []))
               for uid in ids}
        ranked = []
        for t in w.titles.values():
            if kind is not None and t.get("kind", "movie") != kind:
                continue
            if not _fits_mood(mood, t):
                continue
            ready = [uid for uid in ids if t["id"] in has[uid]]
            runtime = t.get("runtime_min")
            fits = earliest is None or runtime is None or runtime <= earliest
            ranked.append((-len(ready), not fits, -(t.get("rating") or 0), t["id"], t, ready, fits))
        ranked.sort(key=lambda r: r[:4])
        picks = []
        for _, _, _, _, t, ready, fits in ranked:
            if len(ready) == len(ids) and len(ids) > 1:
                reason = "Downloaded for all of you"
            elif t.get("genres"):
                reason = "A %s pick" % t["genres"][0].lower()
            else:
                reason = ""
            picks.append({"title": card_json(w, t, me), "reason": reason, "ready_for": ready, "fits": fits})
    return json_response({"bedtime": bedtimes, "picks": picks})


def search_people(ctx):
    w, me = ctx.world, ctx.user["id"]
    q = (ctx.q("q") or "").strip().lower()
    st = api_people.state(ctx)
    items = []
    if len(q) >= 2:
        with w.lock:
            for uid in sorted(w.users):
                u = w.users[uid]
                if uid == me or (uid, me) in st.blocks or (me, uid) in st.blocks:
                    continue
                name = (u.get("display_name") or "").lower()
                username = u.get("username") or ""
                if q not in name and q not in username.lower():
                    continue
                items.append({"user": user_json(u), "connected": api_people.connected(st, me, uid),
                              "username": username})
                if len(items) >= SEARCH_LIMIT:
                    break
    return json_response({"items": items})


def check(ctx):
    w = ctx.world
    raw = ctx.json.get("user_ids")
    if not isinstance(raw, list):
        return error(400, "bad_request", "Give user_ids.")
    ids = []
    for v in raw:
        if isinstance(v, int) and v in w.users and v not in ids:
            ids.append(v)
    st = api_people.state(ctx)
    strangers = []
    with w.lock:
        for i, a in enumerate(ids):
            for b in ids[i + 1:]:
                if not api_people.connected(st, a, b):
                    strangers.append([user_json(w.users[a]), user_json(w.users[b])])
    return json_response({"strangers": strangers})


def register(r):
    r.add("GET", "/api/tonight", tonight)
    r.add("GET", "/api/people/search", search_people)
    r.add("POST", "/api/together/check", check)
