"""Self-test of the watch-together family: the session clock, start rules, control, votes,
requests, the heartbeat drop and the shaping of live events.

Run from this folder: python3 -m unittest test_together -v
"""

import json
import threading
import time
import unittest

from peer import PeerCase

OLIVE, ADA, SAM = "tok-olive", "tok-ada", "tok-sam"
SKEW_MS = 37000


class Events:
    """One open /api/live answer, read into event frames as they come."""

    def __init__(self, peer, token):
        self.c = peer.conn(timeout=5)
        self.c.request("GET", "/api/live", headers={"authorization": "Bearer " + token})
        self.r = self.c.getresponse()
        self.buf = b""

    def wait(self, event, count=1, timeout=5, test=None):
        """The data of every `event` frame once at least count arrived (bounded wait)."""
        end = time.monotonic() + timeout
        while True:
            # Only whole frames: a large frame may still be arriving in pieces.
            found = [json.loads(f.split(b"data: ", 1)[1]) for f in self.buf.split(b"\n\n")[:-1]
                     if f.startswith(b"event: " + event.encode() + b"\n")]
            if test:
                found = [f for f in found if test(f)]
            if len(found) >= count:
                return found
            if time.monotonic() > end:
                raise AssertionError("no %d %s events in %r" % (count, event, self.buf[-400:]))
            self.buf += self.r.read1(65536)

    def close(self):
        self.r.close()
        self.c.close()


class StreamsCase(PeerCase):
    """A PeerCase whose tests open live streams; each is closed after its test."""

    def setUp(self):
        super().setUp()
        self.streams = []

    def tearDown(self):
        for e in self.streams:
            e.close()

    def live(self, token):
        """A stream of that token's, once the server counts it (bounded wait)."""
        e = Events(self.s, token)
        self.streams.append(e)
        end = time.monotonic() + 3
        while not any(x["token"] == token for x in self.s.ctl("GET", "live")["streams"]):
            self.assertLess(time.monotonic(), end)
            time.sleep(0.02)
        return e


