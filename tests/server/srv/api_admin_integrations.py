"""Administration of what the server talks to: the film and series download managers with their
request profiles and webhook, and outgoing mail with its sent log.

Stored secrets (a manager's API key, the mail password) never leave the server: answers say only
whether one is set. A connection test answers from the body it gets, so a test can reach every
outcome without a real download manager:
- an address that does not start with "http" (or none, with none saved) is refused with
  "Connection refused";
- the key "bad" is refused with "Unauthorized";
- an address holding "noversion" connects without a version, one holding "noerror" fails
  without an error.
A test mail is sent when the host is set and does not hold "fail"."""

import copy
import secrets

from .api_admin_state import bad, control_ctx, find, no_content, not_found, stamp, state
from .http import error, json_response

SERVICES = ("radarr", "sonarr")
VERSIONS = {"radarr": "5.2.6", "sonarr": "4.0.1"}
OPTIONS = {
    "radarr": {"quality_profiles": [{"id": 4, "name": "HD-1080p"}, {"id": 6, "name": "Ultra-HD"}],
               "root_folders": [{"path": "/movies"}, {"path": "/movies-4k"}]},
    "sonarr": {"quality_profiles": [{"id": 1, "name": "Any"}, {"id": 3, "name": "HD-720p/1080p"}],
               "root_folders": [{"path": "/tv"}]},
}
SECURITY = ("starttls", "tls", "none")

# What the demo's Integrations page shows: Radarr connected and checked, Sonarr never set up,
# mail set up with a few sent mails and one waiting.
DEMO = {
    "arr": {"radarr": {"enabled": True, "base_url": "http://192.168.1.20:7878", "api_key": "demo-radarr-key",
                       "web_url": "https://radarr.home.example", "path_mappings": [
                           {"arr_path": "/movies", "server_path": "/media/movies"}],
                       "status": {"ok": True, "version": "5.2.6", "checked_at": "2026-03-10T08:00:00.000Z"}}},
    "profiles": [{"id": 51, "name": "Everyday HD", "service": "radarr", "quality_profile_id": 4,
                  "root_folder_path": "/movies", "search_on_add": True, "is_default": True,
                  "minimum_availability": "released"},
                 {"id": 52, "name": "Kids shows", "service": "sonarr", "quality_profile_id": 3,
                  "root_folder_path": "", "search_on_add": False, "is_default": False, "monitor": "future"}],
    "smtp": {"configured": True, "enabled": True, "host": "smtp.gmail.com", "port": 587,
             "security": "starttls", "username": "olive.home@gmail.com", "password": "demo-app-password",
             "from_name": "Olive's Ombla", "from_address": "olive.home@gmail.com",
             "status": {"ok": True, "checked_at": "2026-03-10T08:00:00.000Z"}},
    "mails": [{"id": 3, "to": "mila@example.org", "subject": "You're invited to Olive's Ombla", "status": "sent",
               "created_at": "2026-03-10T09:31:00.000Z"},
              {"id": 2, "to": "theo@example", "subject": "Your request is ready", "status": "failed",
               "error": "550 mailbox unavailable", "created_at": "2026-03-09T20:00:00.000Z"}],
    "mails_pending": 1,
}


def _owner(ctx):
    return ctx.user.get("role") == "owner"


def _owner_only():
    return error(403, "forbidden", "Only the owner can change email settings.")


# download managers ------------------------------------------------------------------------------

def _public(conn):
    out = {k: copy.deepcopy(v) for k, v in conn.items() if k != "api_key"}
    out["api_key_set"] = bool(conn.get("api_key"))
    return out


def _check(service, base_url, api_key):
    """What the download manager at that address says to that key, as a test answer."""
    if not isinstance(base_url, str) or not base_url.startswith("http"):
        return {"ok": False, "error": "Connection refused"}
    if not api_key:
        return {"ok": False, "error": "No API key"}
    if api_key == "bad":
        return {"ok": False, "error": "Unauthorized"}
    if "noerror" in base_url:
        return {"ok": False}
    if "noversion" in base_url:
        return {"ok": True}
    return {"ok": True, "version": VERSIONS[service]}


def integrations(ctx):
    st = state(ctx)
    body = {s: _public(st.arr[s]) for s in SERVICES if s in st.arr}
    body["webhook_path"] = st.webhook_path
    body["webhook_url"] = st.webhook_url
    return json_response(body)


def _service(iid):
    return iid if iid in SERVICES else None


def options(ctx, iid):
    service = _service(iid)
    if service is None:
        return not_found("That service")
    # Without a connection there is nothing to ask: no choices.
    if service not in state(ctx).arr:
        return json_response({"quality_profiles": [], "root_folders": []})
    return json_response(OPTIONS[service])


def _mappings(v):
    return isinstance(v, list) and all(
        isinstance(m, dict) and set(m) == {"arr_path", "server_path"}
        and all(isinstance(x, str) and x for x in m.values()) for m in v)


