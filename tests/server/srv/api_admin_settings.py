"""Administration of the server's configuration: settings, usage reports, integrations and
request profiles, outgoing mail, the server log and log reports, and the server update."""

import io
import secrets
import zipfile

from .api_admin_state import bad, find, no_content, not_found, ok, stamp, state
from .http import Response, json_response

LOG_LEVELS = ("debug", "info", "warn", "error")
LOG_KEYS = {"level", "component", "q", "since", "user", "device", "session", "path", "limit", "before", "after"}
LOG_LINES = [{"seq": i, "level": "info" if i % 3 else "warn", "component": ("api", "scan", "mail")[i % 3],
              "msg": "line %d" % i, "at": "2024-02-07T00:00:%02d.000Z" % i} for i in range(1, 21)]


def _int_id(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return None


# settings and usage report -----------------------------------------------------------------------

def settings(ctx):
    return json_response(state(ctx).settings)


def put_settings(ctx):
    b = ctx.json
    if not b:
        return bad("Send the settings to change.")
    st = state(ctx)
    with ctx.world.lock:
        for k, v in b.items():
            if k == "features" and isinstance(v, dict):
                st.settings.setdefault("features", {}).update(v)
            else:
                st.settings[k] = v
        return json_response(st.settings)


def metrics(ctx):
    return json_response({"items": state(ctx).metrics})


def metrics_preview(ctx):
    w = ctx.world
    return json_response({"users": len(w.users), "titles": len(w.titles), "version": w.server["version"]})


# integrations and request profiles ------------------------------------------------------------

def integrations(ctx):
    st = state(ctx)
    return json_response({"items": list(st.integrations.values()), "webhook_url": st.webhook})


def _integration(ctx, iid):
    return state(ctx).integrations.get(iid)


def integration_options(ctx, iid):
    if _integration(ctx, iid) is None:
        return not_found("That integration")
    return json_response({"quality_profiles": [{"id": 4, "name": "HD-1080p"}], "root_folders": ["/movies"]})


def put_integration(ctx, iid):
    b = ctx.json
    if not isinstance(b.get("base_url"), str):
        return bad("Send a base_url.")
    with ctx.world.lock:
        i = _integration(ctx, iid)
        if i is None:
            return not_found("That integration")
        i.update({k: v for k, v in b.items() if k != "api_key"})
        i["has_api_key"] = i.get("has_api_key", False) or bool(b.get("api_key"))
        return json_response(i)


def test_integration(ctx, iid):
    if _integration(ctx, iid) is None:
        return not_found("That integration")
    url = ctx.json.get("base_url")
    return json_response({"ok": isinstance(url, str) and url.startswith("http")})


def delete_integration(ctx, iid):
    with ctx.world.lock:
        i = _integration(ctx, iid)
        if i is None:
            return not_found("That integration")
        i.clear()
        i.update({"id": iid, "enabled": False, "base_url": ""})
    return no_content()


def rotate_webhook(ctx):
    st = state(ctx)
    st.webhook = "http://127.0.0.1/hooks/arr/" + secrets.token_hex(8)
    return ok(rotated=True)


def profiles(ctx):
    return json_response({"items": state(ctx).profiles})


def create_profile(ctx):
    b = ctx.json
    if not isinstance(b.get("name"), str) or not b["name"] or b.get("service") not in ("radarr", "sonarr"):
        return bad("A profile needs a name and a service.")
    p = dict(b, id=ctx.world.next_id())
    with ctx.world.lock:
        state(ctx).profiles.append(p)
    return json_response(p, 201)


def update_profile(ctx, pid):
    b = ctx.json
    if "service" in b:
        return bad("The service of a profile does not change.")
    with ctx.world.lock:
        p = find(state(ctx).profiles, _int_id(pid))
        if p is None:
            return not_found("That profile")
        p.update(b)
        return json_response(p)


def delete_profile(ctx, pid):
    st = state(ctx)
    with ctx.world.lock:
        p = find(st.profiles, _int_id(pid))
        if p is None:
            return not_found("That profile")
        st.profiles.remove(p)
    return no_content()


# mail -----------------------------------------------------------------------------------------

def smtp(ctx):
    s = dict(state(ctx).smtp)
    s["has_password"] = bool(s.pop("password", None))
    return json_response(s)


def put_smtp(ctx):
    b = ctx.json
    if not isinstance(b.get("host"), str) or not isinstance(b.get("port"), int):
        return bad("Send a host and a port.")
    st = state(ctx)
    with ctx.world.lock:
        st.smtp.update(b)
    return smtp(ctx)


def test_smtp(ctx):
    b = ctx.json
    to = b.get("to")
    with ctx.world.lock:
        state(ctx).mails.append({"id": ctx.world.next_id(), "to": to or "", "subject": "Test mail",
                                 "status": "sent" if b.get("host") else "failed", "at": stamp()})
    return json_response({"ok": bool(b.get("host")), "to": to})


def delete_smtp(ctx):
    with ctx.world.lock:
        state(ctx).smtp = {"enabled": False, "host": "", "port": 587, "security": "starttls"}
    return no_content()


def notifications(ctx):
    limit = ctx.q_int("limit", 20)
    mails = state(ctx).mails
    return json_response({"items": mails[-limit:][::-1], "pending": 0})


# server log and reports -------------------------------------------------------------------------

def _log_filter(ctx, extra=()):
    """The lines that match the query, or an error answer for a query the page never sends."""
    for k, vs in ctx.query.items():
        if (k not in LOG_KEYS and k not in extra) or any(v == "" for v in vs):
            return None, bad("Unknown or empty log filter key: %s" % k)
    lines = LOG_LINES
    if ctx.q("level"):
        lines = [l for l in lines if l["level"] == ctx.q("level")]
    if ctx.q("component"):
        wanted = set(ctx.q("component").split(","))
        lines = [l for l in lines if l["component"] in wanted]
    if ctx.q("q"):
        lines = [l for l in lines if ctx.q("q") in l["msg"]]
    if ctx.q("before"):
        lines = [l for l in lines if l["seq"] < ctx.q_int("before", 0)]
    if ctx.q("after"):
        lines = [l for l in lines if l["seq"] > ctx.q_int("after", 0)]
    return lines, None


def logs(ctx):
    lines, err = _log_filter(ctx)
    if err:
        return err
    lines = lines[-ctx.q_int("limit", 200):]
    return json_response({"items": lines, "before": lines[0]["seq"] if lines else None,
                          "after": lines[-1]["seq"] if lines else None})


def download_logs(ctx):
    fmt = ctx.q("format")
    lines, err = _log_filter(ctx, extra=("format",))
    if err:
        return err
    if fmt != "zip":
        return bad("format is zip.")
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        z.writestr("server.log", "".join("%s %s %s\n" % (l["at"], l["level"], l["msg"]) for l in lines))
    return Response(200, buf.getvalue(), "application/zip")


def set_log_level(ctx):
    level = ctx.json.get("level")
    if level not in LOG_LEVELS:
        return bad("Unknown level.")
    state(ctx).log_level = level
    return json_response({"level": level})


def log_reports(ctx):
    rows = [{k: v for k, v in r.items() if k != "body"} for r in state(ctx).log_reports]
    return json_response({"items": rows + list(ctx.world.log_reports)})


def log_report_file(ctx, rid):
    r = find(state(ctx).log_reports, _int_id(rid))
    if r is None:
        return not_found("That report")
    return Response(200, r["body"].encode("utf-8"), "text/plain; charset=utf-8")


def delete_log_report(ctx, rid):
    st = state(ctx)
    with ctx.world.lock:
        r = find(st.log_reports, _int_id(rid))
        if r is None:
            return not_found("That report")
        st.log_reports.remove(r)
    return no_content()


# server update ---------------------------------------------------------------------------------

def server_update(ctx):
    return json_response(state(ctx).update)


def server_update_check(ctx):
    u = state(ctx).update
    u["checked_at"] = stamp()
    return json_response(u)


def server_update_start(ctx):
    when = ctx.json.get("when")
    if when not in ("now", "asap"):
        return bad("when is now or asap.")
    return json_response({"started": when == "now", "queued": when == "asap", "when": when}, 202)


def server_update_schedule(ctx):
    b = ctx.json
    if b.get("mode") not in ("manual", "nightly", "weekly") or not isinstance(b.get("hour"), int):
        return bad("Send a mode and an hour.")
    if (b["mode"] == "weekly") != ("weekday" in b):
        return bad("A weekday goes with the weekly mode only.")
    u = state(ctx).update
    u["schedule"] = b
    return json_response(u)


def register(r):
    r.add("GET", "/api/admin/settings", settings)
    r.add("PUT", "/api/admin/settings", put_settings)
    r.add("GET", "/api/admin/metrics", metrics)
    r.add("GET", "/api/admin/metrics/preview", metrics_preview)
    # Fixed paths first: "smtp" and "webhook" are not integration ids.
    r.add("GET", "/api/admin/integrations/smtp", smtp)
    r.add("PUT", "/api/admin/integrations/smtp", put_smtp)
    r.add("POST", "/api/admin/integrations/smtp/test", test_smtp)
    r.add("DELETE", "/api/admin/integrations/smtp", delete_smtp)
    r.add("POST", "/api/admin/integrations/webhook/rotate", rotate_webhook)
    r.add("GET", "/api/admin/integrations", integrations)
    r.add("GET", "/api/admin/integrations/<iid>/options", integration_options)
    r.add("PUT", "/api/admin/integrations/<iid>", put_integration)
    r.add("POST", "/api/admin/integrations/<iid>/test", test_integration)
    r.add("DELETE", "/api/admin/integrations/<iid>", delete_integration)
    r.add("GET", "/api/admin/request-profiles", profiles)
    r.add("POST", "/api/admin/request-profiles", create_profile)
    r.add("PATCH", "/api/admin/request-profiles/<pid>", update_profile)
    r.add("DELETE", "/api/admin/request-profiles/<pid>", delete_profile)
    r.add("GET", "/api/admin/notifications", notifications)
    r.add("GET", "/api/admin/logs", logs)
    r.add("GET", "/api/admin/logs/download", download_logs)
    r.add("PUT", "/api/admin/logs/level", set_log_level)
    r.add("GET", "/api/admin/logs/reports", log_reports)
    r.add("GET", "/api/admin/logs/reports/<rid>/file", log_report_file)
    r.add("DELETE", "/api/admin/logs/reports/<rid>", delete_log_report)
    r.add("GET", "/api/admin/server/update", server_update)
    r.add("POST", "/api/admin/server/update/check", server_update_check)
    r.add("POST", "/api/admin/server/update", server_update_start)
    r.add("PUT", "/api/admin/server/update/schedule", server_update_schedule)
