"""Watch-together sessions: the session clock, participants, control, votes, requests and chat.

Every change raises the session's seq by one and is pushed as a "together" event to every
participant, the invited too. The session clock is the server clock with the test skew
(POST /__test/clock), so at_ms values are in the time base /api/time answers."""

import itertools
import threading
import time

from .http import error, json_response
from .live import frame
from .util import now_ms, version_below
from .views import card_json, user_json

START_DELAY_MS = 3000     # everyone ready: the film starts this long after (the world's
                          # server.together_start_ms, or POST /__test/together/timing, changes it)
RESUME_DELAY_MS = 1500    # play, seek and buffered start this long after the command
DROP_AFTER_S = 15.0       # a joined participant without a heartbeat this long is dropped
STREAM_WAIT_MS = 60000    # how long the start waits for a streamer who is not ready yet
STALL_WAIT_MS = 30000     # how long the session waits for a streamer who stalled
REQUEST_MS = 30000
VOTE_MS = 30000
VOTE_MAX_MS = 60000       # no vote stays open longer, whatever a test sets
CONTROL_MODES = ("anyone", "everyone", "host", "vote")


class Sessions:
    """All sessions of the server; reset with the world."""

    def __init__(self, app):
        self.app = app
        self.lock = threading.RLock()
        self._sweeper = None
        self.reset()

    def reset(self):
        with self.lock:
            self.items = {}
            self.votes = {}
            self.requests = {}
            self.chat = {}
            self.chat_pace = {}
            self.positions = {}
            self.timing = {}
            self.year_guesses = {}   # session id -> {user id: guessed year}, in guess order
            self.year_reveals = {}   # session id -> the year_reveal pushed
            self.year_holds = {}     # user id -> the gate its next guess answer waits at
            self.predictions = {}    # (session id, episode id) -> items, verdicts, revealed
            self.ratings = {}        # (session id, episode id) -> {user id: stars and note}
            self.rating_reveals = {} # (session id, episode id) -> the rating_reveal pushed
            self.answer_holds = {}   # (route, user id) -> the gate its next answer waits at
            self._ids = itertools.count(1)

    def clock_ms(self):
        return now_ms() + int(self.app.settings.time_skew_ms)

    def start_ms(self):
        """From everyone ready (or the host's start_now) to the session's first start."""
        v = self.timing.get("start_ms")
        if v is None:
            v = self.app.world.server.get("together_start_ms", START_DELAY_MS)
        return int(v)

    def vote_ms(self):
        return min(VOTE_MAX_MS, int(self.timing.get("vote_ms") or VOTE_MS))

    def request_ms(self):
        return int(self.timing.get("request_ms") or REQUEST_MS)

    def next_id(self, prefix):
        return "%s%d" % (prefix, next(self._ids))

    # ---- the session record ------------------------------------------------------------

    def make(self, host_id, title_id, episode_id=None, invite=(), control="everyone", at_ms=None):
        sid = self.next_id("s")
        s = {"id": sid, "host_id": host_id, "title_id": title_id, "episode_id": episode_id,
             "status": "lobby", "playing": False, "position_s": 0.0,
             "at_ms": self.clock_ms() if at_ms is None else at_ms, "seq": 1,
             "settings": {"control": control}, "last_action": None, "intermission": None,
             "finale": None, "people": {}, "waiting": [], "ready_log": []}
        s["people"][host_id] = self._person("joined")
        for uid in invite:
            if uid != host_id and uid in self.app.world.users:
                s["people"][uid] = self._person("invited")
        self.items[sid] = s
        self._start_sweeper()
        return s

    def _person(self, state):
        return {"state": state, "ready": False, "has_file": False, "online": True, "away": False,
                "dropped": False, "heartbeat": time.monotonic(), "stream": None, "rejoining": False}

    def view(self, s):
        w = self.app.world
        title = w.titles.get(int(s["title_id"])) if s["title_id"] is not None else None
        out = {"id": s["id"], "title_id": s["title_id"], "episode_id": s["episode_id"],
               "title": card_json(w, title) if title else None,
               "host": user_json(w.users[s["host_id"]]), "status": s["status"],
               "playing": s["playing"], "position_s": s["position_s"], "at_ms": s["at_ms"],
               "seq": s["seq"], "settings": dict(s["settings"]),
               "participants": [], "last_action": None, "intermission": s["intermission"],
               "finale": s["finale"]}
        if s["episode_id"] is not None and title:
            for season in title.get("seasons", []):
                for ep in season.get("episodes", []):
                    if ep.get("id") == s["episode_id"]:
                        out["episode"] = {"id": ep["id"], "season_number": season.get("season_number", 0),
                                          "episode_number": ep.get("episode_number", 0),
                                          "name": ep.get("name", "")}
        for uid, p in s["people"].items():
            if uid in w.users:
                entry = {"user": user_json(w.users[uid]), "state": p["state"],
                         "ready": p["ready"], "has_file": p["has_file"],
                         "online": p["online"], "away": p["away"],
                         "dropped": p["dropped"], "rejoining": p["rejoining"]}
                entry.update(self._app_flags(uid))
                if p["stream"] is not None:
                    entry["source"] = "stream"
                    entry["can_start_in_s"] = p["stream"].get("can_start_in_s", 0)
                elif p["has_file"]:
                    entry["source"] = "file"
                out["participants"].append(entry)
        if s["waiting"]:
            out["waiting_for"] = [dict(wt) for wt in s["waiting"]]
        if s.get("theme"):
            out["theme"] = s["theme"]
        if s.get("couches"):
            out["couches"] = [dict(c) for c in s["couches"]]
        la = s["last_action"]
        if la:
            out["last_action"] = {"action": la["action"], "user": user_json(w.users[la["user_id"]])}
        return out

    def _app_flags(self, uid):
        """older_app and update_needed from the user's last app version against the settings'
        latest_app (older: an older version) and needed_app (older: must update)."""
        seen = self.app.last_app.get(uid)
        st = self.app.settings
        older = bool(seen and st.latest_app and version_below(seen, st.latest_app))
        needed = bool(seen and st.needed_app and version_below(seen, st.needed_app))
        return {"older_app": older, "update_needed": needed}

    def changed(self, s):
        """seq + 1 and the new snapshot to every participant."""
        s["seq"] += 1
        body = frame("together", self.view(s))
        for uid in s["people"]:
            self.app.hub.push(body, user_id=uid)

    def invited(self, s):
        """A new session: seq + 1, an "invite" to each invitee and a "together" to the others."""
        s["seq"] += 1
        view = self.view(s)
        for uid, p in s["people"].items():
            self.app.hub.push(frame("invite" if p["state"] == "invited" else "together", view),
                              user_id=uid)

    def push(self, s, event, data, except_user=None):
        body = frame(event, data)
        for uid in s["people"]:
            if uid != except_user:
                self.app.hub.push(body, user_id=uid)

    def expected(self, s, at=None):
        if not s["playing"]:
            return s["position_s"]
        return s["position_s"] + max(0, (self.clock_ms() if at is None else at) - s["at_ms"]) / 1000.0

    # ---- the clock -----------------------------------------------------------------------

    def timed_start(self, s, position, delay_ms, action, uid):
        s.update(status="playing", playing=True, position_s=float(position),
                 at_ms=self.clock_ms() + delay_ms)
        # Predictions lock with an episode's first play, even after a return to the lobby.
        s.setdefault("played", set()).add(s["episode_id"])
        s["last_action"] = {"action": action, "user_id": uid}

    def pause_at(self, s, position, action, uid):
        s.update(status="paused", playing=False, position_s=max(0.0, float(position)),
                 at_ms=self.clock_ms())
        s["last_action"] = {"action": action, "user_id": uid}

    @staticmethod
    def stream_ready(p):
        return p["stream"] is not None and bool(p["stream"].get("ready"))

    def wait_for(self, s, uid, window_ms):
        """Adds a participant to waiting_for, unless already there."""
        if any(wt["user_id"] == uid for wt in s["waiting"]):
            return
        now = self.clock_ms()
        s["waiting"].append({"user_id": uid, "deadline_ms": now + window_ms, "since_ms": now})

    def unwait(self, s, uid):
        s["waiting"] = [wt for wt in s["waiting"] if wt["user_id"] != uid]

    def maybe_start(self, s):
        """Everyone joined is ready with a file or a stream: start, first waiting up to a minute
        for streamers whose stream cannot play yet."""
        if s["status"] != "lobby":
            return
        joined = [(uid, p) for uid, p in s["people"].items() if p["state"] == "joined"]
        if not joined or not all(p["ready"] and (p["has_file"] or p["stream"] is not None)
                                 for _, p in joined):
            return
        slow = [uid for uid, p in joined if p["stream"] is not None and not self.stream_ready(p)]
        for uid in slow:
            self.wait_for(s, uid, STREAM_WAIT_MS)
        s["waiting"] = [wt for wt in s["waiting"] if wt["user_id"] in slow]
        if not slow:
            self.start_without_waiting(s)

    def start_without_waiting(self, s):
        """Starts now; whoever streams and cannot play yet joins when ready."""
        for p in s["people"].values():
            if p["state"] == "joined" and p["stream"] is not None and not self.stream_ready(p):
                p["rejoining"] = True
        s["waiting"] = []
        self.timed_start(s, 0.0, self.start_ms(), "start", s["host_id"])

    def apply_control(self, s, action, position, uid):
        if action == "play":
            self.timed_start(s, position, RESUME_DELAY_MS, "play", uid)
        elif action == "pause":
            self.pause_at(s, position, "pause", uid)
        elif action == "seek":
            if s["playing"]:
                self.timed_start(s, max(0.0, position), RESUME_DELAY_MS, "seek", uid)
            else:
                self.pause_at(s, position, "seek", uid)
        elif action == "stall":
            self.pause_at(s, position, "stall", uid)
            if s["people"].get(uid, {}).get("stream") is not None:
                self.wait_for(s, uid, STALL_WAIT_MS)
        elif action == "buffered":
            self.unwait(s, uid)
            if not s["playing"] and not s["waiting"]:
                self.timed_start(s, s["position_s"], RESUME_DELAY_MS, "buffered", uid)
        else:
            return False
        return True

    def switch_to(self, s, title_id, uid):
        """An accepted switch: the session goes back to its lobby with the other title, as after
        next, so everyone gets ready for it again."""
        s.update(title_id=int(title_id), episode_id=None, status="lobby", playing=False,
                 position_s=0.0, at_ms=self.clock_ms(), intermission=None, finale=None, waiting=[])
        for p in s["people"].values():
            p.update(ready=False)
        s["last_action"] = {"action": "switch", "user_id": uid}

    @staticmethod
    def joined_ids(s):
        return [uid for uid, p in s["people"].items() if p["state"] == "joined"]

    def settle(self, s, v):
        """Closes an open vote once its answers decide it: passed at `needed` yes votes (the
        command is then carried out for the proposer), failed once the yes votes can no longer
        reach it. True when it closed."""
        if v["status"] != "open":
            return False
        undecided = [uid for uid in self.joined_ids(s) if uid not in v["yes"] and uid not in v["no"]]
        if len(v["yes"]) >= v["needed"]:
            v["status"] = "passed"
            self.apply_control(s, v["action"], v["position_s"], v["by"]["id"])
            self.changed(s)
        elif len(v["yes"]) + len(undecided) < v["needed"]:
            v["status"] = "failed"
        else:
            return False
        return True

    # ---- dropping participants that stopped their heartbeat ------------------------------

    def _start_sweeper(self):
        if self._sweeper is None:
            self._sweeper = threading.Thread(target=self._sweep_loop, daemon=True)
            self._sweeper.start()

    def _sweep_loop(self):
        while not self.app.stopping.wait(0.5):
            self.sweep()

    def sweep(self):
        now = time.monotonic()
        with self.lock:
            for s in list(self.items.values()):
                if s["status"] == "ended":
                    continue
                changed = False
                for uid, p in s["people"].items():
                    if p["state"] == "joined" and now - p["heartbeat"] > DROP_AFTER_S:
                        p.update(state="left", dropped=True, online=False)
                        changed = True
                # A break is over at its end time, whoever came back; the film stays paused
                # where the break held it until someone plays it.
                if s["intermission"] and s["intermission"]["until_ms"] <= self.clock_ms():
                    s["intermission"] = None
                    changed = True
                if s["waiting"] and max(wt["deadline_ms"] for wt in s["waiting"]) <= self.clock_ms():
                    changed = True
                    if s["status"] == "lobby":
                        self.start_without_waiting(s)
                    else:
                        # Past a stall's wait the film carries on; the streamer joins later.
                        for wt in s["waiting"]:
                            p = s["people"].get(wt["user_id"])
                            if p is not None:
                                p["rejoining"] = True
                        s["waiting"] = []
                        if not s["playing"]:
                            self.timed_start(s, s["position_s"], RESUME_DELAY_MS, "buffered", s["host_id"])
                if changed:
                    self.changed(s)
            # An open vote nobody decided lapses at its expiry; everyone in the session hears.
            for v in self.votes.values():
                if v["status"] == "open" and v["expires_ms"] <= self.clock_ms():
                    v["status"] = "expired"
                    s = self.items.get(v["session_id"])
                    if s is not None:
                        self.push(s, "vote", v)


