"""The travel-box role (server.py --role box): the same world over HTTPS only, as a box.

A key is made at start (EC unless told otherwise); /__test/box/key switches the listener to a
second key on the same port. Every request is recorded under the listener name "box-key<n>" of
the key its connection was made with, and TLS connections are counted. What the box adds:

    GET  /api/server/info   the home answer plus "trip" {"id", "state"}; "x-ombla-net: lan"
                            while the net is "lan"
    POST /api/auth/pass     {"pass", "device"}: a listed pass gives {"token"}, and the device
                            object is kept; any other pass is 401 bad_pass
    GET  /api/auth/me       as at home (a revoked token is 401)
    POST /api/box/pair/hello  who the box is: name, box_pubkey, tls_spki (the pin of the key
                            the connection met, or a claimed one), fingerprint, state,
                            pairing_open and, once paired, home {"name"}; no sign-in
    POST /api/box/pair/finish {"certificate", "token", "home", "url"}: recorded; pairs the box
                            unless a finish status is set (then that status, box unchanged)
    GET|HEAD /files/<id>    as at home (ranges, validators), for the files the box holds only;
                            any other id is 404

The control surface listens on its own plain port (CONTROL_PORT), loopback only:

    GET  /__test/box        state: key, spki, tls_connections, trip_state, net, devices
    POST /__test/box        {"trip_state", "trip_id", "net", "passes": [{"pass", "username"}],
                            "name", "files": [media file ids] (null: all), "pairing": {"state",
                            "open", "home_name", "claim_spki", "finish_status"}}
    POST /__test/box/key    {} switches to the next key; answers {"key", "spki"}

The box's log (stderr) prints the pin of its key in groups of four at start and after each key
switch, as a real box prints it for the person pairing it.

An mDNS responder answers for the box: TXT role=satellite, box, name, state; unicast on
127.0.0.1 (MDNS_PORT) or, with --mdns-multicast IFADDR, on the group inside a namespace.
"""

import hashlib
import http.server
import ssl
import sys
import tempfile
import threading

from . import mdns, tls
from .app import Listener
from .http import error, json_response


class _Conn(threading.local):
    key = 1


class BoxListener(Listener):
    """Listener whose TLS key can change under it; each connection keeps the key it met."""

    def __init__(self, app, host, port, box):
        self.box = box
        self._conn = _Conn()
        super().__init__(app, "box", host, port, box.context())

    @property
    def listener_name(self):
        return "box-key%d" % self._conn.key

    @listener_name.setter
    def listener_name(self, _value):
        pass

    def finish_request(self, request, client_address):
        key, ctx = self.box.current()
        try:
            request.settimeout(10)
            request = ctx.wrap_socket(request, server_side=True)
            request.settimeout(None)
        except (ssl.SSLError, OSError):
            return
        self.box.count_connection()
        self._conn.key = key
        http.server.ThreadingHTTPServer.finish_request(self, request, client_address)