class TogetherTest(StreamsCase):
    def j(self, method, path, body=None, token=OLIVE):
        return self.s.json(method, path, body, token)

    def setUp(self):
        super().setUp()
        self.s.ctl("POST", "clock", {"skew_ms": SKEW_MS})

    def session(self, **extra):
        body = {"host": "olive", "participants": [{"user": "sam", "state": "joined", "ready": True}],
                "status": "playing", "position_s": 10.0}
        body.update(extra)
        return self.s.ctl("POST", "together/session", body)

    def now(self):
        return self.s.json("GET", "/api/time")[1]["now_ms"]

    def test_invite_join_ready_start_on_the_skewed_clock(self):
        sam = self.live(SAM)
        status, s = self.j("POST", "/api/together", {"title_id": 1, "invite_user_ids": [3]})
        self.assertEqual(status, 200)
        sid = s["id"]
        invited = sam.wait("invite")[0]
        self.assertEqual([p["state"] for p in invited["participants"]], ["joined", "invited"])
        self.assertEqual(self.j("GET", "/api/together/current", token=SAM), (200, {}),
                         "an invitation is not a current session")
        status, joined = self.j("POST", "/api/together/%s/join" % sid, token=SAM)
        self.assertEqual((status, joined["seq"]), (200, s["seq"] + 1))
        self.j("POST", "/api/together/%s/ready" % sid, {"ready": True, "has_file": True})
        self.assertEqual(self.j("GET", "/api/together/current", token=SAM)[1]["status"], "lobby")
        before = self.now()
        _, started = self.j("POST", "/api/together/%s/ready" % sid, {"ready": True, "has_file": True},
                            token=SAM)
        self.assertEqual(started["status"], "playing")
        self.assertEqual(started["last_action"]["action"], "start")
        self.assertGreaterEqual(started["at_ms"], before + 3000)
        self.assertLess(started["at_ms"], before + 3000 + 2000)
        self.assertGreater(started["at_ms"], time.time() * 1000 + SKEW_MS - 1000)
        seqs = [e["seq"] for e in sam.wait("together", 3)]
        self.assertEqual(seqs, sorted(seqs))

    def test_decline_and_a_started_date(self):
        ada, sam = self.live(ADA), self.live(SAM)
        _, s = self.j("POST", "/api/together", {"title_id": 2, "invite_user_ids": [2, 3]})
        status, declined = self.j("POST", "/api/together/%s/decline" % s["id"], token=ADA)
        self.assertEqual(status, 200)
        states = {p["user"]["username"]: p["state"] for p in declined["participants"]}
        self.assertEqual(states, {"olive": "joined", "ada": "declined", "sam": "invited"})
        self.assertEqual(ada.wait("invite")[0]["id"], s["id"])

        date = self.s.ctl("POST", "together/date_start", {"host": "olive", "guests": ["sam"], "title": 3})
        got = sam.wait("date_started")[0]["session"]
        self.assertEqual((got["id"], got["title_id"]), (date["id"], 3))
        self.assertEqual([p["state"] for p in got["participants"]], ["joined", "invited"])
        self.assertEqual(ada.wait("date_started", count=0), [], "only to the guests")

    def test_chat_history_echo_pace_typing_and_outsiders(self):
        sid = self.session()["id"]
        olive, sam = self.live(OLIVE), self.live(SAM)
        status, m = self.j("POST", "/api/together/%s/chat" % sid, {"text": "hi <b>"})
        self.assertEqual(status, 200)
        self.assertEqual(list(m), ["id", "session_id", "text", "user", "created_at"])
        self.assertEqual((m["session_id"], m["text"], m["user"]["username"]), (sid, "hi <b>", "olive"))
        self.assertEqual(olive.wait("chat")[0], m, "the sender's echo")
        self.assertEqual(sam.wait("chat")[0], m)
        for i in range(4):
            self.assertEqual(self.j("POST", "/api/together/%s/chat" % sid, {"text": str(i)})[0], 200)
        status, body = self.j("POST", "/api/together/%s/chat" % sid, {"text": "sixth"})
        self.assertEqual(status, 429, "more than five in five seconds")
        self.assertTrue(body["message"])
        self.assertEqual(self.j("POST", "/api/together/%s/chat" % sid, {"text": "x"}, token=SAM)[0], 200,
                         "the pace is per user")
        self.assertEqual(self.j("GET", "/api/together/%s/chat" % sid, token=ADA)[0], 403)
        self.assertEqual(self.j("POST", "/api/together/%s/chat" % sid, {"text": "x"}, token=ADA)[0], 403)

        self.j("POST", "/api/together/%s/typing" % sid, token=SAM)
        self.assertEqual(olive.wait("typing")[0], {"session_id": sid, "user_id": 3})
        self.assertEqual(sam.wait("typing", count=0), [], "not to the typist")
        history = self.j("GET", "/api/together/%s/chat" % sid, token=SAM)[1]["items"]
        self.assertEqual([h["text"] for h in history], ["hi <b>", "0", "1", "2", "3", "x"])

    def test_control_actions(self):
        s = self.session()
        sid = s["id"]
        cases = [  # (action, position sent, playing after, position after, delay of at_ms)
            ("pause", 12.5, False, 12.5, 0),
            ("play", 12.5, True, 12.5, 1500),
            ("seek", 40.0, True, 40.0, 1500),
            ("stall", 41.0, False, 41.0, 0),
            ("buffered", 0.0, True, 41.0, 1500),
        ]
        seq = s["seq"]
        for action, pos, playing, after, delay in cases:
            before = self.now()
            status, got = self.j("POST", "/api/together/%s/control" % sid,
                                 {"action": action, "position_s": pos}, token=SAM)
            self.assertEqual(status, 200, action)
            self.assertEqual((got["playing"], got["position_s"]), (playing, after), action)
            self.assertEqual(got["last_action"]["action"], action)
            self.assertEqual(got["seq"], seq + 1, action)
            seq = got["seq"]
            self.assertGreaterEqual(got["at_ms"], before + delay - 50, action)
            self.assertLess(got["at_ms"], before + delay + 1000, action)
        truth = self.s.ctl("GET", "together/" + sid)
        self.assertEqual(truth["seq"], seq)

    def test_host_mode_and_vote_mode(self):
        sid = self.session(control="host")["id"]
        status, body = self.j("POST", "/api/together/%s/control" % sid, {"action": "pause", "position_s": 3},
                              token=SAM)
        self.assertEqual((status, body["error"]), (403, "host_only"))
        self.assertEqual(self.j("POST", "/api/together/%s/control" % sid,
                                {"action": "pause", "position_s": 3})[0], 200)

        olive = self.live(OLIVE)
        sid = self.session(control="vote")["id"]
        status, body = self.j("POST", "/api/together/%s/control" % sid, {"action": "pause", "position_s": 20},
                              token=SAM)
        self.assertEqual(status, 202)
        self.assertNotIn("id", body)
        vote = body["vote"]
        self.assertEqual((vote["needed"], vote["yes"]), (2, [3]))
        self.assertEqual(olive.wait("vote")[0]["id"], vote["id"])
        _, answered = self.j("POST", "/api/together/%s/votes/%s" % (sid, vote["id"]), {"yes": True})
        self.assertEqual(answered["vote"]["status"], "passed")
        truth = self.s.ctl("GET", "together/" + sid)
        self.assertEqual((truth["playing"], truth["position_s"]), (False, 20.0))

    def test_the_first_start_waits_the_set_time(self):
        for start_ms, want in ((7000, 7000), (None, 3000)):
            self.s.ctl("POST", "together/timing", {"start_ms": start_ms})
            sid = self.session(status="lobby", participants=[
                {"user": "sam", "state": "joined", "ready": True, "has_file": True}])["id"]
            before = self.now()
            _, s = self.j("POST", "/api/together/%s/ready" % sid, {"ready": True, "has_file": True})
            self.assertEqual((s["status"], s["last_action"]["action"]), ("playing", "start"))
            self.assertGreaterEqual(s["at_ms"], before + want, start_ms)
            self.assertLess(s["at_ms"], before + want + 2000, start_ms)
        # The host's start without the others waits as long.
        self.s.ctl("POST", "together/timing", {"start_ms": 9000})
        sid = self.session(status="lobby", participants=[{"user": "sam", "state": "joined"}])["id"]
        before = self.now()
        _, s = self.j("POST", "/api/together/%s/start_now" % sid)
        self.assertGreaterEqual(s["at_ms"], before + 9000)

    def three(self, **extra):
        """olive hosting sam and ada, all watching, in vote mode."""
        return self.session(control="vote", participants=[
            {"user": "sam", "state": "joined", "ready": True},
            {"user": "ada", "state": "joined", "ready": True}], **extra)["id"]

    def propose(self, sid, action="pause", token=SAM):
        status, body = self.j("POST", "/api/together/%s/control" % sid,
                              {"action": action, "position_s": 20}, token=token)
        self.assertEqual(status, 202)
        return body["vote"]

    def answer(self, sid, vote, yes, token):
        return self.j("POST", "/api/together/%s/votes/%s" % (sid, vote["id"]), {"yes": yes}, token=token)

    def test_votes_count_every_answer_and_close_passed_or_failed(self):
        streams = {t: self.live(t) for t in (OLIVE, SAM, ADA)}
        sid = self.three()
        # More than half of three: the proposer's yes and one more.
        vote = self.propose(sid)
        self.assertEqual((vote["needed"], vote["yes"], vote["status"]), (2, [3], "open"))
        self.assertEqual(self.answer(sid, vote, False, OLIVE)[1]["vote"]["status"], "open",
                         "one no still leaves ada to decide")
        _, got = self.answer(sid, vote, True, ADA)
        self.assertEqual((got["vote"]["status"], got["vote"]["yes"], got["vote"]["no"]),
                         ("passed", [3, 2], [1]))
        for token, e in streams.items():
            self.assertEqual(len(e.wait("vote", test=lambda v: v["id"] == vote["id"] and v["status"] == "passed")),
                             1, token)
        truth = self.s.ctl("GET", "together/" + sid)
        self.assertEqual((truth["playing"], truth["position_s"], truth["last_action"]["action"]),
                         (False, 20.0, "pause"))
        self.assertEqual(truth["last_action"]["user"]["id"], 3, "carried out for the proposer")
        # A later answer changes nothing.
        self.assertEqual(self.answer(sid, vote, False, ADA)[1]["vote"]["no"], [1])

        # Two noes out of three: failed, nothing carried out.
        vote = self.propose(sid, "play")
        self.answer(sid, vote, False, OLIVE)
        _, got = self.answer(sid, vote, False, ADA)
        self.assertEqual(got["vote"]["status"], "failed")
        self.assertFalse(self.s.ctl("GET", "together/" + sid)["playing"])
        streams[SAM].wait("vote", test=lambda v: v["id"] == vote["id"] and v["status"] == "failed")

        # Someone who left has no say.
        vote = self.propose(sid, "play")
        self.j("POST", "/api/together/%s/leave" % sid, token=ADA)
        self.assertEqual(self.answer(sid, vote, True, ADA)[0], 403)

    def test_an_undecided_vote_expires_and_none_stays_past_a_minute(self):
        sam = self.live(SAM)
        self.assertEqual(self.s.ctl("POST", "together/timing", {"vote_ms": 600000})["vote_ms"], 60000)
        sid = self.three()
        before = self.now()
        vote = self.propose(sid)
        self.assertLessEqual(vote["expires_ms"], before + 60000 + 2000)
        self.s.ctl("POST", "together/timing", {"vote_ms": 300})
        short = self.propose(sid, "seek")
        got = sam.wait("vote", test=lambda v: v["id"] == short["id"] and v["status"] == "expired", timeout=5)
        self.assertEqual(got[0]["yes"], [3])
        self.assertEqual(self.answer(sid, short, True, ADA)[1]["vote"]["status"], "expired")
        self.assertEqual(self.s.ctl("GET", "together/" + sid)["last_action"]["action"], "start")

    def test_a_switch_everyone_accepts_moves_the_session_to_the_other_title(self):
        olive = self.live(OLIVE)
        sid = self.session(title_id=2, participants=[
            {"user": "sam", "state": "joined", "ready": True},
            {"user": "ada", "state": "joined", "ready": True}])["id"]
        path = "/api/together/%s/request/%s/answer"
        # A no from one of them ends the proposal, whatever the other says.
        _, r = self.j("POST", "/api/together/%s/switch" % sid, {"title_id": 3})
        self.j("POST", path % (sid, r["id"]), {"accept": False}, token=SAM)
        self.j("POST", path % (sid, r["id"]), {"accept": True}, token=ADA)
        self.assertEqual(self.s.ctl("GET", "together/" + sid)["title_id"], 2)

        _, r = self.j("POST", "/api/together/%s/switch" % sid, {"title_id": 3})
        self.assertEqual(r["title"]["id"], 3)
        self.j("POST", path % (sid, r["id"]), {"accept": True}, token=SAM)
        self.assertEqual(self.s.ctl("GET", "together/" + sid)["title_id"], 2, "ada has not answered")
        self.j("POST", path % (sid, r["id"]), {"accept": True}, token=ADA)
        truth = self.s.ctl("GET", "together/" + sid)
        self.assertEqual((truth["title_id"], truth["episode_id"], truth["status"], truth["playing"],
                          truth["position_s"]), (3, None, "lobby", False, 0.0))
        self.assertEqual((truth["last_action"]["action"], truth["last_action"]["user"]["id"]), ("switch", 1))
        self.assertFalse(any(p["ready"] for p in truth["participants"]))
        pushed = olive.wait("together", test=lambda e: e["title_id"] == 3)[0]
        self.assertEqual((pushed["id"], pushed["title"]["id"]), (sid, 3))

    def test_the_hosts_settings_change_only_the_keys_sent(self):
        sid = self.session(status="lobby")["id"]
        sam = self.live(SAM)
        path = "/api/together/%s/settings" % sid
        status, body = self.j("PATCH", path, {"reactions": "muted"}, token=SAM)
        self.assertEqual((status, body["error"]), (403, "host_only"))
        _, before = self.j("PATCH", path, {"control": "vote"})
        _, s = self.j("PATCH", path, {"reactions": "muted", "theme": "velvet"})
        self.assertGreater(s["seq"], before["seq"])
        self.assertEqual(s["settings"]["control"], "vote", "a key not sent stays")
        self.assertEqual(s["settings"]["reactions"], "muted")
        self.assertEqual(s["theme"], "velvet")
        self.assertEqual(sam.wait("together", test=lambda f: f["seq"] == s["seq"])[0]["theme"], "velvet")
        _, s = self.j("PATCH", path, {"theme": None, "soundboard": "off"})
        self.assertNotIn("theme", s)
        self.assertEqual((s["settings"]["soundboard"], s["settings"]["reactions"]), ("off", "muted"))
        self.assertEqual(self.j("PATCH", path, {"soundboard": "maybe"})[0], 400)

    def test_couches_and_each_participants_app_version(self):
        sid = self.session(status="lobby", participants=[
            {"user": "sam", "state": "joined"}, {"user": "ada", "state": "joined"}])["id"]
        sam = self.live(SAM)
        s = self.s.ctl("POST", "together/couch", {"id": sid, "lead_id": 3, "people": [3, 2]})
        self.assertEqual([(c["lead_id"], [u["id"] for u in c["people"]], c.get("name")) for c in s["couches"]],
                         [(3, [3, 2], None)])
        self.assertEqual(sam.wait("together", test=lambda f: f["seq"] == s["seq"])[0]["couches"][0]["lead_id"], 3)
        named = self.s.ctl("POST", "together/couch", {"id": sid, "lead_id": 3, "name": "Den", "people": [3]})
        self.assertEqual([(c["name"], len(c["people"])) for c in named["couches"]], [("Den", 1)])
        self.assertNotIn("couches", self.s.ctl("POST", "together/couch", {"id": sid, "lead_id": 3, "people": []}))
        self.assertEqual(self.s.call("POST", "/__test/together/couch", json.dumps({"id": sid, "lead_id": 99}).encode())[0], 400)

        # Versions from each one's last call, against the two set versions.
        self.s.ctl("POST", "config", {"latest_app": "2.4.0", "needed_app": "2.2.0"})
        for token, app in ((OLIVE, "2.4.1; linux"), (SAM, "2.3.0; windows"), (ADA, "2.1.9; linux")):
            self.assertEqual(self.s.call("GET", "/api/together/current", token=token, headers={"x-ombla-app": app})[0], 200)
        _, view = self.j("GET", "/api/together/current", token=SAM)
        flags = {p["user"]["id"]: (p["older_app"], p["update_needed"]) for p in view["participants"]}
        self.assertEqual(flags, {1: (False, False), 3: (True, False), 2: (True, True)})
        self.s.ctl("POST", "config", {"latest_app": None, "needed_app": None})
        _, view = self.j("GET", "/api/together/current", token=SAM)
        self.assertFalse(any(p["older_app"] or p["update_needed"] for p in view["participants"]))

    def test_requests_are_relayed_with_an_expiry(self):
        sam = self.live(SAM)
        sid = self.session()["id"]
        before = self.now()
        status, r = self.j("POST", "/api/together/%s/request" % sid, {"kind": "rewind", "seconds": 10})
        self.assertEqual(status, 200)
        got = sam.wait("request")[0]
        self.assertEqual((got["id"], got["kind"], got["from"]["id"]), (r["id"], "rewind", 1))
        self.assertGreaterEqual(got["expires_ms"], before + 30000)
        self.j("POST", "/api/together/%s/request/%s/answer" % (sid, r["id"]), {"accept": True}, token=SAM)
        truth = self.s.ctl("GET", "together/" + sid)
        self.assertEqual(truth["last_action"]["action"], "rewind")
        self.assertLess(truth["position_s"], 10.0 + 5)

    def test_reactions_and_big_reactions_reach_the_session(self):
        sam = self.live(SAM)
        sid = self.session()["id"]
        status, _ = self.j("POST", "/api/reactions",
                           {"title_id": 1, "position_s": 12.5, "emoji": "🔥", "session_id": sid})
        self.assertEqual(status, 201)
        got = sam.wait("reaction")[0]
        self.assertEqual((got["emoji"], got["session_id"], got["user"]["id"]), ("🔥", sid, 1))
        status, big = self.j("POST", "/api/together/%s/big_reaction" % sid, {"kind": "hearts"})
        self.assertEqual(status, 200)
        self.assertEqual(sam.wait("big_reaction")[0]["kind"], "hearts")
        # One at a time, and only the three kinds.
        self.assertEqual(self.j("POST", "/api/together/%s/big_reaction" % sid, {"kind": "hearts"})[0], 429)
        self.assertEqual(self.j("POST", "/api/together/%s/big_reaction" % sid, {"kind": "x"})[0], 400)

    def test_intermission_holds_the_film_counts_who_is_back_and_ends_at_its_time(self):
        sam = self.live(SAM)
        sid = self.session()["id"]
        before = self.now()
        status, got = self.j("POST", "/api/together/%s/intermission" % sid, {"minutes": 3}, token=SAM)
        self.assertEqual(status, 200)
        brk = got["intermission"]
        self.assertEqual((got["playing"], got["last_action"]["action"]), (False, "intermission"))
        self.assertEqual((brk["by"]["id"], brk["back"]), (3, []))
        self.assertGreaterEqual(brk["until_ms"], before + 180000)
        self.assertLess(brk["until_ms"], before + 181000)
        # Pressing "I'm back" twice lists me once.
        for _ in range(2):
            got = self.j("POST", "/api/together/%s/intermission/back" % sid)[1]
        self.assertEqual(got["intermission"]["back"], [1])
        held = got["position_s"]
        # Past its end the break is gone from the next snapshot; the film stays where it was.
        self.s.ctl("POST", "clock", {"skew_ms": SKEW_MS + 181000})
        over = sam.wait("together", test=lambda e: e["seq"] > got["seq"] and e["intermission"] is None,
                        timeout=4)[0]
        self.assertEqual((over["playing"], over["position_s"]), (False, held))

    def test_next_moves_the_session_to_the_lobby_of_another_episode(self):
        sam = self.live(SAM)
        s = self.session(title_id=3, episode_id=301)
        status, got = self.j("POST", "/api/together/%s/next" % s["id"],
                             {"episode_id": 302, "from_episode_id": 301})
        self.assertEqual(status, 200)
        self.assertEqual((got["episode_id"], got["status"], got["playing"], got["position_s"]),
                         (302, "lobby", False, 0.0))
        self.assertEqual(got["episode"]["episode_number"], 2)
        self.assertGreater(got["seq"], s["seq"])
        self.assertFalse(any(p["ready"] for p in got["participants"]))
        pushed = sam.wait("together", test=lambda e: e["episode_id"] == 302)[0]
        self.assertEqual(pushed["seq"], got["seq"])

    def test_finale_is_kept_on_the_session_and_relayed_with_its_user(self):
        sam = self.live(SAM)
        sid = self.session()["id"]
        for token, action, by in ((SAM, "credits", 3), (OLIVE, "done", 1)):
            status, got = self.j("POST", "/api/together/%s/finale" % sid, {"action": action}, token=token)
            self.assertEqual((status, got["finale"]), (200, action))
            ev = sam.wait("finale", test=lambda e, a=action: e["action"] == a)[0]
            self.assertEqual((ev["session_id"], ev["user"]["id"]), (sid, by))
        # A late joiner reads it from the session.
        self.assertEqual(self.j("GET", "/api/together/current", token=SAM)[1]["finale"], "done")

    def test_the_year_is_revealed_once_everyone_guessed_and_a_held_answer_fails_after(self):
        olive, sam = self.live(OLIVE), self.live(SAM)
        sid = self.session(participants=[{"user": "sam", "state": "joined", "ready": True},
                                         {"user": "ada", "state": "joined", "ready": True},
                                         {"user": "gus", "state": "invited"}])["id"]
        path = "/api/together/%s/guess_year" % sid
        for bad in (1887, 2100, "1999", True, None):
            self.assertEqual(self.j("POST", path, {"year": bad})[0], 400, bad)
        # An invited person's guess is kept but neither awaited nor shown.
        self.assertEqual(self.j("POST", path, {"year": 2000}, token="tok-gus")[0], 200)
        self.assertEqual(self.j("POST", path, {"year": 2019}), (200, {"year": 2019}))
        self.assertEqual(self.j("POST", path, {"year": 2024}, token=SAM)[0], 200)
        truth = self.s.ctl("GET", "together/" + sid)
        self.assertEqual(truth["year_guesses"], {"4": 2000, "1": 2019, "3": 2024})
        # Ada's guess counts at once, but its answer waits at the gate.
        self.s.ctl("POST", "together/guess_hold", {"user": "ada", "gate": "ada-guess"})
        answer = {}
        held = threading.Thread(target=lambda: answer.update(
            got=self.j("POST", path, {"year": 2020}, token="tok-ada")))
        held.start()
        for events in (olive, sam):
            got = events.wait("year_reveal")[0]
            self.assertEqual((got["session_id"], got["year"], got["title"]["id"]), (sid, 2020, 1))
            self.assertEqual([(g["user"]["id"], g["year"], g["off"]) for g in got["guesses"]],
                             [(1, 2019, 1), (3, 2024, 4), (2, 2020, 0)])
            self.assertEqual((got["winner"]["id"], got["leaders"]), (2, [2]))
        self.assertTrue(held.is_alive())
        self.s.ctl("POST", "gate", {"gate": "ada-guess"})
        held.join(10)
        self.assertEqual(answer["got"][0], 503)
        # A later guess is kept but sends no second reveal; a tie has no winner.
        self.assertEqual(self.j("POST", path, {"year": 2021}, token=SAM)[0], 200)
        self.j("POST", "/api/together/%s/finale" % sid, {"action": "credits"})
        sam.wait("finale")  # events keep their order: a second reveal would be in by now
        self.assertEqual(len(sam.wait("year_reveal")), 1)
        sid2 = self.session()["id"]
        for token in (OLIVE, SAM):
            self.j("POST", "/api/together/%s/guess_year" % sid2, {"year": 2018}, token=token)
        tie = sam.wait("year_reveal", test=lambda e: e["session_id"] == sid2)[0]
        self.assertEqual((tie["winner"], tie["leaders"]), (None, [1, 3]))

    def test_predictions_are_sealed_until_the_reveal_then_judged_by_everyone_else(self):
        olive, sam = self.live(OLIVE), self.live(SAM)
        sid = self.session(participants=[{"user": "sam", "state": "joined"},
                                         {"user": "ada", "state": "joined"}], status="lobby")["id"]
        put = lambda text, token=OLIVE: self.j("PUT", "/api/together/%s/prediction" % sid,
                                               {"text": text}, token=token)
        for bad in ("   ", "x" * 201, "\U0001F436" * 100 + "x", None):
            self.assertEqual(put(bad)[0], 400, bad)
        self.assertEqual(put("\U0001F436" * 100)[0], 200, "200 units: an emoji counts as two")
        _, mine = put("  The dog survives  ")
        self.assertEqual([(p["user"]["id"], p["text"]) for p in mine["items"]], [(1, "The dog survives")])
        put("Ada did it", token="tok-ada")
        _, seen = put("Twist at the end", token=SAM)
        self.assertEqual([(p["user"]["id"], p.get("text")) for p in seen["items"]],
                         [(1, None), (2, None), (3, "Twist at the end")], "the others' texts withheld")
        pushed = olive.wait("predictions", 4)[-1]
        self.assertEqual([p.get("text") for p in pushed["items"]], ["The dog survives", None, None])
        self.assertFalse(pushed["revealed"])
        self.assertNotIn("winner", pushed)
        ids = {p["user"]["id"]: p["id"] for p in pushed["items"]}
        verdict = lambda pid, v, token: self.j(
            "POST", "/api/together/%s/predictions/%s/verdict" % (sid, pid), {"verdict": v}, token=token)
        self.assertEqual(verdict(ids[2], "right", OLIVE)[0], 409, "sealed")

        self.j("POST", "/api/together/%s/start_now" % sid)
        self.assertEqual(put("Changed my mind")[0], 409, "locked with the first play")
        status, opened = self.j("POST", "/api/together/%s/predictions/reveal" % sid, token=SAM)
        self.assertEqual(status, 200)
        self.assertEqual([p["text"] for p in opened["items"]],
                         ["The dog survives", "Ada did it", "Twist at the end"])
        self.assertTrue(all(p["locked"] for p in opened["items"]))
        self.assertEqual(verdict(ids[1], "right", OLIVE)[0], 403, "not one's own")
        self.assertEqual(verdict("p999", "right", OLIVE)[0], 404)
        self.assertEqual(verdict(ids[1], "maybe", SAM)[0], 400)
        for pid, v, token in ((ids[1], "right", SAM), (ids[1], "wrong", "tok-ada"),
                              (ids[2], "right", OLIVE), (ids[2], "right", SAM),
                              (ids[3], "partly", OLIVE)):
            _, got = verdict(pid, v, token)
        self.assertEqual({p["user"]["id"]: p.get("verdict") for p in got["items"]},
                         {1: "partly", 2: "right", 3: None}, "a verdict once all others judged")
        self.assertNotIn("winner", got, "undecided until every prediction has a verdict")
        _, done = verdict(ids[3], "wrong", "tok-ada")
        self.assertEqual((done["winner"]["id"], [u["id"] for u in done["leaders"]]), (2, [2]))
        last = sam.wait("predictions", test=lambda e: "winner" in e)[0]
        self.assertEqual(last["items"][2]["verdict"], "partly")
        self.assertEqual(sorted((v["user"]["id"], v["verdict"]) for v in last["items"][0]["verdicts"]),
                         [(2, "wrong"), (3, "right")])

    def test_predictions_of_a_tie_and_a_held_seal_answering_late(self):
        sid = self.session(status="lobby")["id"]
        path = "/api/together/%s/prediction" % sid
        self.s.ctl("POST", "together/hold", {"user": "sam", "route": "prediction", "gate": "seal"})
        answer = {}
        held = threading.Thread(target=lambda: answer.update(
            got=self.j("PUT", path, {"text": "Sam's"}, token=SAM)))
        held.start()
        end = time.monotonic() + 5
        while len(self.j("GET", "/api/together/%s/predictions" % sid)[1]["items"]) < 1:
            self.assertLess(time.monotonic(), end, "the held seal counts at once")
            time.sleep(0.02)
        self.assertTrue(held.is_alive())
        self.s.ctl("POST", "gate", {"gate": "seal"})
        held.join(10)
        self.assertEqual(answer["got"][0], 200)
        self.assertEqual(answer["got"][1]["items"][0]["text"], "Sam's")
        self.j("PUT", path, {"text": "Olive's"})
        self.j("POST", "/api/together/%s/predictions/reveal" % sid)
        ids = [p["id"] for p in self.j("GET", "/api/together/%s/predictions" % sid)[1]["items"]]
        self.j("POST", "/api/together/%s/predictions/%s/verdict" % (sid, ids[0]), {"verdict": "right"})
        _, tie = self.j("POST", "/api/together/%s/predictions/%s/verdict" % (sid, ids[1]),
                        {"verdict": "right"}, token=SAM)
        self.assertEqual((tie["winner"], [u["id"] for u in tie["leaders"]]), (None, [3, 1]))

    def test_ratings_are_revealed_once_everyone_rated_and_a_held_rate_fails_after(self):
        olive, sam = self.live(OLIVE), self.live(SAM)
        sid = self.session(participants=[{"user": "sam", "state": "joined"},
                                         {"user": "ada", "state": "joined"},
                                         {"user": "gus", "state": "invited"}])["id"]
        path = "/api/together/%s/rate" % sid
        for bad in ({"stars": 0}, {"stars": 5.5}, {"stars": 3.3}, {"stars": True}, {"stars": "4"},
                    {"stars": 4, "note": "x" * 141}):
            self.assertEqual(self.j("POST", path, bad)[0], 400, bad)
        self.assertEqual(self.j("POST", path, {"stars": 4.5, "note": "  loved it "}),
                         (200, {"ok": True, "stars": 4.5}))
        self.assertEqual(self.j("POST", path, {"stars": 2}, token="tok-gus")[0], 200)
        self.assertEqual(self.j("POST", path, {"stars": 3, "note": " "}, token=SAM)[0], 200)
        self.s.ctl("POST", "together/hold", {"user": "ada", "route": "rate", "gate": "ada-rate"})
        answer = {}
        held = threading.Thread(target=lambda: answer.update(
            got=self.j("POST", path, {"stars": 4.5}, token="tok-ada")))
        held.start()
        for events in (olive, sam):
            got = events.wait("rating_reveal")[0]
            self.assertEqual((got["session_id"], got["title_id"], got["leaders"]), (sid, 1, [1, 2]))
            self.assertEqual([(r["user"]["id"], r["stars"], r.get("note")) for r in got["ratings"]],
                             [(1, 4.5, "loved it"), (3, 3.0, None), (2, 4.5, None)])
        self.assertTrue(held.is_alive())
        self.s.ctl("POST", "gate", {"gate": "ada-rate"})
        held.join(10)
        self.assertEqual(answer["got"][0], 503)
        self.assertEqual(self.j("POST", path, {"stars": 1}, token=SAM)[0], 200)
        self.j("POST", "/api/together/%s/finale" % sid, {"action": "credits"})
        sam.wait("finale")  # events keep their order: a second reveal would be in by now
        self.assertEqual(len(sam.wait("rating_reveal")), 1)

    def test_a_leave_is_told_to_the_others_and_an_end_reaches_everyone(self):
        olive = self.live(OLIVE)
        sam = self.live(SAM)
        sid = self.session()["id"]
        self.assertEqual(self.j("POST", "/api/together/%s/leave" % sid, token=SAM)[0], 200)
        left = olive.wait("together", test=lambda e: any(
            p["user"]["id"] == 3 and p["state"] == "left" for p in e["participants"]))[0]
        self.assertEqual(left["status"], "playing")
        self.assertEqual(self.j("POST", "/api/together/%s/join" % sid, token=SAM)[0], 200)
        self.s.ctl("POST", "together/end", {"id": sid})
        for e in (olive, sam):
            e.wait("together", test=lambda v: v["status"] == "ended")
        self.assertEqual(self.j("GET", "/api/together/current", token=SAM)[1], {})

    def test_heartbeat_keeps_a_participant_and_answers(self):
        sid = self.session()["id"]
        self.assertEqual(self.j("POST", "/api/together/%s/heartbeat" % sid, token=SAM)[0], 200)
        self.assertEqual(self.j("POST", "/api/together/%s/leave" % sid, token=SAM)[0], 200)
        self.assertEqual(self.j("POST", "/api/together/%s/heartbeat" % sid, token=SAM)[0], 409)
        self.assertEqual(self.j("POST", "/api/together/nope/heartbeat")[0], 404)
        # A scripted answer through the rules, as a server without the endpoint gives.
        self.s.ctl("POST", "next", {"path": "/api/together/%s/heartbeat" % sid, "status": 404,
                                    "body": {"code": "not_found", "message": "no such endpoint"}})
        status, body = self.j("POST", "/api/together/%s/heartbeat" % sid)
        self.assertEqual((status, body["message"]), (404, "no such endpoint"))

    def test_silent_participant_is_dropped_and_taken_back(self):
        sam = self.live(SAM)
        sid = self.session(participants=[{"user": "sam", "state": "joined", "silent_s": 14.0}])["id"]
        dropped = sam.wait("together", test=lambda e: any(
            p["user"]["id"] == 3 and p["dropped"] for p in e["participants"]), timeout=4)[0]
        me = next(p for p in dropped["participants"] if p["user"]["id"] == 3)
        self.assertEqual(me["state"], "left")
        status, back = self.j("POST", "/api/together/%s/heartbeat" % sid, token=SAM)
        me = next(p for p in back["participants"] if p["user"]["id"] == 3)
        self.assertEqual((status, me["state"], me["dropped"]), (200, "joined", False))

    def test_streamers_are_waited_for_started_without_and_taken_back(self):
        sid = self.session(status="lobby", participants=[{"user": "sam", "state": "joined"}])["id"]
        self.j("POST", "/api/together/%s/ready" % sid, {"ready": True, "has_file": True})
        before = self.now()
        report = {"ready": True, "has_file": False,
                  "stream": {"ready": False, "can_start_in_s": 150, "lead_s": 4}}
        _, s = self.j("POST", "/api/together/%s/ready" % sid, report, token=SAM)
        self.assertEqual(s["status"], "lobby", "the start waits for the streamer")
        sam = next(p for p in s["participants"] if p["user"]["id"] == 3)
        self.assertEqual((sam["source"], sam["can_start_in_s"], sam["rejoining"]), ("stream", 150, False))
        olive = next(p for p in s["participants"] if p["user"]["id"] == 1)
        self.assertEqual(olive["source"], "file")
        [wait] = s["waiting_for"]
        self.assertEqual(wait["user_id"], 3)
        self.assertGreaterEqual(wait["deadline_ms"] - before, 60000)
        self.assertEqual(wait["deadline_ms"] - wait["since_ms"], 60000)
        self.assertEqual(self.s.ctl("GET", "together/" + sid)["ready_log"][-1]["body"], report)

        self.assertEqual(self.j("POST", "/api/together/%s/start_now" % sid, token=SAM)[0], 403)
        self.s.ctl("POST", "next", {"path": "/api/together/%s/start_now" % sid, "status": 500})
        self.assertEqual(self.j("POST", "/api/together/%s/start_now" % sid)[0], 500)
        _, s = self.j("POST", "/api/together/%s/start_now" % sid)
        self.assertEqual(s["status"], "playing")
        self.assertNotIn("waiting_for", s)
        self.assertTrue(next(p for p in s["participants"] if p["user"]["id"] == 3)["rejoining"])

        report["stream"].update(ready=True, can_start_in_s=0)
        _, s = self.j("POST", "/api/together/%s/ready" % sid, report, token=SAM)
        self.assertFalse(next(p for p in s["participants"] if p["user"]["id"] == 3)["rejoining"])

        _, s = self.j("POST", "/api/together/%s/control" % sid, {"action": "stall", "position_s": 5},
                      token=SAM)
        [wait] = s["waiting_for"]
        self.assertEqual((wait["user_id"], wait["deadline_ms"] - wait["since_ms"]), (3, 30000))
        _, s = self.j("POST", "/api/together/%s/control" % sid, {"action": "buffered"}, token=SAM)
        self.assertNotIn("waiting_for", s)
        self.assertEqual(s["status"], "playing")

    def test_a_stall_past_its_deadline_goes_on_without_the_streamer(self):
        sid = self.session(participants=[{"user": "sam", "state": "joined", "ready": True}])["id"]
        self.j("POST", "/api/together/%s/ready" % sid,
               {"ready": True, "has_file": False, "stream": {"ready": True, "can_start_in_s": 0}},
               token=SAM)
        self.j("POST", "/api/together/%s/control" % sid, {"action": "stall", "position_s": 12},
               token=SAM)
        self.s.ctl("POST", "clock", {"skew_ms": SKEW_MS + 31000})
        end = time.monotonic() + 5
        while True:
            s = self.s.ctl("GET", "together/" + sid)
            if s["status"] == "playing":
                break
            self.assertLess(time.monotonic(), end, "the sweep resumes the film")
            time.sleep(0.1)
        self.assertNotIn("waiting_for", s)
        self.assertTrue(next(p for p in s["participants"] if p["user"]["id"] == 3)["rejoining"])

    def test_a_sign_ins_file_answers_share_its_link(self):
        self.s.ctl("POST", "streaming", {"file_rates": {SAM: 200000}})
        results = []

        def fetch(token):
            c = self.s.conn(timeout=10)
            c.request("GET", "/files/11", headers={"authorization": "Bearer " + token,
                                                   "range": "bytes=0-99999"})
            results.append(len(c.getresponse().read()))
            c.close()

        start = time.monotonic()
        fetch(OLIVE)
        self.assertLess(time.monotonic() - start, 0.4, "another sign-in is not shaped")
        start = time.monotonic()
        threads = [threading.Thread(target=fetch, args=(SAM,)) for _ in range(2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(results, [100000] * 3)
        self.assertGreater(time.monotonic() - start, 0.85, "two answers share one 200 kB/s link")

    def test_a_clients_own_clock_timing(self):
        """/api/time delayed per token (or per user) while others keep the server-wide timing."""

        def read(token):
            t0 = time.time() * 1000
            now = self.s.json("GET", "/api/time", token=token)[1]["now_ms"] - SKEW_MS
            return t0, now, time.time() * 1000

        self.s.ctl("POST", "clock", {"skew_ms": SKEW_MS, "delay_ms": 200})
        # Read at the start of sam's own 300 ms: the answer still takes them.
        got = self.s.ctl("POST", "clock", {"token": SAM, "delay_ms": 300, "read_at": 0, "seed": 1})
        self.assertEqual(got["clients"], [{"by": "token", "client": SAM, "delay_ms": 300.0,
                                           "read_at": 0.0, "seed": 1}])
        t0, now, t1 = read(SAM)
        self.assertLessEqual(now, t1 - 300 + 5)
        self.assertGreaterEqual(t1 - t0, 300)
        # Olive keeps the server's 200 ms, read at their end.
        t0, now, t1 = read(OLIVE)
        self.assertGreaterEqual(now, t0 + 200 - 5)
        # By user: every token of ada; a jitter of its own stays within its range.
        self.s.ctl("POST", "clock", {"username": "ada", "delay_ms": 400, "jitter_ms": 100, "seed": 2})
        t0, now, t1 = read(ADA)
        self.assertGreaterEqual(now, t0 + 300 - 5)
        # An empty setting takes sam's own timing away.
        self.assertEqual(len(self.s.ctl("POST", "clock", {"token": SAM})["clients"]), 1)
        t0, now, t1 = read(SAM)
        self.assertGreaterEqual(now, t0 + 200 - 5)
        self.s.ctl("POST", "reset")
        self.assertEqual(self.s.ctl("POST", "clock", {"token": SAM})["clients"], [])

    def test_shaped_events_are_late_and_may_overtake(self):
        sam = self.live(SAM)
        self.s.ctl("POST", "live/shape", {"username": "sam", "delay_ms": 300, "jitter_ms": 250,
                                          "reorder": True, "seed": 4})
        sent = time.monotonic()
        for i in range(12):
            self.s.ctl("POST", "live", {"username": "sam", "event": "n", "data": {"i": i}})
        first = sam.wait("n", 1)
        self.assertGreater(time.monotonic() - sent, 0.04)
        got = [e["i"] for e in sam.wait("n", 12)]
        self.assertEqual(sorted(got), list(range(12)))
        self.assertNotEqual(got, list(range(12)))
        self.assertTrue(first)
        self.s.ctl("POST", "live/shape", {"username": "sam", "drop": 1.0})
        self.s.ctl("POST", "live", {"username": "sam", "event": "gone", "data": {}})
        self.s.ctl("POST", "live/shape", {"username": "sam"})
        self.s.ctl("POST", "live", {"username": "sam", "event": "after", "data": {}})
        sam.wait("after")
        self.assertNotIn(b"event: gone", sam.buf)


if __name__ == "__main__":
    unittest.main()