def _sessions(ctx):
    return ctx.app.together


def _session_for(ctx, sid):
    """(sessions, session, my participant) or an error answer."""
    t = _sessions(ctx)
    s = t.items.get(sid)
    if s is None or s["status"] == "ended":
        return None, error(404, "not_found", "That session has ended.")
    me = s["people"].get(ctx.user["id"])
    if me is None:
        return None, error(403, "forbidden", "You're not in this session.")
    return (t, s, me), None


def _num(value, default=0.0):
    return float(value) if isinstance(value, (int, float)) and not isinstance(value, bool) else default


# ---- routes --------------------------------------------------------------------------------

def create(ctx):
    t = _sessions(ctx)
    b = ctx.json or {}
    if not isinstance(b.get("title_id"), int):
        return error(400, "bad_request", "Pick a title.")
    invite = [int(u) for u in b.get("invite_user_ids", []) if isinstance(u, int)]
    with t.lock:
        s = t.make(ctx.user["id"], b["title_id"], b.get("episode_id"), invite)
        t.invited(s)
        return json_response(t.view(s))


def current(ctx):
    """The session the user has joined, or {} when there is none."""
    t = _sessions(ctx)
    uid = ctx.user["id"]
    with t.lock:
        for s in t.items.values():
            p = s["people"].get(uid)
            if s["status"] != "ended" and p and p["state"] == "joined":
                return json_response(t.view(s))
    return json_response({})


