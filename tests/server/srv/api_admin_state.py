"""The administration side of the world: seeded records the admin routes read and change.

Rebuilt on first use after every reset (the app's generation changes), so tests start from the
same records each time. Everything here is guarded by the world lock.
"""

from .http import error, json_response
from .util import iso_utc

SEED = {
    # A member's invite waiting for an admin (created_by_id is answered as the user created_by).
    "invites": [{"id": 501, "code": "ADMIN-INV-1", "url": "ombla://invite/ADMIN-INV-1", "role": "member",
                 "display_name": "Nell", "status": "pending", "awaiting_approval": True, "created_by_id": 3,
                 "created_at": "2024-02-01T00:00:00.000Z", "expires_at": "2099-02-08T00:00:00.000Z"}],
    "access_requests": [{"id": 601, "name": "Rae", "username": "rae", "email": "rae@example.org",
                         "status": "pending", "created_at": "2024-02-02T00:00:00.000Z"}],
    "password_resets": [{"id": 701, "user_id": 3, "username": "sam", "created_at": "2024-02-03T00:00:00.000Z"}],
    "devices": [{"id": 801, "user_id": 3, "name": "Sam's laptop", "platform": "linux", "app_version": "1.4.0"}],
    "audit": [{"id": 1, "action": "connect", "actor_id": 1, "a": 1, "b": 2, "at": "2024-01-05T00:00:00.000Z"}],
    "reactions": [{"user_id": 3, "title_id": 1, "emoji": "\U0001F602"}, {"user_id": 3, "title_id": 2, "emoji": "\U0001F631"},
                  {"user_id": 2, "title_id": 1, "emoji": "\U0001F44F"}],
    "subtitles": [{"id": 901, "media_file_id": 11, "language": "en", "forced": False, "sdh": False,
                   "file_name": "alpha.en.srt"}],
    "collections": [{"id": 21, "name": "Cosy nights", "note": "", "sort": 0, "title_ids": [1, 2]}],
    "schedule": [{"id": 31, "kind": "release", "date": "2024-03-01", "note": "", "title_id": 3}],
    "requests": [{"id": 41, "kind": "movie", "title": "Delta Film", "status": "pending", "user_id": 3},
                 {"id": 42, "kind": "movie", "title": "Epsilon Film", "status": "failed", "user_id": 3}],
    # Integrations (api_admin_integrations.py): connections by service with their API keys, the
    # webhook, request profiles, mail with its password, the sent log and the mails waiting.
    "profiles": [{"id": 51, "name": "HD", "service": "radarr", "quality_profile_id": 4,
                  "root_folder_path": "/movies", "is_default": True}],
    "arr": {},
    "webhook_path": "/api/hooks/arr/initial",
    "webhook_url": None,
    "smtp": {"configured": False},
    "mails": [{"id": 1, "to": "sam@example.org", "subject": "Welcome", "status": "sent",
               "created_at": "2024-02-04T00:00:00.000Z"}],
    "mails_pending": 0,
    # The server settings (api_admin_settings.DEFAULT_SETTINGS) and the keys written to it, which
    # its answers never carry.
    "settings": None,
    "settings_patch": {},
    "api_keys": {},
    "metrics": [{"at": "2024-02-05T03:00:00.000Z", "status": "sent", "code": 200},
                {"at": "2024-02-04T03:00:00.000Z", "status": "failed", "code": 503,
                 "error": "the stats service is down"}],
    "metrics_preview": None,
    # The server log (api_admin_logs.py): None builds the seeded lines; the reports apps sent
    # before the world started, each with its file's text or the name of a fixture.
    "server_log": None,
    "log_requests": False,
    "log_reports": [{"id": 61, "user_id": 3, "file_name": "ombla-app.log", "size": 18,
                     "created_at": "2024-02-06T00:00:00.000Z", "body": "line one\nline two\n"}],
    # The server update (api_admin_server_update.py); None starts from its defaults.
    "update": None,
    "packs": {"pk-fun": {"id": "pk-fun", "kind": "emoji", "name": "Fun", "items": [
        {"id": 71, "name": "wave", "shortcode": "wave", "sort": 0},
        {"id": 72, "name": "grin", "shortcode": "grin", "sort": 1}]}},
    "avatar_packs": {"ap-cats": {"id": "ap-cats", "name": "Cats", "avatars": [{"id": "av-1", "file_name": "tabby.png"}]}},
    "tray": [],
    # How GET /api/packs answers a tray: "list", or "object" ({"items": [...]}).
    "tray_shape": "list",
    # Uploaded pack files by item id: (content type, bytes).
    "pack_files": {},
    "clear_answer": "deleted",
    "circle_trays": {},
    # What the overview and the devices pages show beyond the world's own counts
    # (api_admin_overview.py); None lets the route work it out from the world.
    "active_downloads": [],
    "now_playing": [],
    "health": {"state": "healthy", "message": ""},
    "checklist": None,
    "app_versions": None,
    "device_details": {},
    "library": None,
}


class AdminState:
    def __init__(self, generation, extra=None):
        import copy
        self.generation = generation
        self.__dict__.update(copy.deepcopy(SEED))
        # A fixture's "admin" object replaces records of the seed by name.
        self.__dict__.update(copy.deepcopy(extra or {}))
        from . import api_admin_settings
        if self.settings is None:
            self.settings = copy.deepcopy(api_admin_settings.DEFAULT_SETTINGS)
        self.settings.update(copy.deepcopy(self.settings_patch))
        if self.metrics_preview is None:
            self.metrics_preview = copy.deepcopy(api_admin_settings.PREVIEW)


def state(ctx):
    """The admin records of the world as it stands since the last reset."""
    w = ctx.world
    with w.lock:
        st = getattr(w, "_admin_state", None)
        if st is None or st.generation != ctx.app.generation:
            st = AdminState(ctx.app.generation, getattr(w, "admin_seed", None))
            w._admin_state = st
            # Access requests arrive through the public intake into the world itself, and the
            # catalog reads the collections and the schedule that the admin pages change; the
            # seeded ones fill only a world without any of its own.
            w.access_requests.extend(st.__dict__.pop("access_requests"))
            seeded = (st.__dict__.pop("collections"), st.__dict__.pop("schedule"))
            if not w.collections:
                w.collections.extend(seeded[0])
            if not w.schedule:
                w.schedule.extend(w._schedule_entry(e) for e in seeded[1])
            if w.avatar_packs_seed is not None:
                import copy
                st.avatar_packs = {p["id"]: copy.deepcopy(p) for p in w.avatar_packs_seed}
        return st


def control_ctx(app):
    """What `state` reads of a request, for the control surface, which has the app but no request."""
    class _Ctx:
        pass
    ctx = _Ctx()
    ctx.world, ctx.app = app.world, app
    return ctx


def find(rows, rid, key="id"):
    for r in rows:
        if r.get(key) == rid:
            return r
    return None


def not_found(what="That"):
    return error(404, "not_found", "%s is gone." % what)


def bad(message):
    return error(400, "bad_request", message)


def ok(**extra):
    body = {"ok": True}
    body.update(extra)
    return json_response(body)


def no_content():
    from .http import Response
    return Response(204, b"", None)


def stamp():
    return iso_utc()
