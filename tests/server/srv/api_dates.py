"""Movie dates and movie nights.

The fixture's `dates` seeds the list: each {id, created_by, title_id, episode_id?, starts_at (UTC
ISO) or starts_in_min (minutes after the server loaded its world, so a demo always has a coming
date), status?, guests [{user_id, response?}], items? [{id?, title_id, episode_id?, break_min?,
status?, downloaded_by?}], note?, circle_id?}. Without items a date has one item, its title.

The server fills in what the app reads: each item's `starts_at`/`ends_at` (its runtime, then 3
minutes plus its break before the next), `runtime_s`, `has_file`, `downloaded_by`; the date's
`ends_at`, `next_up` while started, and `warnings` for people whose night it falls in (23:00 to
06:59 on their clock). A date is confirmed once every guest said yes, declined once every guest
answered and none said yes. Every change sends `date` (the date as its receiver sees it) to the
creator and every guest.

Routes: GET /api/dates?circle=; POST /api/dates (a date: title_id, episode_id?; a night: items);
POST /api/dates/<id>/respond {response}; PATCH /api/dates/<id> {items}; POST /api/dates/<id>/next.
Control (/__test/dates/...): start {id} (started now, the first item playing, and a
watch-together session through the session family's date start), reminder {id, minutes,
username?}, next_up {id}, GET state.
"""

import copy
import datetime
import time

from .http import error, json_response
from .live import frame
from .views import card_json, user_json

BREAK_GAP_S = 180          # between the end of one title and the start of the next, besides the break
NO_RUNTIME_S = 110 * 60    # a title that names no runtime


def _iso(ts):
    return time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(ts))


def _parse(text):
    try:
        d = datetime.datetime.fromisoformat(str(text).replace("Z", "+00:00"))
    except ValueError:
        return None
    if d.tzinfo is None:
        d = d.replace(tzinfo=datetime.timezone.utc)
    return d.timestamp()


def _seeded(w, s, next_item):
    d = copy.deepcopy(s)
    d["id"] = int(d["id"])
    if "starts_in_min" in d:
        d["starts_at"] = _iso(w.loaded_at + float(d.pop("starts_in_min")) * 60)
    d.setdefault("starts_at", _iso(w.loaded_at))
    d["created_by"] = int(d["created_by"])
    d.setdefault("status", "proposed")
    d["guests"] = [{"user_id": int(g["user_id"]), "response": g.get("response", "pending")}
                   for g in d.get("guests", [])]
    items = d.get("items") or [{"title_id": d["title_id"], "episode_id": d.get("episode_id")}]
    d["items"] = []
    for it in items:
        it = dict(it)
        it["id"] = int(it.get("id") or next_item())
        it.setdefault("break_min", 10)
        it.setdefault("status", "upcoming")
        d["items"].append(it)
    d.setdefault("title_id", d["items"][0]["title_id"])
    return d


def _state(app):
    w = app.world
    st = getattr(w, "_dates_state", None)
    if st is None or st["generation"] != app.generation:
        st = {"generation": app.generation, "next_id": 900, "next_item": 9000, "items": {}}

        def next_item():
            st["next_item"] += 1
            return st["next_item"]

        st["new_item"] = next_item
        for s in getattr(w, "dates_seed", []):
            d = _seeded(w, s, next_item)
            st["items"][d["id"]] = d
        w._dates_state = st
    return st


def _episode(w, eid):
    if eid is None:
        return None
    found = w.find_episode(int(eid))
    if found is None:
        return None
    _, season, ep = found
    return {"id": ep["id"], "season_number": season.get("season_number", 0),
            "episode_number": ep.get("episode_number", 0), "name": ep.get("name", "")}


def _runtime_s(w, it):
    if it.get("runtime_s") is not None:
        return int(it["runtime_s"])
    if it.get("episode_id") is not None:
        found = w.find_episode(int(it["episode_id"]))
        if found and found[2].get("runtime_min"):
            return int(found[2]["runtime_min"]) * 60
    t = w.titles.get(int(it.get("title_id") or 0))
    if t and t.get("runtime_min"):
        return int(t["runtime_min"]) * 60
    return NO_RUNTIME_S


def _has_file(w, it):
    if it.get("episode_id") is not None:
        found = w.find_episode(int(it["episode_id"]))
        return bool(found and found[2].get("file") is not None)
    t = w.titles.get(int(it.get("title_id") or 0))
    return bool(t and t.get("files"))