def put_integration(ctx, iid):
    service = _service(iid)
    if service is None:
        return not_found("That service")
    b = ctx.json
    if not isinstance(b.get("base_url"), str) or not b["base_url"].strip():
        return bad("Send a base_url.")
    if "api_key" in b and (not isinstance(b["api_key"], str) or not b["api_key"]):
        return bad("api_key is the key itself.")
    if "enabled" in b and not isinstance(b["enabled"], bool):
        return bad("enabled is true or false.")
    if "web_url" in b and b["web_url"] is not None and not isinstance(b["web_url"], str):
        return bad("web_url is a text or null.")
    if "path_mappings" in b and not _mappings(b["path_mappings"]):
        return bad("path_mappings are pairs of arr_path and server_path.")
    st = state(ctx)
    with ctx.world.lock:
        conn = st.arr.get(service, {})
        key = b.get("api_key") or conn.get("api_key")
        if not key:
            return bad("Send its API key.")
        conn = {"enabled": b.get("enabled", conn.get("enabled", True)), "base_url": b["base_url"],
                "api_key": key, "web_url": b.get("web_url", conn.get("web_url")),
                "path_mappings": b.get("path_mappings", conn.get("path_mappings", []))}
        conn["status"] = dict(_check(service, conn["base_url"], key), checked_at=stamp())
        st.arr[service] = conn
        return json_response(_public(conn))


def test_integration(ctx, iid):
    service = _service(iid)
    if service is None:
        return not_found("That service")
    b = ctx.json
    saved = state(ctx).arr.get(service, {})
    return json_response(_check(service, b.get("base_url", saved.get("base_url")),
                                b.get("api_key") or saved.get("api_key")))


def delete_integration(ctx, iid):
    service = _service(iid)
    if service is None:
        return not_found("That service")
    with ctx.world.lock:
        state(ctx).arr.pop(service, None)
    return no_content()


def rotate_webhook(ctx):
    st = state(ctx)
    with ctx.world.lock:
        st.webhook_path = "/api/hooks/arr/" + secrets.token_hex(8)
        return json_response({"webhook_path": st.webhook_path})


# request profiles -------------------------------------------------------------------------------

PROFILE_KEYS = {"name": str, "quality_profile_id": int, "root_folder_path": str, "search_on_add": bool,
                "is_default": bool, "minimum_availability": str, "monitor": str}


def _profile_problem(b, service):
    for k, v in b.items():
        if k == "service":
            continue
        want = PROFILE_KEYS.get(k)
        if want is None:
            return "Unknown key: %s" % k
        if not isinstance(v, want) or (want is int and isinstance(v, bool)):
            return "%s has the wrong type." % k
    if "name" in b and not b["name"].strip():
        return "A profile needs a name."
    if "minimum_availability" in b and service != "radarr":
        return "minimum_availability is for radarr profiles."
    if "monitor" in b and service != "sonarr":
        return "monitor is for sonarr profiles."
    return None


def _one_default(profiles, p):
    if p.get("is_default"):
        for other in profiles:
            if other is not p and other.get("service") == p.get("service"):
                other["is_default"] = False


def profiles(ctx):
    return json_response({"items": state(ctx).profiles})


def create_profile(ctx):
    b = ctx.json
    if b.get("service") not in SERVICES or not isinstance(b.get("name"), str):
        return bad("A profile needs a name and a service.")
    problem = _profile_problem(b, b["service"])
    if problem:
        return bad(problem)
    st = state(ctx)
    with ctx.world.lock:
        p = dict(b, id=ctx.world.next_id())
        st.profiles.append(p)
        _one_default(st.profiles, p)
    return json_response(p, 201)


def update_profile(ctx, pid):
    b = ctx.json
    if "service" in b:
        return bad("The service of a profile does not change.")
    st = state(ctx)
    with ctx.world.lock:
        p = find(st.profiles, _int(pid))
        if p is None:
            return not_found("That profile")
        problem = _profile_problem(b, p.get("service", "radarr"))
        if problem:
            return bad(problem)
        p.update(b)
        _one_default(st.profiles, p)
        return json_response(p)


def delete_profile(ctx, pid):
    st = state(ctx)
    with ctx.world.lock:
        p = find(st.profiles, _int(pid))
        if p is None:
            return not_found("That profile")
        st.profiles.remove(p)
    return no_content()


