"""The control surface under /__test/ (loopback clients only). See README.md."""

import time

from .faults import RuleError
from .http import error, json_response
from .live import CLOSE, frame
from .views import media_json

LOOPBACK = ("127.", "::1", "::ffff:127.")


def _target(app, b):
    """Keyword arguments for LiveHub.push from a body with user_id, username, token or all."""
    if b.get("all") is True:
        return {"everyone": True}
    if "token" in b:
        return {"token": b["token"]}
    if "username" in b:
        u = app.world.user_by_name(b["username"])
        return {"user_id": u["id"] if u else -1}
    if "user_id" in b:
        return {"user_id": int(b["user_id"])}
    return None


def _wait_for_stream(app, target, wait_ms):
    deadline = time.monotonic() + wait_ms / 1000.0
    while time.monotonic() < deadline and not app.stopping.is_set():
        if app.hub._targets(**target):
            return
        time.sleep(0.02)


def inject(app, b):
    target = _target(app, b)
    if target is None:
        return error(400, "bad_request", "Name user_id, username, token or all.")
    if b.get("wait_ms"):
        _wait_for_stream(app, target, float(b["wait_ms"]))
    if "chunks" in b:
        item = ([c.encode("utf-8") for c in b["chunks"]], float(b.get("gap_ms", 0)) / 1000.0)
    elif "raw" in b:
        item = b["raw"].encode("utf-8")
    elif "event" in b or "data" in b or "data_text" in b:
        data = b.get("data")
        if "at_ms_from_now" in b and isinstance(data, dict):
            # Stamped on the session clock as it goes out, so its lateness is the test's own.
            data = dict(data, at_ms=app.together.clock_ms() + int(b["at_ms_from_now"]))
        item = frame(b.get("event"), data, b.get("data_text"))
    else:
        return error(400, "bad_request", "Give event and data, data_text, raw or chunks.")
    return json_response({"delivered": app.hub.push(item, **target)})


def handle(app, ctx):
    if not ctx.handler.client_address[0].startswith(LOOPBACK):
        return error(403, "loopback_only", "The control surface answers loopback clients only.")
    try:
        return _route(app, ctx)
    except (RuleError, ValueError, KeyError, TypeError) as e:
        return error(400, "bad_request", "%s: %s" % (type(e).__name__, e))