def _person_route(fn):
    def route(ctx, sid):
        t = _sessions(ctx)
        with t.lock:
            got, err = _session_for(ctx, sid)
            if err:
                return err
            return fn(ctx, *got)
    return route


@_person_route
def join(ctx, t, s, me):
    me.update(state="joined", dropped=False, heartbeat=time.monotonic(), online=True)
    t.changed(s)
    return json_response(t.view(s))


@_person_route
def decline(ctx, t, s, me):
    me["state"] = "declined"
    t.changed(s)
    return json_response(t.view(s))


@_person_route
def leave(ctx, t, s, me):
    me.update(state="left", ready=False, dropped=False)
    t.unwait(s, ctx.user["id"])
    if not any(p["state"] == "joined" for p in s["people"].values()):
        s["status"] = "ended"
    t.changed(s)
    return json_response(t.view(s))


@_person_route
def ready(ctx, t, s, me):
    b = ctx.json or {}
    s["ready_log"].append({"user_id": ctx.user["id"], "at_ms": t.clock_ms(), "body": b})
    me.update(ready=bool(b.get("ready", True)), has_file=bool(b.get("has_file", False)))
    if isinstance(b.get("stream"), dict):
        me["stream"] = dict(b["stream"])
        if t.stream_ready(me):
            me["rejoining"] = False
            t.unwait(s, ctx.user["id"])
    elif me["has_file"]:
        me["stream"] = None
    t.maybe_start(s)
    t.changed(s)
    return json_response(t.view(s))