class Box:
    def __init__(self, app, key_kind="ec", box_id=None, name=None, unpaired=False):
        self.app = app
        self.lock = threading.Lock()
        self.kind = key_kind
        self.dirs = []
        self.keys = {}
        self.key = 0
        self.tls_connections = 0
        w = app.world
        boxes = sorted(w.boxes)
        self.box_id = int(box_id) if box_id is not None else (boxes[0] if boxes else 1)
        self.name = name or (w.boxes.get(self.box_id) or {}).get("name") or "Travel box"
        trip = next((t for t in w.trips.values() if t.get("box_id") == self.box_id), None)
        self.trip_id = trip["id"] if trip else 0
        self.trip_state = trip["state"] if trip else "planning"
        self.net = "lan"
        self.passes = {}
        self.devices = []
        # The media file ids the box holds; None: every file of the world.
        self.files = None
        self.unpaired = unpaired
        self.reset_pairing()
        self.next_key()

    def reset_pairing(self):
        home = (self.app.world.server or {}).get("name") or "Home"
        self.pairing = {"state": "unpaired" if self.unpaired else "paired",
                        "open": bool(self.unpaired), "home_name": None if self.unpaired else home,
                        "claim_spki": None, "finish_status": None}
        self.finishes = []

    # keys ---------------------------------------------------------------------------------------

    def next_key(self):
        d = tempfile.mkdtemp(prefix="ombla-box-tls-")
        ctx, facts = tls.make_context(d, self.kind)
        if ctx is None:
            raise RuntimeError(facts)
        with self.lock:
            self.dirs.append(d)
            self.key += 1
            self.keys[self.key] = (ctx, facts)
            pin = facts["spki_sha256"]
        print("box key pin: " + " ".join(pin[i:i + 4] for i in range(0, len(pin), 4)),
              file=sys.stderr, flush=True)
        return self.key, facts

    def current(self):
        with self.lock:
            return self.key, self.keys[self.key][0]

    def context(self):
        return self.current()[1]

    def spki(self):
        with self.lock:
            return self.keys[self.key][1]["spki_sha256"]

    def count_connection(self):
        with self.lock:
            self.tls_connections += 1

    # what mDNS announces --------------------------------------------------------------------

    def services(self, port):
        target = "box-%d.local" % self.box_id
        return [{"instance": "%s._ombla._tcp.local" % self.name,
                 "srv": [{"target": target, "port": port}],
                 "addrs": {target: [self.mdns_addr]},
                 "txt": ["role=satellite", "box=%d" % self.box_id, "name=%s" % self.name,
                         "state=%s" % self.pairing["state"]]}]

    # routes ---------------------------------------------------------------------------------

    def server_info(self, ctx):
        from .api_server import _info
        body = _info(ctx)
        body["trip"] = {"id": self.trip_id, "state": self.trip_state}
        body["box"] = {"id": self.box_id, "name": self.name}
        headers = [("x-ombla-net", "lan")] if self.net == "lan" else []
        return json_response(body, headers=headers)

    def auth_pass(self, ctx):
        b = ctx.json if isinstance(ctx.json, dict) else {}
        text = b.get("pass")
        with self.lock:
            username = self.passes.get(text) if isinstance(text, str) else None
        user = ctx.world.user_by_name(username) if username else None
        if user is None:
            return error(401, "bad_pass", "This trip pass isn't valid on this box.")
        device = b.get("device") if isinstance(b.get("device"), dict) else {}
        with self.lock:
            self.devices.append(device)
        token = ctx.world.issue_token(user["id"], device.get("device_uid"))
        return json_response({"token": token, "user": {"id": user["id"], "username": user["username"]}})

    def pair_hello(self, ctx):
        key = ctx.handler.server._conn.key if isinstance(ctx.handler.server, BoxListener) else self.key
        with self.lock:
            spki = self.keys[key][1]["spki_sha256"]
            p = dict(self.pairing)
        digest = hashlib.sha256(("%d:%s" % (self.box_id, self.name)).encode()).hexdigest()
        body = {"name": self.name, "box_pubkey": "boxpk-" + digest[:32],
                "tls_spki": p["claim_spki"] or spki,
                "fingerprint": {"emoji": "\U0001F98A\U0001F332\U0001F680", "code": digest[:6].upper()},
                "state": p["state"], "pairing_open": p["open"]}
        if p["state"] == "paired" and p["home_name"]:
            body["home"] = {"name": p["home_name"]}
        return json_response(body)

    def pair_finish(self, ctx):
        b = ctx.json if isinstance(ctx.json, dict) else {}
        with self.lock:
            self.finishes.append(b)
            status = self.pairing["finish_status"]
            if status:
                return error(int(status), "pair_refused", "The box refused to pair.")
            if self.pairing["state"] == "paired" or not self.pairing["open"]:
                return error(409, "pairing_closed", "This box isn't open for pairing.")
            home = b.get("home") if isinstance(b.get("home"), dict) else {}
            self.pairing.update(state="paired", open=False, home_name=home.get("name"))
        return json_response({"ok": True})

    def media_file(self, ctx, mid):
        from .files import media_file
        with self.lock:
            held = self.files
        if held is not None and (not mid.isdigit() or int(mid) not in held):
            return error(404, "not_found", "That file isn't on this box.")
        return media_file(ctx, mid)

    def register(self, router):
        # Ahead of the home routes of the same paths.
        mine = []
        for method, pattern, fn in (("GET", "/files/<mid>", self.media_file),
                                    ("GET", "/api/server/info", self.server_info),
                                    ("POST", "/api/auth/pass", self.auth_pass),
                                    ("POST", "/api/box/pair/hello", self.pair_hello),
                                    ("POST", "/api/box/pair/finish", self.pair_finish)):
            before = len(router.routes)
            router.add(method, pattern, fn)
            mine.append(router.routes.pop(before))
        router.routes[:0] = mine

    # control --------------------------------------------------------------------------------

    def state(self):
        with self.lock:
            return {"key": self.key, "spki": self.keys[self.key][1]["spki_sha256"],
                    "tls_connections": self.tls_connections, "trip_state": self.trip_state,
                    "trip_id": self.trip_id, "box_id": self.box_id, "name": self.name,
                    "net": self.net, "devices": list(self.devices),
                    "files": None if self.files is None else sorted(self.files),
                    "pairing": dict(self.pairing), "finishes": list(self.finishes)}

    def control(self, ctx):
        p, b = ctx.path.rstrip("/"), ctx.json if isinstance(ctx.json, dict) else {}
        if p == "/__test/box" and ctx.method == "GET":
            return json_response(self.state())
        if p == "/__test/box" and ctx.method == "POST":
            with self.lock:
                if "trip_state" in b:
                    self.trip_state = str(b["trip_state"])
                if "net" in b:
                    self.net = str(b["net"])
                if "name" in b:
                    self.name = str(b["name"])
                if "trip_id" in b:
                    self.trip_id = int(b["trip_id"])
                if "files" in b:
                    self.files = None if b["files"] is None else {int(x) for x in b["files"]}
                if "passes" in b:
                    self.passes = {str(x["pass"]): str(x["username"]) for x in b["passes"]}
                if isinstance(b.get("pairing"), dict):
                    self.pairing.update({k: v for k, v in b["pairing"].items() if k in self.pairing})
            return json_response(self.state())
        if p == "/__test/box/key" and ctx.method == "POST":
            key, facts = self.next_key()
            return json_response({"key": key, "spki": facts["spki_sha256"]})
        return None

    def reset(self):
        with self.lock:
            self.tls_connections = 0
            self.devices = []
            self.files = None
        self.reset_pairing()


