"""The server as a whole: world, record, rules, live hub, settings, routing, listeners."""

import http.server
import re
import ssl
import threading

from .faults import FileStats, Gates, Rules
from .http import Handler, error
from .live import ClockJitter, LiveHub
from .record import Recorder
from .util import app_version_of, version_below
from .world import World

# Paths that answer without a sign-in; a token sent to them is ignored, even an unknown one.
PUBLIC = {
    "/api/server/info", "/api/health", "/api/time", "/api/auth/login", "/api/auth/join",
    "/api/setup", "/api/access-requests", "/api/auth/forgot", "/api/auth/reset",
    "/api/auth/link/start", "/api/auth/link/poll", "/api/releases/latest",
    "/api/auth/pass",  # the travel box's sign-in with a trip pass (srv/box.py)
}
# Paths that never answer 426, so that an old app can still learn what the server needs.
NO_426 = {"/api/server/info", "/api/health"}


class Settings:
    """What a test may change at run time; reset() restores the command-line values."""

    def __init__(self, min_app=None, keepalive_s=15.0):
        self._start = dict(min_app=min_app, keepalive_s=keepalive_s, live_hello=True, presence=True,
                           time_skew_ms=0, time_delay_ms=0, time_jitter_ms=0, time_seed=None,
                           time_read_at=1.0, server_version=None, latest_app=None, needed_app=None)
        self.reset()

    def reset(self):
        self.__dict__.update(self._start)

    def as_json(self):
        return {k: getattr(self, k) for k in self._start}

    def update(self, d):
        bad = set(d) - set(self._start)
        if bad:
            raise ValueError("unknown settings: " + ", ".join(sorted(bad)))
        for k, v in d.items():
            setattr(self, k, v)


class Router:
    def __init__(self):
        self.routes = []

    def add(self, method, pattern, fn):
        rx = re.compile("^" + re.sub(r"<(\w+)>", r"(?P<\1>[^/]+)", pattern) + "$")
        self.routes.append((method, rx, fn))

    def match(self, method, path):
        """(fn, groups) for the route, or (None, allowed methods) when only the path matches."""
        allowed = []
        for m, rx, fn in self.routes:
            g = rx.match(path)
            if g:
                if m == method or (m == "GET" and method == "HEAD"):
                    return fn, g.groupdict()
                allowed.append(m)
        return None, allowed


class Listener(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, app, name, host, port, tls_context=None):
        self.app = app
        self.listener_name = name
        self.tls_context = tls_context
        super().__init__((host, port), Handler)

    def finish_request(self, request, client_address):
        if self.tls_context is not None:
            # The handshake runs in the handler thread, so a silent client never blocks accept().
            try:
                request.settimeout(10)
                request = self.tls_context.wrap_socket(request, server_side=True)
                request.settimeout(None)
            except (ssl.SSLError, OSError):
                return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        if self.app.verbose:
            super().handle_error(request, client_address)