def _people(d):
    out = [d["created_by"]]
    out += [g["user_id"] for g in d["guests"] if g["user_id"] != d["created_by"]]
    return out


def _night_hour(w, uid, ts):
    u = w.users.get(uid)
    zone = (u or {}).get("timezone") or "UTC"
    try:
        from zoneinfo import ZoneInfo
        local = datetime.datetime.fromtimestamp(ts, ZoneInfo(zone))
    except Exception:  # an unknown zone names no night
        return None
    if local.hour >= 23 or local.hour < 7:
        return local
    return None


def _clock(local):
    h = local.hour % 12 or 12
    return "%d:%02d %s" % (h, local.minute, "AM" if local.hour < 12 else "PM")


def _times(w, d):
    """(start, end) per item: the saved start of a playing or finished item, else one after another."""
    at = _parse(d["starts_at"]) or w.loaded_at
    out = []
    for it in d["items"]:
        if it.get("started_at") is not None:
            at = it["started_at"]
        end = at + _runtime_s(w, it)
        out.append((at, end))
        at = end + BREAK_GAP_S + int(it.get("break_min", 10)) * 60
    return out


def date_json(w, d, viewer=None):
    times = _times(w, d)
    items = []
    for it, (start, end) in zip(d["items"], times):
        t = w.titles.get(int(it.get("title_id") or 0))
        out = {"id": it["id"], "runtime_s": _runtime_s(w, it), "break_min": int(it.get("break_min", 10)),
               "status": it.get("status", "upcoming"), "starts_at": _iso(start), "ends_at": _iso(end),
               "downloaded_by": [int(u) for u in it.get("downloaded_by", [])],
               "has_file": _has_file(w, it)}
        if t is not None:
            out["title"] = card_json(w, t, viewer)
        elif it.get("pending"):
            out["pending"] = it["pending"]
        ep = _episode(w, it.get("episode_id"))
        if ep:
            out["episode"] = ep
        if it.get("request_id") is not None:
            out["request_id"] = it["request_id"]
        items.append(out)
    first = d["items"][0] if d["items"] else {}
    t = w.titles.get(int(d.get("title_id") or first.get("title_id") or 0))
    downloaded = set(int(u) for u in first.get("downloaded_by", []))
    out = {"id": d["id"], "title": card_json(w, t, viewer) if t else {"id": 0, "name": ""},
           "starts_at": d["starts_at"], "status": d["status"],
           "created_by": user_json(w.users.get(d["created_by"], {"id": d["created_by"]})),
           "guests": [{"user": user_json(w.users.get(g["user_id"], {"id": g["user_id"]})),
                       "response": g["response"], "downloaded": g["user_id"] in downloaded}
                      for g in d["guests"]],
           "items": items, "warnings": []}
    ep = _episode(w, d.get("episode_id"))
    if ep:
        out["episode"] = ep
    if d.get("note"):
        out["note"] = d["note"]
    if d.get("circle_id") is not None:
        out["circle_id"] = d["circle_id"]
    if times:
        out["ends_at"] = _iso(times[-1][1])
    if d["status"] == "started":
        for it, (start, _) in zip(d["items"], times):
            if it.get("status", "upcoming") == "upcoming":
                out["next_up"] = {"item_id": it["id"], "starts_at": _iso(start)}
                break
    start = _parse(d["starts_at"])
    for uid in _people(d):
        if uid == d["created_by"] or start is None:
            continue
        local = _night_hour(w, uid, start)
        if local is not None:
            u = w.users.get(uid, {})
            out["warnings"].append({"user": user_json(u) if u else {"id": uid},
                                    "message": "That's %s for %s" % (_clock(local),
                                                                     u.get("display_name") or u.get("username", ""))})
    return out


def _send(app, d, event="date"):
    w = app.world
    for uid in _people(d):
        data = date_json(w, d, uid) if event == "date" else {"date_id": d["id"]}
        app.hub.push(frame(event, data), user_id=uid)


def _settle(d):
    """The status that the guests' answers give a proposed date."""
    if d["status"] not in ("proposed", "confirmed", "declined"):
        return
    answers = [g["response"] for g in d["guests"] if g["user_id"] != d["created_by"]]
    if answers and all(a == "yes" for a in answers):
        d["status"] = "confirmed"
    elif answers and "pending" not in answers and "yes" not in answers:
        d["status"] = "declined"
    else:
        d["status"] = "proposed"