def _route(app, ctx):
    m, p, b = ctx.method, ctx.path.rstrip("/"), ctx.json
    w = app.world
    if p == "/__test/ping":
        return json_response({"ok": True})
    if p == "/__test/requests":
        if m == "DELETE":
            app.recorder.clear()
            return json_response({"ok": True})
        items, last = app.recorder.query(ctx.q_int("since", 0), ctx.q("path"), ctx.q("method"))
        return json_response({"items": items, "last": last})
    if p == "/__test/next":
        if m == "DELETE":
            app.rules.clear()
            return json_response({"ok": True})
        if m == "GET":
            return json_response({"items": app.rules.list()})
        specs = b.get("rules") if isinstance(b.get("rules"), list) else [b]
        return json_response({"ids": [app.rules.add(s) for s in specs]})
    if p == "/__test/files":
        if m == "DELETE":
            app.file_stats.clear()
            return json_response({"ok": True})
        return json_response(app.file_stats.as_json())
    if p == "/__test/gate":
        app.gates.open(str(b["gate"]))
        return json_response({"ok": True})
    if p == "/__test/live":
        if m == "GET":
            return json_response({"streams": app.hub.list(), "online": app.hub.online(),
                                  "opened": app.hub.opened()})
        return inject(app, b)
    if p == "/__test/live/shape":
        target = _target(app, b)
        if target is None or "user_id" not in target:
            return error(400, "bad_request", "Name user_id or username.")
        spec = {k: b[k] for k in ("delay_ms", "jitter_ms", "drop", "duplicate", "reorder", "seed") if k in b}
        return json_response({"shapes": app.hub.shape(target["user_id"], spec)})
    if p == "/__test/together/session":
        from .api_together import control_session
        return control_session(app, b)
    if p == "/__test/dates" or p.startswith("/__test/dates/"):
        from .api_dates import control as dates_control
        return dates_control(app, ctx)
    if p == "/__test/together/chat":
        from .api_together import control_chat
        return control_chat(app, b)
    if p == "/__test/together/date_start":
        from .api_together import control_date_start
        return control_date_start(app, b)
    if p == "/__test/together/timing":
        from .api_together import control_timing
        return control_timing(app, b)
    if p == "/__test/together/couch":
        from .api_together import control_couch
        return control_couch(app, b)
    if p == "/__test/together/end":
        from .api_together import control_end
        return control_end(app, b)
    if p == "/__test/together/guess_hold":
        from .api_together import control_guess_hold
        return control_guess_hold(app, b)
    if p == "/__test/together/hold":
        from .api_together_games import control_hold
        return control_hold(app, b)
    if p.startswith("/__test/together/") and m == "GET":
        from .api_together import control_state
        return control_state(app, p[len("/__test/together/"):])
    if p == "/__test/remote":
        from .api_remote import control as remote_control
        return remote_control(app, ctx)
    if p == "/__test/live/close":
        target = _target(app, b)
        if target is None:
            return error(400, "bad_request", "Name user_id, username, token or all.")
        return json_response({"closed": app.hub.push(CLOSE, **target)})
    if p == "/__test/subtitles":
        from .api_subtitles import control
        return control(app, b if m == "POST" else {})
    if p == "/__test/media_requests":
        from .api_requests import control
        return control(app, b)
    if p == "/__test/settings":
        from .api_admin_settings import control as settings_control
        return settings_control(app, b)
    if p == "/__test/integrations":
        from .api_admin_integrations import control as integrations_control
        return integrations_control(app, b)
    if p == "/__test/server_update":
        from .api_admin_server_update import control as update_control
        return update_control(app, b)
    if p == "/__test/logs":
        from .api_admin_logs import control as logs_control
        return logs_control(app, m, b)
    if p == "/__test/reports":
        from .api_admin_logs import control_reports
        return control_reports(app, b)
    if p == "/__test/admin":
        from .api_admin_overview import control as admin_control
        return admin_control(app, b)
    if p == "/__test/packs":
        from .api_packs import control_packs
        return control_packs(app, b)
    if p == "/__test/admin_titles":
        from .api_admin_titles import control as titles_control
        return titles_control(app, b if m == "POST" else {})
    if p == "/__test/admin_people":
        from .api_admin_people import control as people_control
        return people_control(app, b)
    if p == "/__test/recaps":
        from .api_recap import control as recaps_control
        return recaps_control(app, b)
    if p == "/__test/keepsakes":
        from .api_keepsakes import control as keepsakes_control
        return keepsakes_control(app, b)
    if p == "/__test/user":
        from .api_people import control_user
        return control_user(app, b)
    if p == "/__test/feed":
        from .api_profile import control_feed
        return control_feed(ctx, b)
    if p == "/__test/streak":
        from .api_profile import control_streak
        return control_streak(ctx, b)
    if p == "/__test/badge":
        from .api_profile import control_badge
        return control_badge(ctx, b)
    if p == "/__test/avatar_packs":
        from .api_profile import control_avatar_packs
        return control_avatar_packs(ctx, b)
    if p == "/__test/timezone":
        from .api_account import control_timezone
        return control_timezone(ctx, b)
    if p == "/__test/catchup":
        from .api_catchup import control_catchup
        return control_catchup(ctx, b)
    if p == "/__test/social":
        from .api_people import control_social
        return control_social(app, b)
    if p == "/__test/tokens":
        u = w.user_by_name(b["username"]) if "username" in b else w.users.get(int(b["user_id"]))
        if u is None:
            return error(404, "not_found", "No such user.")
        return json_response({"token": w.issue_token(u["id"]), "user_id": u["id"]})
    if p == "/__test/revoke":
        if "token" in b:
            gone = [b["token"]] if w.revoke_token(b["token"]) else []
        else:
            u = w.user_by_name(b["username"]) if "username" in b else w.users.get(int(b["user_id"]))
            gone = w.revoke_user_tokens(u["id"]) if u else []
        if b.get("end_live", True):
            for t in gone:
                app.hub.push(CLOSE, token=t)
        return json_response({"revoked": gone})
    if p == "/__test/clock" and ("token" in b or "username" in b or "user_id" in b):
        # One client's own timing of /api/time; the skew stays the server's.
        if "token" in b:
            key = ("token", str(b["token"]))
        else:
            u = w.user_by_name(b["username"]) if "username" in b else w.users.get(int(b["user_id"]))
            if u is None:
                return error(404, "not_found", "No such user.")
            key = ("user", u["id"])
        spec = {k: b[k] for k in ("delay_ms", "jitter_ms", "read_at", "seed") if k in b}
        return json_response({"clients": app.clock.shape_client(key, spec)})
    if p == "/__test/clock":
        st = app.settings
        if "skew_ms" in b:
            st.time_skew_ms = int(b["skew_ms"])
        if "delay_ms" in b:
            st.time_delay_ms = int(b["delay_ms"])
        if "jitter_ms" in b:
            st.time_jitter_ms = int(b["jitter_ms"])
        if "read_at" in b:
            st.time_read_at = float(b["read_at"])
        if "seed" in b:
            st.time_seed = b["seed"]
            app.clock.reseed(b["seed"])
        return json_response({"skew_ms": st.time_skew_ms, "delay_ms": st.time_delay_ms,
                              "jitter_ms": st.time_jitter_ms, "read_at": st.time_read_at,
                              "seed": st.time_seed})
    if p == "/__test/config":
        if m != "GET":
            b = dict(b)
            caps = b.pop("capabilities", None)
            if caps is not None:
                # The world's own list: a reset brings the fixture's back.
                with w.lock:
                    w.server["capabilities"] = [c for c in caps if isinstance(c, str)]
            app.settings.update(b)
            if "time_seed" in b:
                app.clock.reseed(b["time_seed"])
        with w.lock:
            caps = list(w.server.get("capabilities", []))
        return json_response(dict(app.settings.as_json(), capabilities=caps))
    if p == "/__test/media":
        media = w.media.get(int(b["id"]))
        if media is None:
            return error(404, "not_found", "No such media file.")
        if "size" in b and media.synthetic is None:
            return error(400, "bad_request", "Only a synthetic file takes a size.")
        with w.lock:
            if "size" in b:
                media.synthetic["size"] = max(0, int(b["size"]))
            if "weak" in b:
                media.weak = bool(b["weak"])
            if "etag" in b:
                media.etag_override = b["etag"]
            if b.get("bump"):
                media.bump()
        return json_response(media_json(w, media))
    if p == "/__test/match":
        with w.lock:
            if b.get("replace"):
                w.match_guesses = []
            w.match_guesses.extend(dict(g) for g in b.get("guesses", []))
            return json_response({"guesses": list(w.match_guesses)})
    if p == "/__test/trip_passes":
        u = w.user_by_name(b["username"]) if "username" in b else w.users.get(int(b["user_id"]))
        if u is None:
            return error(404, "not_found", "No such user.")
        with w.lock:
            w.trip_passes[u["id"]] = list(b.get("passes", []))
        return json_response({"user_id": u["id"], "passes": len(w.trip_passes[u["id"]])})
    if p == "/__test/travel":
        # Boxes and trips added to the world as the fixture would give them (the demo box).
        with w.lock:
            for box in b.get("boxes", []):
                w.boxes[int(box["id"])] = dict(box)
            for t in b.get("trips", []):
                t = dict(t, id=int(t["id"]))
                t.setdefault("state", "planning")
                t.setdefault("items", [])
                t["members"] = [dict(m) for m in t.get("members", [])]
                w.trips[t["id"]] = t
            caps = w.server.setdefault("capabilities", [])
            if "satellite.v1" not in caps:
                caps.append("satellite.v1")
        return json_response({"boxes": sorted(w.boxes), "trips": sorted(w.trips)})
    if p == "/__test/trip":
        with w.lock:
            trip = w.trips.get(int(b["id"]))
            if trip is None:
                return error(404, "not_found", "No such trip.")
            if "state" in b:
                trip["state"] = b["state"]
            members = [m["user_id"] for m in trip["members"]]
        for uid in members:
            app.hub.push(frame("trip", {"trip_id": trip["id"]}), user_id=uid)
        return json_response({"id": trip["id"], "state": trip["state"]})
    if p == "/__test/streaming":
        from .api_streaming import control
        return control(app, m, b or {})
    if p == "/__test/releases":
        from . import releases
        return releases.control(app, b)
    if p == "/__test/catalog":
        from .catalog_gen import generate
        total = generate(w, b.get("count", 0), b.get("kind", "movie"), b.get("replace", True))
        return json_response({"titles": total})
    if p == "/__test/peers":
        return app.peers.control(b or {})
    if p == "/__test/reset":
        app.reset()
        return json_response({"ok": True})
    if p == "/__test/world":
        with w.lock:
            return json_response({
                "users": [{k: u.get(k) for k in ("id", "username", "role", "password")} for u in w.users.values()],
                "tokens": [{"token": t, **v} for t, v in w.tokens.items()],
                "devices": list(w.devices.values()), "events": w.events, "heartbeats": w.heartbeats,
                "log_reports": w.log_reports, "access_requests": w.access_requests,
                "watch_states": list(w.watch_states.values()),
                "watch_history": w.watch_history,
                "peers": app.peers.as_json(),
            })
    return error(404, "not_found", "No such control.")
