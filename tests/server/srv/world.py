"""The in-memory world: users, tokens, devices, titles, seasons, episodes, media files, people.

Loaded from a JSON fixture (see fixtures/default.json); every mutation holds the world lock.
"""

import copy
import datetime
import hashlib
import json
import os
import secrets
import threading
import time

from .util import parse_http_date

SYNTH_PERIOD = 65521  # a prime, so the pattern never lines up with chunk or range sizes


class FixtureError(ValueError):
    pass


class Media:
    """One media file: on disk (path) or synthetic (deterministic bytes of a given size)."""

    def __init__(self, spec, base_dir, loaded_at):
        self.spec = spec
        self.id = int(spec["id"])
        self.path = os.path.join(base_dir, spec["path"]) if spec.get("path") else None
        syn = spec.get("synthetic")
        self.synthetic = dict(syn) if isinstance(syn, dict) else None
        if self.path is None and self.synthetic is None:
            raise FixtureError("media %d needs a path or synthetic" % self.id)
        self.version = 0
        self.weak = bool(spec.get("weak_etag"))
        self.etag_override = spec.get("etag")
        lm = spec.get("last_modified")
        self.synthetic_mtime = (parse_http_date(lm) if isinstance(lm, str) else None) or float(int(loaded_at))
        self._block = None

    def _pattern(self):
        if self._block is None:
            seed = "%s-%s" % (self.synthetic.get("seed", self.id), self.version)
            out = bytearray()
            n = 0
            while len(out) < SYNTH_PERIOD:
                out += hashlib.sha256(("%s:%d" % (seed, n)).encode()).digest()
                n += 1
            self._block = bytes(out[:SYNTH_PERIOD])
        return self._block

    def exists(self):
        return self.synthetic is not None or (self.path and os.path.isfile(self.path))

    def size(self):
        if self.synthetic is not None:
            return int(self.synthetic["size"])
        return os.path.getsize(self.path)

    def mtime(self):
        if self.synthetic is not None:
            return self.synthetic_mtime + self.version
        return int(os.path.getmtime(self.path))

    def etag(self):
        if self.etag_override:
            tag = self.etag_override if self.version == 0 else '"%s-v%d"' % (self.etag_override.strip('W/"'), self.version)
        elif self.synthetic is not None:
            tag = '"syn-%d-%s-%d-%d"' % (self.id, self.synthetic.get("seed", self.id), self.size(), self.version)
        else:
            st = os.stat(self.path)
            tag = '"%x-%x"' % (st.st_size, st.st_mtime_ns)
        if not tag.startswith('"') and not tag.startswith("W/"):
            tag = '"%s"' % tag
        if self.weak and not tag.startswith("W/"):
            tag = "W/" + tag
        return tag

    def read(self, start, length):
        """Yield the bytes [start, start+length) in chunks of at most 64 KiB."""
        if self.synthetic is not None:
            block = self._pattern()
            pos, end = start, start + length
            while pos < end:
                off = pos % SYNTH_PERIOD
                n = min(end - pos, SYNTH_PERIOD - off, 65536)
                yield block[off:off + n]
                pos += n
            return
        with open(self.path, "rb") as f:
            f.seek(start)
            left = length
            while left > 0:
                data = f.read(min(65536, left))
                if not data:
                    return
                left -= len(data)
                yield data

    def bump(self):
        """Pretend the file changed on the server: new validators (and new bytes when synthetic)."""
        self.version += 1
        self._block = None


def _extended(raw, base_dir):
    """A fixture naming "extends" is that fixture with its own keys on top ("server" merged)."""
    parent_name = raw.get("extends")
    if not parent_name:
        return raw
    with open(os.path.join(base_dir, parent_name), "r", encoding="utf-8") as f:
        parent = _extended(json.load(f), base_dir)
    out = dict(parent)
    for k, v in raw.items():
        if k == "server":
            out["server"] = {**parent.get("server", {}), **v}
        elif k != "extends":
            out[k] = v
    return out


