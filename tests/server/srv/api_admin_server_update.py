"""The server's own update: its status (releases with Markdown notes, the change log, the
updater, the schedule, past updates and the rollback note), a check, a start and the schedule.

A start "now" simulates the restart: the server goes down (every API call, /api/health included,
fails) for the next `down_reads` health reads, then comes back on the new version, or, with
`rollback` set, on the old one with a failed update in its history. While a watch-together session
is marked running (`playing`) a start "now" is refused with 409 "playing"; "asap" then waits for it."""

import copy
import datetime

from .api_admin_state import bad, control_ctx, stamp, state
from .http import error, json_response

NOTES_150 = ("## Watch together, better\n\n- Seats remember who sat where\n- **Faster** lobby start\n\n"
             "See the [deploy guide](https://ombla.app/docs/deploy) before updating.")
RELEASES = [
    {"version": "1.5.0", "title": "Seats and a faster lobby", "published_at": "2026-03-08T10:00:00.000Z",
     "notes": NOTES_150, "min_app": "1.4.0", "breaking": False, "mandatory": False, "critical": False},
]
CHANGELOG = [
    {"version": "1.5.0", "title": "Seats and a faster lobby", "published_at": "2026-03-08T10:00:00.000Z",
     "notes": NOTES_150},
    {"version": "1.4.0", "title": "Streaming limits", "published_at": "2026-02-10T10:00:00.000Z",
     "notes": "- Streaming limits per server\n- Upload self-test"},
    {"version": "1.3.2", "published_at": "2026-01-20T10:00:00.000Z", "notes": ""},
    {"version": "1.3.0", "title": "Movie nights", "published_at": "2026-01-05T10:00:00.000Z",
     "notes": "- Plan a night of several titles", "breaking": True},
]
DEFAULT = {
    "current": "1.4.0", "releases": RELEASES, "changelog": CHANGELOG, "updater": "ready", "state": "idle",
    "waiting_until": None, "last_check": None, "check_error": None, "mandatory": False, "critical": False,
    "schedule": {"mode": "manual", "hour": 3, "weekday": 0, "auto": False, "next_at": None},
    "history": [], "rollback": None,
}
# The demo adds a longer change log and past updates, one of them rolled back.
DEMO_HISTORY = [
    {"id": 3, "from": "1.3.2", "to": "1.4.0", "ok": True, "started_at": "2026-02-11T03:00:00.000Z",
     "backup": "ombla-2026-02-11.db"},
    {"id": 2, "from": "1.3.2", "to": "1.4.0-rc1", "ok": False, "started_at": "2026-02-01T03:00:00.000Z",
     "backup": "ombla-2026-02-01.db"},
    {"id": 1, "from": "1.3.0", "to": "1.3.2", "ok": True, "started_at": "2026-01-21T03:00:00.000Z"},
]
DEMO_CHANGELOG = CHANGELOG + [
    {"version": "1.2.%d" % n, "published_at": "2025-12-%02dT10:00:00.000Z" % (20 - n), "notes": "- Fixes"}
    for n in (3, 2, 1, 0)] + [{"version": "1.1.0", "published_at": "2025-11-01T10:00:00.000Z",
                                "notes": "- Trips and the travel box"}]


def fresh():
    return {"status": copy.deepcopy(DEFAULT), "playing": False, "down_reads": 3, "rollback": False,
            "restart": None}


def _status(ctx):
    st = state(ctx)
    if st.update is None:
        st.update = fresh()
    return st.update


def server_update(ctx):
    return json_response(_status(ctx)["status"])


def check(ctx):
    u = _status(ctx)
    with ctx.world.lock:
        u["status"]["last_check"] = stamp()
        return json_response(u["status"])


def _later(minutes):
    t = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(minutes=minutes)
    return t.strftime("%Y-%m-%dT%H:%M:%S.000Z")


def start(ctx):
    when = ctx.json.get("when")
    if when not in ("now", "asap"):
        return bad("when is now or asap.")
    u = _status(ctx)
    with ctx.world.lock:
        s = u["status"]
        if s["updater"] != "ready":
            return error(409, "updater_unavailable", "The updater isn't available.")
        if not s["releases"]:
            return error(409, "up_to_date", "There is nothing to update to.")
        if s["state"] != "idle":
            return error(409, "busy", "An update is already on its way.")
        frm, to = s["current"], s["releases"][0]["version"]
        if u["playing"]:
            if when == "now":
                return error(409, "playing", "Someone is watching together.")
            s["state"], s["waiting_until"] = "waiting", _later(30)
            return json_response({"state": "waiting", "from": frm, "to": to}, 202)
        s["state"] = "updating"
        u["restart"] = {"left": u["down_reads"], "from": frm, "to": to, "started_at": stamp()}
        return json_response({"state": "updating", "from": frm, "to": to}, 202)