@_person_route
def start_now(ctx, t, s, me):
    if ctx.user["id"] != s["host_id"]:
        return error(403, "host_only", "Only the host can start the session.")
    if s["status"] == "lobby":
        t.start_without_waiting(s)
        t.changed(s)
    return json_response(t.view(s))


@_person_route
def heartbeat(ctx, t, s, me):
    me["heartbeat"] = time.monotonic()
    if me["state"] == "left" and me["dropped"]:
        # A dropped device that beats again is taken back.
        me.update(state="joined", dropped=False, online=True)
        t.changed(s)
    elif me["state"] != "joined":
        return error(409, "not_joined", "You're not in this session any more.")
    return json_response(t.view(s))


@_person_route
def settings(ctx, t, s, me):
    """The host's change: only the keys sent change."""
    if ctx.user["id"] != s["host_id"]:
        return error(403, "host_only", "Only the host can change that.")
    b = ctx.json or {}
    changes = {}
    if "control" in b:
        if b["control"] not in CONTROL_MODES:
            return error(400, "bad_request", "Unknown control mode.")
        changes["control"] = b["control"]
    if "reactions" in b:
        if b["reactions"] not in ("muted", "on"):
            return error(400, "bad_request", "reactions is muted or on.")
        changes["reactions"] = b["reactions"]
    if "soundboard" in b:
        sb = b["soundboard"]
        if isinstance(sb, bool):
            sb = "on" if sb else "off"
        if sb not in ("on", "off"):
            return error(400, "bad_request", "soundboard is on or off.")
        changes["soundboard"] = sb
    theme = None
    if "theme" in b:
        theme = b["theme"]
        if theme is not None and (not isinstance(theme, str) or not theme):
            return error(400, "bad_request", "theme is an id or null.")
    s["settings"].update(changes)
    if "theme" in b:
        s["theme"] = theme
    t.changed(s)
    return json_response(t.view(s))