def _int(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return None


# mail -------------------------------------------------------------------------------------------

SMTP_TEXTS = ("host", "username", "from_name", "from_address")


def _smtp_public(s):
    out = {k: copy.deepcopy(v) for k, v in s.items() if k != "password"}
    if s.get("configured"):
        out["password_set"] = bool(s.get("password"))
    return out


def smtp(ctx):
    return json_response(_smtp_public(state(ctx).smtp))


def _smtp_problem(b):
    if not isinstance(b.get("enabled"), bool):
        return "enabled is true or false."
    for k in SMTP_TEXTS:
        if not isinstance(b.get(k), str):
            return "%s is a text." % k
    port = b.get("port")
    if not isinstance(port, int) or isinstance(port, bool):
        return "port is a whole number."
    if b.get("security") not in SECURITY:
        return "security is starttls, tls or none."
    if "password" in b and (not isinstance(b["password"], str) or not b["password"]):
        return "password is the password itself."
    return None


def put_smtp(ctx):
    if not _owner(ctx):
        return _owner_only()
    b = ctx.json
    problem = _smtp_problem(b)
    if problem:
        return bad(problem)
    if b["enabled"] and (not b["host"].strip() or not b["from_address"].strip()):
        return bad("Sending needs a server and a From address.")
    if b["enabled"] and not 0 < b["port"] < 65536:
        return bad("port is 1 to 65535.")
    st = state(ctx)
    with ctx.world.lock:
        old = st.smtp
        new = {k: b[k] for k in ("enabled", "host", "port", "security") + SMTP_TEXTS[1:]}
        new["configured"] = True
        new["password"] = b.get("password", old.get("password"))
        # A changed account has not been tried yet.
        new["status"] = old.get("status", {}) if old.get("host") == new["host"] else {}
        st.smtp = new
        return json_response(_smtp_public(new))


def test_smtp(ctx):
    if not _owner(ctx):
        return _owner_only()
    b = ctx.json
    host = b.get("host") if isinstance(b.get("host"), str) else ""
    to = b.get("to") if isinstance(b.get("to"), str) and b.get("to") else ctx.user.get("email")
    sent = bool(host.strip()) and "fail" not in host
    err = None if sent else ("No server to send through" if not host.strip() else "Connection refused")
    st = state(ctx)
    with ctx.world.lock:
        mail = {"id": ctx.world.next_id(), "to": to or ctx.user.get("username", ""),
                "subject": "Ombla test email", "status": "sent" if sent else "failed", "created_at": stamp()}
        if err:
            mail["error"] = err
        st.mails.insert(0, mail)
        if st.smtp.get("configured"):
            st.smtp["status"] = {"ok": sent, "checked_at": stamp()}
            if err:
                st.smtp["status"]["error"] = err
    reply = {"ok": sent}
    if to:
        reply["to"] = to
    if err:
        reply["error"] = err
    return json_response(reply)


def delete_smtp(ctx):
    if not _owner(ctx):
        return _owner_only()
    with ctx.world.lock:
        state(ctx).smtp = {"configured": False}
    return no_content()


def notifications(ctx):
    limit = ctx.q_int("limit", 20)
    st = state(ctx)
    return json_response({"items": st.mails[:limit], "pending": st.mails_pending})


def control(app, b):
    """POST /__test/integrations: `arr` (service to its stored connection, with the API key, or null
    to drop it), `webhook_url`, `webhook_path`, `smtp` (the stored settings, with the password),
    `mails`, `pending`, `profiles`. Answers what the server holds, secrets included."""
    ctx = control_ctx(app)
    with app.world.lock:
        st = state(ctx)
        for service, conn in (b.get("arr") or {}).items():
            if conn is None:
                st.arr.pop(service, None)
            else:
                st.arr[service] = copy.deepcopy(conn)
        for k in ("webhook_url", "webhook_path", "smtp", "mails", "profiles"):
            if k in b:
                setattr(st, k, copy.deepcopy(b[k]))
        if "pending" in b:
            st.mails_pending = b["pending"]
        return json_response({"arr": st.arr, "smtp": st.smtp, "webhook_path": st.webhook_path,
                              "webhook_url": st.webhook_url, "profiles": st.profiles})


def register(r):
    # Fixed paths first: "smtp" and "webhook" are not services.
    r.add("GET", "/api/admin/integrations/smtp", smtp)
    r.add("PUT", "/api/admin/integrations/smtp", put_smtp)
    r.add("POST", "/api/admin/integrations/smtp/test", test_smtp)
    r.add("DELETE", "/api/admin/integrations/smtp", delete_smtp)
    r.add("POST", "/api/admin/integrations/webhook/rotate", rotate_webhook)
    r.add("GET", "/api/admin/integrations", integrations)
    r.add("GET", "/api/admin/integrations/<iid>/options", options)
    r.add("PUT", "/api/admin/integrations/<iid>", put_integration)
    r.add("POST", "/api/admin/integrations/<iid>/test", test_integration)
    r.add("DELETE", "/api/admin/integrations/<iid>", delete_integration)
    r.add("GET", "/api/admin/request-profiles", profiles)
    r.add("POST", "/api/admin/request-profiles", create_profile)
    r.add("PATCH", "/api/admin/request-profiles/<pid>", update_profile)
    r.add("DELETE", "/api/admin/request-profiles/<pid>", delete_profile)
    r.add("GET", "/api/admin/notifications", notifications)