class ServerApp:
    def __init__(self, fixture_path=None, fixture=None, min_app=None, keepalive_s=15.0, verbose=False):
        self.verbose = verbose
        self.world = World(fixture_path, fixture)
        self.settings = Settings(min_app=min_app or self.world.server.get("min_app"), keepalive_s=keepalive_s)
        self.recorder = Recorder()
        self.rules = Rules()
        self.file_stats = FileStats()
        self.gates = Gates()
        self.hub = LiveHub()
        self.clock = ClockJitter()
        self.stopping = threading.Event()
        self.generation = 0
        # Each user's app version, from the x-ombla-app header of their last API call.
        self.last_app = {}
        self.listeners = []
        self.tls_info = {}
        self.router = Router()
        from . import releases
        self.releases = releases.Releases()
        releases.register(self.router)
        from . import api_account, api_catalog, api_match, api_server, files, control
        for mod in (api_account, api_catalog, api_match, api_server, files):
            mod.register(self.router)
        from . import intake
        intake.register(self.router)
        from . import (api_admin_library, api_admin_overview, api_admin_packs, api_admin_people,
                       api_admin_settings, api_admin_titles)
        for mod in (api_admin_overview, api_admin_people, api_admin_library, api_admin_settings,
                    api_admin_packs, api_admin_titles):
            mod.register(self.router)
        from . import api_invites, api_people, api_requests, api_trips, api_watch
        api_invites.register(self.router)
        api_requests.register(self.router)
        api_people.register(self.router)
        api_watch.register(self.router)
        from . import api_recap
        api_recap.register(self.router)
        from . import api_keepsakes
        api_keepsakes.register(self.router)
        api_trips.register(self.router)
        # Code sign-in and the fake TV of the device-link rendezvous.
        from . import api_links, fake_tv
        api_links.register(self.router)
        fake_tv.register(self.router)
        # The TV side: pairing codes and pairings, commands, reports and couch seats; the companion.
        from . import api_companion, api_remote
        api_remote.register(self.router)
        api_companion.register(self.router)
        from . import api_streaming
        self.streaming = api_streaming.Streaming()
        api_streaming.register(self.router)
        from . import api_together
        self.together = api_together.Sessions(self)
        api_together.register(self.router)
        from . import api_catchup, api_packs, api_profile, api_ratings
        api_catchup.register(self.router)
        api_packs.register(self.router)
        api_profile.register(self.router)
        api_ratings.register(self.router)
        from . import api_dates
        api_dates.register(self.router)
        from . import api_subtitles
        self.subtitles = api_subtitles.Subtitles()
        api_subtitles.register(self.router)
        from . import api_peers
        self.peers = api_peers.Peers()
        api_peers.register(self.router)
        self.control = lambda ctx: control.handle(self, ctx)

    # routing ---------------------------------------------------------------------------------

    def dispatch(self, ctx):
        path, method = ctx.path, ctx.method
        if path.startswith("/api/"):
            # A simulated server update keeps the whole API down while it restarts.
            from .api_admin_server_update import while_restarting
            down = while_restarting(self, ctx)
            if down is not None:
                return down
            min_app = self.settings.min_app
            version = app_version_of(ctx.headers.get("x-ombla-app"))
            if min_app and path not in NO_426 and version is not None and version_below(version, min_app):
                return error(426, "app_too_old", "This server needs Ombla %s or later." % min_app,
                             min_app=min_app)
        fn, groups = self.router.match(method, path)
        public = path in PUBLIC or path.startswith("/art/") or not (
            path.startswith("/api/") or path.startswith("/files/"))
        token = None
        auth = ctx.headers.get("authorization") or ""
        if auth[:7].lower() == "bearer ":
            token = auth[7:].strip()
        if not public:
            user = self.world.user_for_token(token) if token else None
            if user is None:
                return error(401, "unauthorized", "Please sign in again.")
            ctx.user, ctx.token = user, token
            seen = app_version_of(ctx.headers.get("x-ombla-app"))
            if seen:
                self.last_app[user["id"]] = seen
            if path.startswith("/api/admin/") and not self.world.is_admin(user):
                return error(403, "forbidden", "Only admins can do that.")
        elif token:
            ctx.user = self.world.user_for_token(token)
            ctx.token = token if ctx.user else None
        if fn is None:
            if groups:
                return error(405, "method_not_allowed", "Not allowed here.")
            return error(404, "not_found", "Nothing here.")
        resp = fn(ctx, **groups)
        # The server's own log takes the request as a line when it is asked to.
        from .api_admin_logs import note_request
        note_request(ctx, resp)
        return resp

    def end_live(self, **target):
        from .live import CLOSE
        return self.hub.push(CLOSE, **target)

    @staticmethod
    def parse_parts(ctx, keep_data=False):
        from .record import parse_multipart
        ctype = ctx.headers.get("Content-Type") or ""
        if not ctype.lower().startswith("multipart/"):
            return []
        return parse_multipart(ctx.body, ctype, keep_data) or []

    # listeners -------------------------------------------------------------------------------

    def listen(self, name, host, port, tls_context=None):
        srv = Listener(self, name, host, port, tls_context)
        t = threading.Thread(target=srv.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True)
        t.start()
        self.listeners.append(srv)
        return srv.server_address[1]

    def reset(self):
        self.generation += 1
        self.last_app.clear()
        self.rules.clear()
        self.file_stats.clear()
        self.gates.clear()
        self.recorder.clear()
        self.hub.close_all()
        self.hub.reset_counts()
        self.hub.clear_shapes()
        self.together.reset()
        self.settings.reset()
        self.clock.reset()
        self.world.load()
        self.releases.reset()
        self.streaming.reset()
        self.subtitles.reset()
        self.peers.reset()

    def stop(self):
        self.stopping.set()
        self.generation += 1
        self.gates.clear()
        self.hub.close_all()
        for srv in self.listeners:
            srv.shutdown()
        for srv in self.listeners:
            srv.server_close()