@_person_route
def control(ctx, t, s, me):
    b = ctx.json or {}
    action = b.get("action")
    position = _num(b.get("position_s"), t.expected(s))
    uid = ctx.user["id"]
    mode = s["settings"]["control"]
    if uid != s["host_id"] and mode == "host":
        return error(403, "host_only", "Only the host controls playback in this session.")
    if uid != s["host_id"] and mode == "vote":
        vid = t.next_id("v")
        # More than half of those watching now; the proposer's own yes is the first.
        needed = len(t.joined_ids(s)) // 2 + 1
        vote = {"id": vid, "session_id": s["id"], "action": action, "position_s": position,
                "by": user_json(ctx.app.world.users[uid]), "yes": [uid], "no": [],
                "needed": needed, "expires_ms": t.clock_ms() + t.vote_ms(), "status": "open"}
        t.votes[vid] = vote
        t.settle(s, vote)
        t.push(s, "vote", vote)
        return json_response({"vote": vote}, 202)
    if not t.apply_control(s, action, position, uid):
        return error(400, "bad_request", "Unknown action.")
    t.changed(s)
    return json_response(t.view(s))


def vote(ctx, sid, vid):
    t = _sessions(ctx)
    with t.lock:
        got, err = _session_for(ctx, sid)
        if err:
            return err
        _, s, me = got
        v = t.votes.get(vid)
        if v is None or v["session_id"] != sid:
            return error(404, "not_found", "That vote is over.")
        uid = ctx.user["id"]
        if me["state"] != "joined":
            return error(403, "forbidden", "Only those watching can vote.")
        # One answer each; a closed vote is answered as it stands.
        if v["status"] == "open" and uid not in v["yes"] and uid not in v["no"]:
            (v["yes"] if (ctx.json or {}).get("yes") else v["no"]).append(uid)
            t.settle(s, v)
            t.push(s, "vote", v)
        return json_response({"vote": v})


@_person_route
def position(ctx, t, s, me):
    t.positions.setdefault(s["id"], {})[ctx.user["id"]] = {
        "position_s": _num((ctx.json or {}).get("position_s")), "at_ms": t.clock_ms()}
    return json_response({"ok": True})


@_person_route
def presence(ctx, t, s, me):
    me["away"] = bool((ctx.json or {}).get("away"))
    t.changed(s)
    return json_response({"ok": True})


@_person_route
def next_episode(ctx, t, s, me):
    b = ctx.json or {}
    s.update(episode_id=b.get("episode_id"), status="lobby", playing=False, position_s=0.0,
             at_ms=t.clock_ms())
    for p in s["people"].values():
        p.update(ready=False)
    s["last_action"] = {"action": "next", "user_id": ctx.user["id"]}
    t.changed(s)
    return json_response(t.view(s))


@_person_route
def intermission(ctx, t, s, me):
    minutes = int(_num((ctx.json or {}).get("minutes"), 5))
    t.pause_at(s, t.expected(s), "intermission", ctx.user["id"])
    s["intermission"] = {"until_ms": t.clock_ms() + minutes * 60000,
                         "by": user_json(ctx.app.world.users[ctx.user["id"]]), "back": []}
    t.changed(s)
    return json_response(t.view(s))


@_person_route
def intermission_back(ctx, t, s, me):
    if s["intermission"] and ctx.user["id"] not in s["intermission"]["back"]:
        s["intermission"]["back"].append(ctx.user["id"])
    t.changed(s)
    return json_response(t.view(s))


@_person_route
def finale(ctx, t, s, me):
    b = ctx.json or {}
    action = b.get("action")
    s["finale"] = action
    t.push(s, "finale", {"session_id": s["id"], "action": action,
                         "user": user_json(ctx.app.world.users[ctx.user["id"]])})
    t.changed(s)
    return json_response(t.view(s))


