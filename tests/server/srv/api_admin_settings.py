"""Administration of the server's configuration: settings and usage reports. Integrations and
mail are api_admin_integrations.py's, the server update api_admin_server_update.py's, the server
log and log reports api_admin_logs.py's."""

import copy

from . import api_admin_integrations, api_admin_logs, api_admin_server_update
from .api_admin_state import bad, control_ctx, state
from .http import error, json_response


# settings and usage report -----------------------------------------------------------------------

FEATURES = ("games", "badges", "streaks", "seasonal_rows", "seats", "predictions", "guess_year",
            "avatar_packs", "soundboard")
# Written as the key itself; read back only as whether one is set.
API_KEYS = {"tmdb_api_key": "tmdb_configured", "omdb_api_key": "omdb_configured",
            "opensubtitles_api_key": "opensubtitles_configured"}
# Only the owner may change these; another admin gets 403.
OWNER_ONLY = ("access_requests", "share_usage_stats", "usage_stats_prompt_dismissed")
FLAGS = ("access_requests", "member_invites", "member_invites_auto_approve",
         "requests_auto_approve_members", "requests_auto_approve_admins", "share_usage_stats")
WHOLE = ("upload_cap_mbps", "scan_interval_min")
TEXTS = ("server_name", "server_icon")
DEFAULT_SETTINGS = {
    "upload_cap_mbps": 0, "uncapped_window": None, "scan_interval_min": 60,
    "server_name": "Ombla Test Server", "server_icon": None, "access_requests": True,
    "member_invites": True, "member_invites_auto_approve": False, "people_directory": "on",
    "requests_auto_approve_members": False, "requests_auto_approve_admins": True,
    "features": {f: True for f in FEATURES}, "tmdb_configured": False, "omdb_configured": False,
    "opensubtitles_configured": False, "demo": {"enabled": False},
    "share_usage_stats": False, "usage_stats_prompt": False, "usage_stats_available": True,
}
PREVIEW = {"report_version": 1, "server_version": "1.4.0", "platform": "linux-x64",
           "people": "1-5", "titles": "10-49", "watch_parties_this_week": "0",
           "features_on": list(FEATURES)}


def _whole(v):
    return isinstance(v, int) and not isinstance(v, bool) and v >= 0


def _time_of_day(v):
    return isinstance(v, str) and len(v) == 5 and v[2] == ":" and v[:2].isdigit() and v[3:].isdigit() \
        and int(v[:2]) < 24 and int(v[3:]) < 60


def _refusal(key, v, owner):
    """Why one key of a settings write is refused, as (status, message); None when it is fine."""
    if key in OWNER_ONLY and not owner:
        return 403, "Only the owner can change this."
    if key in WHOLE:
        return None if _whole(v) else (400, "%s is a whole number, 0 or more." % key)
    if key in FLAGS:
        return None if isinstance(v, bool) else (400, "%s is true or false." % key)
    if key in TEXTS:
        return None if v is None or isinstance(v, str) else (400, "%s is a text or null." % key)
    if key == "people_directory":
        return None if v in ("on", "off") else (400, "people_directory is on or off.")
    if key == "uncapped_window":
        ok = v is None or (isinstance(v, dict) and set(v) == {"start", "end"}
                           and _time_of_day(v["start"]) and _time_of_day(v["end"]))
        return None if ok else (400, "uncapped_window is null or a start and an end like 01:00.")
    if key == "features":
        ok = isinstance(v, dict) and v and all(k in FEATURES and isinstance(x, bool) for k, x in v.items())
        return None if ok else (400, "features maps known feature names to true or false.")
    if key in API_KEYS:
        return None if isinstance(v, str) and v.strip() else (400, "%s is the key itself." % key)
    if key == "usage_stats_prompt_dismissed":
        return None if v is True else (400, "usage_stats_prompt_dismissed is true.")
    return 400, "Unknown setting: %s" % key


def settings(ctx):
    return json_response(state(ctx).settings)


def put_settings(ctx):
    b = ctx.json
    if not b:
        return bad("Send the settings to change.")
    owner = ctx.user.get("role") == "owner"
    for k, v in b.items():
        refused = _refusal(k, v, owner)
        if refused:
            return error(refused[0], "forbidden" if refused[0] == 403 else "bad_request", refused[1])
    st = state(ctx)
    with ctx.world.lock:
        s = st.settings
        for k, v in b.items():
            if k == "features":
                s.setdefault("features", {}).update(v)
            elif k in API_KEYS:
                # A key is kept where the settings answer never reaches it.
                st.api_keys[k] = v.strip()
                s[API_KEYS[k]] = True
            elif k == "usage_stats_prompt_dismissed":
                s["usage_stats_prompt"] = False
            else:
                s[k] = v
                if k == "share_usage_stats":
                    s["usage_stats_prompt"] = False
        return json_response(s)


def metrics(ctx):
    return json_response({"enabled": state(ctx).settings.get("share_usage_stats") is True,
                          "history": state(ctx).metrics})


def metrics_preview(ctx):
    st = state(ctx)
    if st.metrics_preview is None:
        return error(503, "unavailable", "The report can't be made right now.")
    return json_response(st.metrics_preview)


def control(app, b):
    """POST /__test/settings: `settings` (keys set over the current ones, or all of them with
    `replace`), `metrics` (the history of sends), `preview` (the preview object; null makes it fail).
    Answers the settings with the API keys the server holds."""
    ctx = control_ctx(app)
    with app.world.lock:
        st = state(ctx)
        if "settings" in b:
            if b.get("replace"):
                st.settings = {}
            st.settings.update(copy.deepcopy(b["settings"]))
        if "metrics" in b:
            st.metrics = copy.deepcopy(b["metrics"])
        if "preview" in b:
            st.metrics_preview = copy.deepcopy(b["preview"])
        return json_response({"settings": st.settings, "api_keys": st.api_keys})


def register(r):
    r.add("GET", "/api/admin/settings", settings)
    r.add("PUT", "/api/admin/settings", put_settings)
    r.add("GET", "/api/admin/metrics", metrics)
    r.add("GET", "/api/admin/metrics/preview", metrics_preview)
    # Download managers, request profiles and mail; the server's own update.
    api_admin_integrations.register(r)
    api_admin_server_update.register(r)
    # The server log and the reports apps sent.
    api_admin_logs.register(r)