def _visible(w, d, me, circle):
    people = _people(d)
    if me not in people:
        return False
    if circle is None:
        return True
    if d.get("circle_id") is not None:
        return int(d["circle_id"]) == circle
    c = w.circles.get(circle)
    if c is None:
        return False
    members = set(int(m) for m in c.get("members", [])) | {me}
    return all(p in members for p in people)


def dates(ctx):
    w, me = ctx.world, ctx.user["id"]
    circle = ctx.q("circle")
    try:
        circle = int(circle) if circle not in (None, "") else None
    except ValueError:
        return error(400, "bad_request", "circle must be a number.")
    if circle is not None and circle not in w.circles:
        return error(404, "not_found", "No such circle.")
    with w.lock:
        st = _state(ctx.app)
        items = [date_json(w, d, me) for d in sorted(st["items"].values(), key=lambda x: x["starts_at"])
                 if _visible(w, d, me, circle)]
    return json_response({"items": items})


def _new_items(w, st, raw):
    """Line-up entries of a body: a new title {title_id, episode_id?, break_min?}."""
    out = []
    for it in raw:
        if not isinstance(it, dict):
            raise ValueError("Each lineup entry is an object.")
        tid = it.get("title_id")
        if not isinstance(tid, int) or tid not in w.titles:
            raise ValueError("That title isn't here.")
        out.append({"id": st["new_item"](), "title_id": tid, "episode_id": it.get("episode_id"),
                    "break_min": int(it.get("break_min", 10)), "status": "upcoming"})
    return out


def create(ctx):
    w, me = ctx.world, ctx.user["id"]
    b = ctx.json if isinstance(ctx.json, dict) else {}
    start = _parse(b.get("starts_at")) if b.get("starts_at") else None
    if start is None:
        return error(400, "bad_request", "starts_at is needed.")
    with w.lock:
        st = _state(ctx.app)
        try:
            if isinstance(b.get("items"), list) and b["items"]:
                items = _new_items(w, st, b["items"])
            else:
                items = _new_items(w, st, [{"title_id": b.get("title_id"), "episode_id": b.get("episode_id")}])
        except ValueError as e:
            return error(400, "bad_request", str(e))
        if isinstance(b.get("guest_ids"), list):
            guests = [int(g) for g in b["guest_ids"] if int(g) in w.users and int(g) != me]
        elif b.get("circle_id") is not None and int(b["circle_id"]) in w.circles:
            guests = [int(m) for m in w.circles[int(b["circle_id"])].get("members", []) if int(m) != me]
        else:
            guests = [u for u in w.users if u != me]
        st["next_id"] += 1
        d = {"id": st["next_id"], "created_by": me, "title_id": items[0]["title_id"],
             "episode_id": items[0].get("episode_id"), "starts_at": _iso(start), "status": "proposed",
             "guests": [{"user_id": g, "response": "pending"} for g in guests], "items": items}
        if isinstance(b.get("note"), str) and b["note"].strip():
            d["note"] = b["note"].strip()[:140]
        if b.get("circle_id") is not None:
            d["circle_id"] = int(b["circle_id"])
        st["items"][d["id"]] = d
        _send(ctx.app, d)
        return json_response(date_json(w, d, me), 201)


def _held(ctx, did):
    st = _state(ctx.app)
    try:
        return st, st["items"].get(int(did))
    except ValueError:
        return st, None


def respond(ctx, did):
    w, me = ctx.world, ctx.user["id"]
    b = ctx.json if isinstance(ctx.json, dict) else {}
    if b.get("response") not in ("yes", "no"):
        return error(400, "bad_request", "Answer yes or no.")
    with w.lock:
        st, d = _held(ctx, did)
        if d is None or me not in _people(d):
            return error(404, "not_found", "No such date.")
        g = next((g for g in d["guests"] if g["user_id"] == me), None)
        if g is None:
            return error(409, "not_a_guest", "You made this date.")
        if d["status"] in ("cancelled", "done", "started"):
            return error(409, "too_late", "This date can't be answered any more.")
        g["response"] = b["response"]
        _settle(d)
        _send(ctx.app, d)
        return json_response(date_json(w, d, me))