def _year_reveal(app, t, s):
    """The year_reveal once every joined participant has guessed: each guess with its miss,
    the closest guessers as leaders and the single closest as the winner (none on a tie)."""
    guesses = t.year_guesses.get(s["id"], {})
    joined = [uid for uid, p in s["people"].items() if p["state"] == "joined"]
    if not joined or any(uid not in guesses for uid in joined) or s["id"] in t.year_reveals:
        return None
    w = app.world
    title = w.titles.get(int(s["title_id"])) if s["title_id"] is not None else None
    year = int((title or {}).get("year") or 0)
    rows = [{"user": user_json(w.users[uid]), "year": y, "off": abs(y - year)}
            for uid, y in guesses.items() if uid in joined]
    best = min(r["off"] for r in rows)
    leaders = [r["user"]["id"] for r in rows if r["off"] == best]
    winner = next(r["user"] for r in rows if r["off"] == best) if len(leaders) == 1 else None
    reveal = {"session_id": s["id"], "title": card_json(w, title) if title else None,
              "year": year, "guesses": rows, "winner": winner, "leaders": leaders}
    t.year_reveals[s["id"]] = reveal
    return reveal


def guess_year(ctx, sid):
    """POST /api/together/<sid>/guess_year {year}: stores my guess (a new one replaces mine);
    the last missing guess of the joined participants sends year_reveal to everyone."""
    t = _sessions(ctx)
    with t.lock:
        got, err = _session_for(ctx, sid)
        if err:
            return err
        _, s, _ = got
        year = (ctx.json or {}).get("year")
        if isinstance(year, bool) or not isinstance(year, int) or not 1888 <= year <= 2099:
            return error(400, "bad_request", "Guess a year between 1888 and 2099.")
        uid = ctx.user["id"]
        t.year_guesses.setdefault(s["id"], {})[uid] = year
        reveal = _year_reveal(ctx.app, t, s)
        if reveal is not None:
            t.push(s, "year_reveal", reveal)
        gate = t.year_holds.pop(uid, None)
    if gate is None:
        return json_response({"year": year})
    # The guess counts (its reveal may already be out), but the answer waits at the gate and
    # then fails, as when the connection is lost after the server took the guess.
    app = ctx.app
    gen = app.generation
    app.gates.wait(gate, lambda: app.stopping.is_set() or app.generation != gen)
    return error(503, "unavailable", "The guess could not be saved.")


def _relay_request(ctx, t, s, kind, extra):
    rid = t.next_id("r")
    r = {"id": rid, "session_id": s["id"], "kind": kind,
         "from": user_json(ctx.app.world.users[ctx.user["id"]]),
         "expires_ms": t.clock_ms() + t.request_ms()}
    r.update(extra)
    t.requests[rid] = r
    t.push(s, "request", r, except_user=ctx.user["id"])
    return json_response(r)


@_person_route
def request_rewind(ctx, t, s, me):
    seconds = int(_num((ctx.json or {}).get("seconds"), 10))
    return _relay_request(ctx, t, s, "rewind", {"seconds": seconds})


@_person_route
def propose_switch(ctx, t, s, me):
    tid = (ctx.json or {}).get("title_id")
    title = ctx.app.world.titles.get(tid) if isinstance(tid, int) else None
    return _relay_request(ctx, t, s, "switch", {"title": card_json(ctx.app.world, title) if title else None})


def answer_request(ctx, sid, rid):
    t = _sessions(ctx)
    with t.lock:
        got, err = _session_for(ctx, sid)
        if err:
            return err
        _, s, _ = got
        r = t.requests.get(rid)
        if r is None or r["session_id"] != sid:
            return error(404, "not_found", "That request is over.")
        accept = bool((ctx.json or {}).get("accept"))
        answers = r.setdefault("answers", {})
        answers[str(ctx.user["id"])] = accept
        if accept and r["kind"] == "rewind" and not r.get("done"):
            r["done"] = True
            back = max(0.0, t.expected(s) - r.get("seconds", 10))
            if s["playing"]:
                t.timed_start(s, back, RESUME_DELAY_MS, "rewind", r["from"]["id"])
            else:
                t.pause_at(s, back, "rewind", r["from"]["id"])
            t.changed(s)
        elif r["kind"] == "switch" and not r.get("done"):
            # A switch needs everyone else watching: one "no" ends it, the last "yes" moves the
            # session to the other title.
            asker = r["from"]["id"]
            others = [uid for uid in t.joined_ids(s) if uid != asker]
            if not accept:
                r["done"] = True
            elif r.get("title") and all(answers.get(str(uid)) for uid in others):
                r["done"] = True
                t.switch_to(s, r["title"]["id"], asker)
                t.changed(s)
        return json_response({"ok": True})


CHAT_HISTORY = 200
CHAT_PACE = (5, 5.0)  # at most 5 messages in 5 s per user