def schedule(ctx):
    b = ctx.json
    if b.get("mode") not in ("manual", "nightly", "weekly"):
        return bad("Send a mode.")
    hour = b.get("hour")
    if not isinstance(hour, int) or isinstance(hour, bool) or not 0 <= hour <= 23:
        return bad("hour is 0 to 23.")
    if (b["mode"] == "weekly") != ("weekday" in b):
        return bad("A weekday goes with the weekly mode only.")
    if "weekday" in b and (not isinstance(b["weekday"], int) or not 0 <= b["weekday"] <= 6):
        return bad("weekday is 0 to 6.")
    if not isinstance(b.get("auto", False), bool):
        return bad("auto is true or false.")
    u = _status(ctx)
    with ctx.world.lock:
        sch = {"mode": b["mode"], "hour": hour, "weekday": b.get("weekday", 0), "auto": b.get("auto", False),
               "next_at": _later(60 * 24) if b["mode"] != "manual" and b.get("auto") else None}
        u["status"]["schedule"] = sch
        return json_response(u["status"])


def while_restarting(app, ctx):
    """The answer of any API call while the simulated restart keeps the server down, else None.
    Each health read brings it one step closer to being back."""
    w = app.world
    with w.lock:
        st = getattr(w, "_admin_state", None)
        u = getattr(st, "update", None) if st is not None and st.generation == app.generation else None
        r = u and u.get("restart")
        if not r:
            return None
        if r["left"] > 0:
            if ctx.path == "/api/health":
                r["left"] -= 1
            return error(503, "restarting", "The server is restarting.")
        _back(w, u)
        return None


def _back(world, u):
    r, s = u["restart"], u["status"]
    u["restart"] = None
    entry = {"id": len(s["history"]) + 1, "from": r["from"], "to": r["to"], "started_at": r["started_at"],
             "backup": "ombla-%s.db" % r["started_at"][:10]}
    s["state"], s["waiting_until"] = "idle", None
    if u["rollback"]:
        entry.update(ok=False, error="The new version didn't answer its health check.")
        s["rollback"] = {"message": "The last update to %s didn't start, so the server went back to %s."
                         % (r["to"], r["from"]), "backup": entry["backup"]}
    else:
        entry["ok"] = True
        world.server["version"] = r["to"]
        s["current"] = r["to"]
        s["releases"] = [x for x in s["releases"] if x["version"] != r["to"]]
        s["mandatory"] = s["critical"] = False
    s["history"].insert(0, entry)


def control(app, b):
    """POST /__test/server_update: `status` (keys set over the status), `playing` (a watch-together
    session runs), `down_reads` (health reads the next restart stays down for), `rollback` (the
    next restart comes back on the old version), `restart` (null ends a restart at once), `reset`. Answers the whole update state."""
    ctx = control_ctx(app)
    with app.world.lock:
        if b.get("reset"):
            state(ctx).update = fresh()
        u = _status(ctx)
        u["status"].update(copy.deepcopy(b.get("status") or {}))
        for k in ("playing", "down_reads", "rollback", "restart"):
            if k in b:
                u[k] = b[k]
        return json_response(u)


def register(r):
    r.add("GET", "/api/admin/server/update", server_update)
    r.add("POST", "/api/admin/server/update/check", check)
    r.add("POST", "/api/admin/server/update", start)
    r.add("PUT", "/api/admin/server/update/schedule", schedule)


def demo():
    """The demo's update state: a release waiting, past updates with a rollback, a long change log."""
    u = fresh()
    s = u["status"]
    s.update(history=copy.deepcopy(DEMO_HISTORY), changelog=copy.deepcopy(DEMO_CHANGELOG),
             last_check="2026-03-10T07:00:00.000Z",
             rollback={"message": "An update to 1.4.0-rc1 didn't start, so the server went back to 1.3.2.",
                       "backup": "ombla-2026-02-01.db"})
    return u