def update(ctx, did):
    w, me = ctx.world, ctx.user["id"]
    b = ctx.json if isinstance(ctx.json, dict) else {}
    if not isinstance(b.get("items"), list) or not b["items"]:
        return error(400, "bad_request", "Send the whole lineup as items.")
    with w.lock:
        st, d = _held(ctx, did)
        if d is None or me not in _people(d):
            return error(404, "not_found", "No such date.")
        if d["created_by"] != me:
            return error(403, "forbidden", "Only the one who planned it can change the lineup.")
        if d["status"] in ("cancelled", "done"):
            return error(409, "too_late", "This night is over.")
        by_id = {it["id"]: it for it in d["items"]}
        out = []
        try:
            for e in b["items"]:
                if isinstance(e, dict) and "id" in e:
                    it = by_id.get(int(e["id"]))
                    if it is None:
                        raise ValueError("That lineup entry isn't in this night.")
                    it = dict(it)
                    if "break_min" in e:
                        it["break_min"] = max(0, int(e["break_min"]))
                    out.append(it)
                else:
                    out += _new_items(w, st, [e])
        except ValueError as e:
            return error(400, "bad_request", str(e))
        kept = {it["id"] for it in out}
        fixed = [it for it in d["items"] if it.get("status", "upcoming") != "upcoming"]
        if any(it["id"] not in kept for it in fixed):
            return error(409, "fixed_item", "A title that already played stays in the lineup.")
        if [it["id"] for it in out[:len(fixed)]] != [it["id"] for it in fixed]:
            return error(409, "fixed_item", "Titles that already played stay at the top.")
        if len(out) > 8:
            return error(400, "bad_request", "A night holds at most 8 titles.")
        d["items"] = out
        d["title_id"] = out[0]["title_id"]
        d["episode_id"] = out[0].get("episode_id")
        _send(ctx.app, d)
        return json_response(date_json(w, d, me))


def _advance(w, d, now):
    """The playing item is done; the next upcoming one plays from now. False when none is left."""
    for it in d["items"]:
        if it.get("status") == "playing":
            it["status"] = "done"
    nxt = next((it for it in d["items"] if it.get("status", "upcoming") == "upcoming"), None)
    if nxt is None:
        d["status"] = "done"
        return False
    nxt["status"] = "playing"
    nxt["started_at"] = now
    return True


def start_next(ctx, did):
    w, me = ctx.world, ctx.user["id"]
    with w.lock:
        st, d = _held(ctx, did)
        if d is None or me not in _people(d):
            return error(404, "not_found", "No such date.")
        if d["status"] != "started":
            return error(409, "not_started", "This night hasn't started yet.")
        if not any(it.get("status", "upcoming") == "upcoming" for it in d["items"]):
            return error(409, "nothing_next", "Nothing is left in the lineup.")
        _advance(w, d, time.time())
        _send(ctx.app, d)
        _send(ctx.app, d, "date_next_up")
        return json_response(date_json(w, d, me))


def control(app, ctx):
    """/__test/dates/...: see the module's notes."""
    m, p = ctx.method, ctx.path.rstrip("/")
    b = ctx.json if isinstance(ctx.json, dict) else {}
    w = app.world
    with w.lock:
        st = _state(app)
        if p == "/__test/dates" and m == "GET":
            return json_response({"items": [dict(d) for d in st["items"].values()]})
        d = st["items"].get(int(b.get("id", 0)))
        if d is None:
            return error(404, "not_found", "No such date.")
        if p == "/__test/dates/start":
            now = time.time()
            d["starts_at"] = _iso(now)
            d["status"] = "started"
            for it in d["items"]:
                it["status"] = "upcoming"
                it.pop("started_at", None)
            _advance(w, d, now)
            _send(app, d)
            host = d["created_by"]
            guests = [g["user_id"] for g in d["guests"] if g["response"] != "no" and g["user_id"] != host]
            start = {"host": host, "guests": guests, "title": d["title_id"], "episode_id": d.get("episode_id")}
        elif p == "/__test/dates/reminder":
            minutes = int(b.get("minutes", 0))
            targets = _people(d)
            if b.get("username"):
                u = w.user_by_name(b["username"])
                targets = [u["id"]] if u else []
            for uid in targets:
                app.hub.push(frame("date_reminder", {"date": date_json(w, d, uid), "minutes": minutes}),
                             user_id=uid)
            return json_response({"sent": len(targets)})
        elif p == "/__test/dates/next_up":
            _send(app, d, "date_next_up")
            return json_response({"ok": True})
        else:
            return error(404, "not_found", "No such control.")
    # The session family takes its own lock; it is not taken inside the world's.
    from .api_together import control_date_start
    return control_date_start(app, start)


def register(r):
    r.add("GET", "/api/dates", dates)
    r.add("POST", "/api/dates", create)
    r.add("POST", "/api/dates/<did>/respond", respond)
    r.add("PATCH", "/api/dates/<did>", update)
    r.add("POST", "/api/dates/<did>/next", start_next)