@_person_route
def typing(ctx, t, s, me):
    t.push(s, "typing", {"session_id": s["id"], "user_id": ctx.user["id"]}, except_user=ctx.user["id"])
    return json_response({"ok": True})


@_person_route
def chat_history(ctx, t, s, me):
    return json_response({"items": list(t.chat.get(s["id"], []))[-CHAT_HISTORY:]})


@_person_route
def chat_send(ctx, t, s, me):
    text = str((ctx.json or {}).get("text", ""))
    most, window = CHAT_PACE
    now = time.monotonic()
    recent = [at for at in t.chat_pace.get(ctx.user["id"], []) if now - at < window]
    if len(recent) >= most:
        t.chat_pace[ctx.user["id"]] = recent
        return error(429, "too_many_messages", "Slow down: too many messages.")
    recent.append(now)
    t.chat_pace[ctx.user["id"]] = recent
    m = {"id": t.next_id("m"), "session_id": s["id"], "text": text,
         "user": user_json(ctx.app.world.users[ctx.user["id"]]),
         "created_at": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())}
    t.chat.setdefault(s["id"], []).append(m)
    t.push(s, "chat", m)
    return json_response(m)


def register(r):
    r.add("POST", "/api/together", create)
    r.add("GET", "/api/together/current", current)
    for suffix, fn in (("join", join), ("decline", decline), ("leave", leave), ("ready", ready),
                       ("heartbeat", heartbeat), ("control", control), ("position", position),
                       ("presence", presence), ("next", next_episode), ("intermission", intermission),
                       ("intermission/back", intermission_back), ("finale", finale),
                       ("request", request_rewind), ("switch", propose_switch), ("typing", typing),
                       ("chat", chat_send), ("start_now", start_now)):
        r.add("POST", "/api/together/<sid>/" + suffix, fn)
    r.add("PATCH", "/api/together/<sid>/settings", settings)
    r.add("GET", "/api/together/<sid>/chat", chat_history)
    r.add("POST", "/api/together/<sid>/votes/<vid>", vote)
    r.add("POST", "/api/together/<sid>/request/<rid>/answer", answer_request)
    r.add("POST", "/api/together/<sid>/guess_year", guess_year)
    from . import api_together_games, api_tonight
    api_together_games.register(r)
    # Tonight's suggestions and the people search, with the strangers check of an invitation.
    api_tonight.register(r)


# ---- the control surface -----------------------------------------------------------------

def control_session(app, b):
    """POST /__test/together/session: a session made directly, as after its lobby."""
    t = app.together
    w = app.world

    def uid_of(who):
        u = w.user_by_name(who) if isinstance(who, str) else w.users.get(int(who))
        if u is None:
            raise KeyError("no such user: %s" % (who,))
        return u["id"]

    with t.lock:
        host = uid_of(b["host"])
        s = t.make(host, int(b.get("title_id", 1)), b.get("episode_id"),
                   control=b.get("control", "everyone"))
        for entry in b.get("participants", []):
            p = t._person(entry.get("state", "joined"))
            p.update(ready=bool(entry.get("ready", False)), has_file=bool(entry.get("has_file", False)))
            # How long ago this participant's last heartbeat was, to test the drop.
            p["heartbeat"] -= float(entry.get("silent_s", 0))
            s["people"][uid_of(entry["user"])] = p
        if "host_ready" in b:
            s["people"][host].update(ready=bool(b["host_ready"]), has_file=bool(b["host_ready"]))
        if b.get("status") in ("playing", "paused"):
            s.update(status=b["status"], playing=b["status"] == "playing",
                     position_s=float(b.get("position_s", 0.0)),
                     at_ms=t.clock_ms() + int(b.get("start_in_ms", 0)))
            s["last_action"] = {"action": "start", "user_id": host}
        t.changed(s)
        return json_response(t.view(s))


def control_chat(app, b):
    """POST /__test/together/chat {session_id, user, count}: that many lines "line 1".. from the
    user in the session's chat, as if sent earlier (no pace, no live event); answers the count."""
    t = app.together
    w = app.world
    u = w.user_by_name(b["user"]) if isinstance(b.get("user"), str) else w.users.get(int(b.get("user", 0)))
    if u is None:
        return error(404, "not_found", "No such user.")
    with t.lock:
        if b.get("session_id") not in t.items:
            return error(404, "not_found", "No such session.")
        lines = t.chat.setdefault(b["session_id"], [])
        for i in range(1, int(b.get("count", 1)) + 1):
            lines.append({"id": t.next_id("m"), "session_id": b["session_id"], "text": "line %d" % i,
                          "user": user_json(u), "created_at": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())})
        return json_response({"count": len(lines)})


