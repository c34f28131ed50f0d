"""Server facts, clock, live stream, devices, events, log reports,
and the few admin answers a demo needs."""

import queue
import time

from .http import Response, error, json_response
from .live import CLOSE, frame
from .util import drop_none, iso_utc, now_ms


def server_time(ctx):
    s = ctx.app.settings
    # The delay is split around the clock reading: read_at of it passes
    # before the reading, the rest after, like a trip there and back. A
    # signed-in caller may have a timing of its own (POST /__test/clock with
    # a token or username).
    delay_ms, read_at = ctx.app.clock.timing_for(s, ctx.token, ctx.user["id"] if ctx.user else None)
    delay = delay_ms / 1000.0
    before = delay * min(1.0, max(0.0, read_at))
    if before:
        ctx.app.stopping.wait(before)
    ms = now_ms() + int(s.time_skew_ms)
    if delay - before:
        ctx.app.stopping.wait(delay - before)
    return json_response({"now_ms": ms, "now": iso_utc(ms / 1000.0)})


def _owner_name(w):
    with w.lock:
        for u in w.users.values():
            if u.get("role") == "owner":
                return u.get("display_name") or u.get("username")
    return None


def _info(ctx):
    w = ctx.world
    s = w.server
    # A test may make the server look older than its fixture says.
    version = ctx.app.settings.server_version or s["version"]
    return drop_none({
        "product": "Ombla", "ok": True, "name": s["name"], "version": version,
        "icon": s.get("icon"), "min_app": ctx.app.settings.min_app, "max_app": s.get("max_app"),
        "access_requests": bool(s.get("access_requests", True)),
        "password_reset": s.get("password_reset", "admin"),
        "setup_needed": not w.has_owner(), "capabilities": list(s.get("capabilities", [])),
        "server": drop_none({"name": s["name"], "version": version, "owner_name": _owner_name(w)}),
    })


def server_info(ctx):
    return json_response(_info(ctx))


def health(ctx):
    return json_response({"ok": True, "product": "Ombla", "version": ctx.world.server["version"],
                          "time_ms": now_ms()})


def live(ctx):
    app, user, token = ctx.app, ctx.user, ctx.token
    return Response(200, takeover=lambda h: _live_stream(app, h, user, token))


def _live_stream(app, h, user, token):
    s = app.settings
    hub = app.hub
    uid = user["id"]
    sub, first = hub.open(uid, token)
    try:
        h.send_response(200)
        h.send_header("Content-Type", "text/event-stream; charset=utf-8")
        h.send_header("Cache-Control", "no-cache")
        h.send_header("Transfer-Encoding", "chunked")
        h.end_headers()
        if s.live_hello:
            h.write_chunk(frame("hello", {"user_id": uid, "online": hub.online(), "server_time_ms": now_ms()}))
            sub.sent_events += 1
        if first and s.presence:
            hub.push(frame("presence", {"user_id": uid, "online": True}), everyone=True, except_user=uid)
        last = time.monotonic()
        while not app.stopping.is_set():
            try:
                item = sub.queue.get(timeout=0.1)
            except queue.Empty:
                if h.client_gone(0):
                    return
                if time.monotonic() - last >= float(s.keepalive_s):
                    h.write_chunk(b": keep-alive\n\n")
                    last = time.monotonic()
                continue
            if item is CLOSE:
                h.end_chunks()
                return
            if isinstance(item, tuple):  # (chunks, gap in seconds)
                chunks, gap = item
                for i, c in enumerate(chunks):
                    if i and gap:
                        app.stopping.wait(gap)
                    h.write_chunk(c)
            else:
                h.write_chunk(item)
            sub.sent_events += 1
            last = time.monotonic()
    except OSError:
        pass
    finally:
        if hub.close(sub) and s.presence:
            hub.push(frame("presence", {"user_id": uid, "online": False}), everyone=True, except_user=uid)


def heartbeat(ctx):
    w = ctx.world
    with w.lock:
        dev = w.tokens.get(ctx.token, {}).get("device_id")
        w.heartbeats.append({"user_id": ctx.user["id"], "device_id": dev, "body": ctx.json, "at": iso_utc()})
        push = [p for p in w.push_queue if p.get("device_id") in (None, dev) and not p.get("acked")]
        passes = list(w.trip_passes.get(ctx.user["id"], []))
    from .api_companion import on_heartbeat
    on_heartbeat(ctx, ctx.json)
    from .api_requests import auto_queue
    return json_response({"server_time": iso_utc(), "push_queue": [{"id": p["id"], "media_file_id": p["media_file_id"]}
                                                                   for p in push],
                          "auto_queue": auto_queue(ctx), "trip_passes": passes})


def ack_push(ctx):
    ids = set(ctx.json.get("ids", []))
    with ctx.world.lock:
        for p in ctx.world.push_queue:
            if p["id"] in ids:
                p["acked"] = True
    return json_response({"ok": True})


def put_downloads(ctx):
    return json_response({"ok": True, "count": len(ctx.json.get("downloads", []))})


def post_events(ctx):
    events = ctx.json.get("events", [])
    if not isinstance(events, list):
        return error(400, "bad_request", "events must be a list.")
    with ctx.world.lock:
        ctx.world.events.extend(events)
    return json_response({"accepted": len(events)})


def log_report(ctx):
    parts = ctx.app.parse_parts(ctx, keep_data=True)
    f = next((p for p in parts if p["name"] == "file"), None)
    if f is None:
        return error(400, "bad_request", "Send the report under file.")
    # "1.4.0; linux" from the app's header; the device from the sign-in's token.
    version, _, platform = (ctx.headers.get("x-ombla-app") or "").partition(";")
    with ctx.world.lock:
        rid = ctx.world.next_id()
        note = next((p.get("value") for p in parts if p["name"] == "note"), None)
        row = {"id": rid, "file_name": f["filename"], "size": f["size"], "note": note,
               "user_id": ctx.user["id"], "created_at": iso_utc(),
               "app_version": version.strip() or None, "platform": platform.strip() or None}
        device = ctx.world.devices.get((ctx.world.tokens.get(ctx.token) or {}).get("device_id"))
        if device:
            row["device_name"] = device.get("name")
        ctx.world.log_reports.append({k: v for k, v in row.items() if v is not None})
        ctx.world.log_report_files[rid] = f["data"]
    return json_response({"id": rid})


def register(r):
    r.add("GET", "/api/time", server_time)
    r.add("GET", "/api/server/info", server_info)
    r.add("GET", "/api/health", health)
    r.add("GET", "/api/live", live)
    r.add("POST", "/api/devices/me/heartbeat", heartbeat)
    r.add("POST", "/api/devices/me/push-queue/ack", ack_push)
    r.add("PUT", "/api/devices/me/downloads", put_downloads)
    r.add("POST", "/api/events", post_events)
    r.add("POST", "/api/logs/reports", log_report)