def start(app, host, port, key_kind="ec", box_id=None, mdns_multicast=None, name=None,
          unpaired=False):
    """Starts the box on `app`: (lines to print, box)."""
    from .app import PUBLIC
    # A box answers its pairing calls before it knows any home server.
    PUBLIC.update({"/api/box/pair/hello", "/api/box/pair/finish"})
    box = Box(app, key_kind, box_id, name, unpaired)
    box.register(app.router)
    listener = BoxListener(app, host, port, box)
    t = threading.Thread(target=listener.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True)
    t.start()
    app.listeners.append(listener)
    https_port = listener.server_address[1]

    home_control = app.control
    home_dispatch = app.dispatch

    # The world is reached over TLS only; the plain port is the control surface's.
    def dispatch(ctx):
        if ctx.handler.server.listener_name == "control":
            return error(404, "not_found", "Only the control surface listens here.")
        return home_dispatch(ctx)
    app.dispatch = dispatch

    def control(ctx):
        resp = box.control(ctx) if ctx.handler.client_address[0].startswith("127.") else None
        if resp is None and ctx.path.rstrip("/") == "/__test/reset":
            box.reset()
        return resp if resp is not None else home_control(ctx)
    app.control = control
    control_port = app.listen("control", "127.0.0.1", 0)

    box.mdns_addr = mdns_multicast or host
    responder = mdns.Responder(lambda: box.services(https_port), host="127.0.0.1",
                               multicast_if=mdns_multicast)
    box.responder = responder
    lines = ["PORT=%d" % https_port, "TLS_SPKI_SHA256=%s" % box.spki(),
             "TLS_CERT=%s" % box.keys[1][1]["cert"], "CONTROL_PORT=%d" % control_port,
             "MDNS_PORT=%d" % responder.port]
    return lines, box