def control_date_start(app, b):
    """POST /__test/together/date_start {host, guests, title}: a movie date starts its session.

    The host is joined and the guests invited; each guest gets "date_started" with the session,
    and the host its "together" snapshot."""
    t = app.together
    w = app.world

    def uid_of(who):
        u = w.user_by_name(who) if isinstance(who, str) else w.users.get(int(who))
        if u is None:
            raise KeyError("no such user: %s" % (who,))
        return u["id"]

    with t.lock:
        host = uid_of(b["host"])
        guests = [uid_of(g) for g in b.get("guests", [])]
        s = t.make(host, int(b.get("title", b.get("title_id", 1))), b.get("episode_id"), guests)
        s["seq"] += 1
        view = t.view(s)
        for uid, p in s["people"].items():
            if p["state"] == "invited":
                app.hub.push(frame("date_started", {"session": view}), user_id=uid)
            else:
                app.hub.push(frame("together", view), user_id=uid)
        return json_response(view)


def control_timing(app, b):
    """POST /__test/together/timing {start_ms, vote_ms, request_ms}: the session family's waits
    (null: back to the default; a reset restores them all)."""
    t = app.together
    with t.lock:
        for k in ("start_ms", "vote_ms", "request_ms"):
            if k in b:
                if b[k] is None:
                    t.timing.pop(k, None)
                else:
                    t.timing[k] = max(0, int(b[k]))
        return json_response({"start_ms": t.start_ms(), "vote_ms": t.vote_ms(),
                              "request_ms": t.request_ms()})


def control_end(app, b):
    """POST /__test/together/end {id}: the session ends for everyone, as when its host ends it."""
    t = app.together
    with t.lock:
        s = t.items.get(b.get("id"))
        if s is None:
            return error(404, "not_found", "No such session.")
        s.update(status="ended", playing=False)
        t.changed(s)
        return json_response(t.view(s))


def control_state(app, sid):
    """GET /__test/together/<id>: the true state, with the heartbeats and reported positions."""
    t = app.together
    with t.lock:
        s = t.items.get(sid)
        if s is None:
            return error(404, "not_found", "No such session.")
        out = t.view(s)
        now = time.monotonic()
        out["clock_ms"] = t.clock_ms()
        out["expected_s"] = t.expected(s)
        out["heartbeat_age_s"] = {str(uid): round(now - p["heartbeat"], 3) for uid, p in s["people"].items()}
        out["positions"] = {str(k): v for k, v in t.positions.get(sid, {}).items()}
        out["votes"] = [v for v in t.votes.values() if v["session_id"] == sid]
        out["ready_log"] = list(s["ready_log"])
        out["year_guesses"] = {str(k): v for k, v in t.year_guesses.get(sid, {}).items()}
        return json_response(out)


def control_guess_hold(app, b):
    """POST /__test/together/guess_hold {user, gate}: that user's next guess of the year counts
    (the reveal may go out), but its answer waits until POST /__test/gate opens the gate, then
    fails with 503."""
    t = app.together
    u = app.world.user_by_name(b["user"]) if isinstance(b.get("user"), str) else \
        app.world.users.get(int(b.get("user", 0)))
    if u is None:
        return error(404, "not_found", "No such user.")
    with t.lock:
        t.year_holds[u["id"]] = str(b.get("gate", "guess"))
        return json_response({"held": sorted(t.year_holds)})


def control_couch(app, b):
    """POST /__test/together/couch {id, lead_id, name?, people: [user ids]}: seats the people on a
    couch led by a participant (replacing that lead's couch; no people: the couch goes), and
    pushes the session to everyone."""
    t = app.together
    w = app.world
    with t.lock:
        s = t.items.get(b.get("id"))
        if s is None:
            return error(404, "not_found", "No such session.")
        lead = int(b["lead_id"])
        if lead not in s["people"]:
            return error(400, "bad_request", "The lead is not in the session.")
        seats = [c for c in s.get("couches", []) if c["lead_id"] != lead]
        people = [user_json(w.users[int(u)]) for u in b.get("people", []) if int(u) in w.users]
        if people:
            couch = {"lead_id": lead, "people": people}
            if b.get("name"):
                couch["name"] = b["name"]
            seats.append(couch)
        s["couches"] = seats
        t.changed(s)
        return json_response(t.view(s))