class World:
    def __init__(self, fixture_path=None, fixture=None, defaults=None):
        self.lock = threading.RLock()
        self.fixture_path = fixture_path
        self._raw = fixture
        self._defaults = defaults or {}
        self.load()

    # loading -------------------------------------------------------------------------------

    def load(self):
        if self._raw is None:
            with open(self.fixture_path, "r", encoding="utf-8") as f:
                raw = json.load(f)
            base_dir = os.path.dirname(os.path.abspath(self.fixture_path))
            raw = _extended(raw, base_dir)
        else:
            raw = self._raw
            base_dir = os.getcwd()
        raw = copy.deepcopy(raw)
        with self.lock:
            self.base_dir = base_dir
            self.loaded_at = time.time()
            server = dict(raw.get("server", {}))
            server.setdefault("name", "Ombla Test Server")
            server.setdefault("version", "1.4.0")
            server.setdefault("product", "Ombla")
            server.setdefault("capabilities", [])
            for k, v in self._defaults.items():
                if v is not None:
                    server[k] = v
            self.server = server
            self.setup_code = raw.get("setup_code", "000000")
            self.default_features = raw.get("features", {})
            # Extra rows the home answer carries after its own (seasonal, because ...).
            self.home_rows = raw.get("home_rows", [])
            self.users = {}
            self.tokens = {}
            self.devices = {}
            self.sessions = {}
            for u in raw.get("users", []):
                u = dict(u)
                u["id"] = int(u["id"])
                u.setdefault("display_name", u.get("username", ""))
                u.setdefault("role", "member")
                u.setdefault("timezone", "UTC")
                u.setdefault("created_at", "2024-01-01T00:00:00.000Z")
                for t in u.pop("tokens", []):
                    self.tokens[t] = {"user_id": u["id"], "device_id": None}
                self.users[u["id"]] = u
            self.people = {int(p["id"]): p for p in raw.get("people", [])}
            self.media = {}
            for m in raw.get("media", []):
                media = Media(m, base_dir, self.loaded_at)
                self.media[media.id] = media
            self.titles = {int(t["id"]): t for t in raw.get("titles", [])}
            self.art_dir = os.path.join(base_dir, raw["art_dir"]) if raw.get("art_dir") else None
            # Pictures answered at the width asked for (files.py), not only as they stand.
            self.art_widths = bool(raw.get("art_widths"))
            self.invites = {i["code"]: dict(i) for i in raw.get("invites", [])}
            self.reset_codes = dict(raw.get("reset_codes", {}))
            self.schedule = [self._schedule_entry(e) for e in raw.get("schedule", [])]
            self.collections = raw.get("collections", [])
            # Guesses of the match endpoint: files the library does not hold but recognises.
            self.match_guesses = [dict(g) for g in raw.get("match_guesses", [])]
            self.watch_states = {}
            for ws in raw.get("watch_states", []):
                self.watch_states[(int(ws["user_id"]), int(ws["media_file_id"]))] = {
                    k: v for k, v in ws.items() if k != "user_id"}
            self.watchlist = {}
            for w in raw.get("watchlist", []):
                self.watchlist.setdefault(int(w["user_id"]), []).append(
                    {"title_id": int(w["title_id"]), "added_at": w.get("added_at", "2024-01-01T00:00:00.000Z")})
            self.circles = {int(c["id"]): c for c in raw.get("circles", [])}
            self.social_seed = raw.get("social")
            self.recaps = [dict(r) for r in raw.get("recaps", [])]
            # Recaps of this year and the last computed from the library (api_recap.py).
            self.recap_demo = bool(raw.get("recap_demo"))
            # Shared evenings for the keepsake pages (api_keepsakes.py).
            self.keepsakes = [dict(k) for k in raw.get("keepsakes", [])]
            self.keepsake_years = raw.get("keepsake_years")
            self.keepsake_demo = bool(raw.get("keepsake_demo"))
            self.keepsake_fail = None
            # What people did lately (api_profile.py) and the weekly streaks by user.
            self.feed_seed = [dict(i) for i in raw.get("feed", [])]
            self.streaks_seed = [dict(s) for s in raw.get("streaks", [])]
            self.badges_seed = [dict(b) for b in raw.get("badges", [])]
            # Who is ahead of whom in a series (api_catchup.py).
            self.catchup_seed = [dict(c) for c in raw.get("catchup", [])]
            self.ratings_seed = [dict(x) for x in raw.get("ratings", [])]
            self.rating_groups_seed = [dict(x) for x in raw.get("rating_groups", [])]
            # Movie dates and nights (api_dates.py).
            self.dates_seed = [dict(x) for x in raw.get("dates", [])]
            # Avatar packs in place of the admin records' seeded one (None: keep that one).
            self.avatar_packs_seed = raw.get("avatar_packs")
            # The movie-database catalogue (None: the built-in one) and seeded media requests.
            self.tmdb_seed = raw.get("tmdb")
            self.media_requests_seed = [dict(r) for r in raw.get("media_requests", [])]
            # Admin records the admin routes start from (api_admin_state.py).
            self.admin_seed = raw.get("admin", {})
            self.watch_history = []
            self.access_requests = []
            self.events = []
            self.log_reports = []
            # The uploaded reports' files by report id (api_admin_logs.py serves them).
            self.log_report_files = {}
            self.heartbeats = []
            self.push_queue = []
            # Trips and travel boxes (api_trips.py); the passes each user's heartbeat hands out.
            self.trips = {}
            for t in raw.get("trips", []):
                t = dict(t)
                t["id"] = int(t["id"])
                t.setdefault("state", "planning")
                t.setdefault("items", [])
                t["members"] = [dict(m) for m in t.get("members", [])]
                self.trips[t["id"]] = t
            self.boxes = {int(b["id"]): dict(b) for b in raw.get("boxes", [])}
            self.trip_passes = {}
            self._next_id = 1000

    def next_id(self):
        with self.lock:
            self._next_id += 1
            return self._next_id

    # users and tokens ------------------------------------------------------------------------

    def user_by_name(self, name):
        with self.lock:
            for u in self.users.values():
                if u.get("username", "").lower() == (name or "").lower():
                    return u
        return None

    def user_for_token(self, token):
        with self.lock:
            t = self.tokens.get(token)
            return self.users.get(t["user_id"]) if t else None

    def issue_token(self, user_id, device_id=None):
        token = "tok_" + secrets.token_urlsafe(18)
        with self.lock:
            self.tokens[token] = {"user_id": user_id, "device_id": device_id}
        return token

    def revoke_token(self, token):
        with self.lock:
            return self.tokens.pop(token, None) is not None

    def revoke_user_tokens(self, user_id):
        with self.lock:
            gone = [t for t, v in self.tokens.items() if v["user_id"] == user_id]
            for t in gone:
                del self.tokens[t]
        return gone

    def is_admin(self, user):
        perms = user.get("permissions")
        if isinstance(perms, dict):
            return perms.get("admin") is True
        return user.get("role") in ("owner", "admin")

    def register_device(self, user_id, device):
        device = device if isinstance(device, dict) else {}
        uid = device.get("device_uid") or ("dev-%d" % self.next_id())
        with self.lock:
            for d in self.devices.values():
                if d["device_uid"] == uid and d["user_id"] == user_id:
                    d.update({k: v for k, v in device.items() if k != "id"})
                    return d["id"]
            did = self.next_id()
            rec = dict(device)
            rec.update({"id": did, "device_uid": uid, "user_id": user_id})
            self.devices[did] = rec
            return did

    def has_owner(self):
        with self.lock:
            return any(u.get("role") == "owner" for u in self.users.values())

    def add_user(self, username, password, display_name, role, timezone="UTC"):
        with self.lock:
            uid = self.next_id()
            u = {"id": uid, "username": username, "password": password,
                 "display_name": display_name or username, "role": role, "timezone": timezone,
                 "created_at": time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime())}
            self.users[uid] = u
            return u

    # catalog lookups -------------------------------------------------------------------------

    def episodes_of(self, title):
        for season in title.get("seasons", []):
            for ep in season.get("episodes", []):
                yield season, ep

    def _schedule_entry(self, e):
        """A schedule entry as served: `in_hours` becomes a date that many hours after loading, and
        `title_id` the title's card, so a generated world's releases always lie ahead."""
        e = dict(e)
        if "day" in e:
            # A day from today on the server's own calendar at a wall time of its clock ("20:00").
            hh, mm = (int(x) for x in str(e.pop("at", "20:00")).split(":"))
            today = datetime.date.today() + datetime.timedelta(days=int(e.pop("day")))
            at = time.mktime((today.year, today.month, today.day, hh, mm, 0, 0, 0, -1))
            e["date"] = time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(at))
        if "in_hours" in e:
            at = time.time() + float(e.pop("in_hours")) * 3600
            e["date"] = time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(at))
        tid = e.pop("title_id", None)
        t = self.titles.get(int(tid)) if tid is not None else None
        if t is not None:
            e["title"] = {k: t[k] for k in ("id", "kind", "name", "year", "poster", "backdrop") if k in t}
        return {k: v for k, v in e.items() if v is not None}

    def find_episode(self, episode_id):
        with self.lock:
            for t in self.titles.values():
                for season, ep in self.episodes_of(t):
                    if int(ep["id"]) == episode_id:
                        return t, season, ep
        return None
