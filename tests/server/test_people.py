"""Self-test of the people family: the seeded world, the social routes and who hears of a change.

Run from this folder: python3 -m unittest test_people -v
"""

import time
import unittest

from peer import PeerCase

OLIVE, ADA, SAM, GUS = "tok-olive", "tok-ada", "tok-sam", "tok-gus"


class PeopleRoutesTest(PeerCase):
    def j(self, method, path, body=None, token=OLIVE):
        return self.s.json(method, path, body, token)

    def test_seeded_world(self):
        status, conns = self.j("GET", "/api/connections")
        self.assertEqual(status, 200)
        by_id = {c["user"]["id"]: c for c in conns["items"]}
        self.assertEqual(sorted(by_id), [2, 3])
        self.assertTrue(by_id[3]["partner"])
        self.assertFalse(by_id[2]["partner"])
        _, circles = self.j("GET", "/api/circles")
        self.assertTrue(circles["items"][0]["is_default"])
        couch = next(c for c in circles["items"] if c["id"] == 12)
        self.assertEqual(couch["me"]["role"], "manager")
        _, people = self.j("GET", "/api/people?circle=12")
        self.assertEqual([p["user"]["id"] for p in people["items"]], [3])

    def test_per_user_capabilities_and_privacy(self):
        self.s.ctl("POST", "user", {"username": "sam", "capabilities": ["social.v1"]})
        _, me = self.j("GET", "/api/auth/me", token=SAM)
        self.assertEqual(me["capabilities"], ["social.v1"])
        _, me = self.j("GET", "/api/auth/me")
        self.assertEqual(me["capabilities"], ["privacy.v2", "stream.v1"])
        status, p = self.j("PUT", "/api/auth/me/privacy", {"place": "nobody"}, token=SAM)
        self.assertEqual((status, p["place"]), (200, "nobody"))
        _, people = self.j("GET", "/api/people")
        sam = next(p for p in people["items"] if p["user"]["id"] == 3)
        self.assertFalse(sam["place_shared"])
        self.assertNotIn("timezone", sam)

    def test_place_table(self):
        status, body = self.j("PUT", "/api/auth/me/place", {"city": " zagreb "})
        self.assertEqual((status, body), (200, {"city": "Zagreb", "timezone": "Europe/Zagreb"}))
        status, body = self.j("PUT", "/api/auth/me/place", {"city": "Atlantis"})
        self.assertEqual(status, 404)
        self.assertIn("Atlantis", body["message"])
        _, people = self.j("GET", "/api/people", token=SAM)
        olive = next(p for p in people["items"] if p["user"]["id"] == 1)
        self.assertEqual(olive["city"], "Zagreb")
        self.assertIn("temp_c", olive["weather"])

    def test_requests_and_answers(self):
        cases = [  # (method, path, body, token, status)
            ("POST", "/api/connections/requests", {"username": "gus"}, OLIVE, 200),
            ("POST", "/api/connections/requests", {"username": "gus"}, OLIVE, 409),
            ("POST", "/api/connections/requests", {"username": "ada"}, OLIVE, 409),
            ("POST", "/api/connections/requests", {"username": "nobody"}, OLIVE, 404),
            ("POST", "/api/connections/introduce", {"a": 2, "b": 4}, OLIVE, 403),
            ("PUT", "/api/connections/2/label", {"kind": "friend", "word": None}, OLIVE, 200),
            ("PUT", "/api/connections/4/label", {"kind": "friend"}, OLIVE, 404),
            ("PUT", "/api/connections/3/partner", None, OLIVE, 409),
            ("POST", "/api/circles/12/members", {"user_ids": [2]}, SAM, 403),
            ("PATCH", "/api/circles/12", {"name": "  "}, OLIVE, 400),
            ("POST", "/api/circles", {"name": "Book club", "member_ids": [2]}, OLIVE, 201),
        ]
        for method, path, body, token, status in cases:
            with self.subTest(method=method, path=path, token=token):
                got, _ = self.j(method, path, body, token)
                self.assertEqual(got, status)
        _, reqs = self.j("GET", "/api/connections/requests", token=GUS)
        rid = reqs["incoming"][0]["id"]
        self.assertEqual(self.j("POST", "/api/connections/requests/%d/accept" % rid, token=GUS)[0], 200)
        _, conns = self.j("GET", "/api/connections", token=GUS)
        self.assertEqual([c["user"]["id"] for c in conns["items"]], [1])

    def test_invite_policy(self):
        _, inv = self.j("GET", "/api/invites")
        self.assertEqual((inv["items"], inv["policy"]), ([], "open"))
        self.s.ctl("POST", "user", {"username": "olive", "invite_policy": "off"})
        self.assertEqual(self.j("POST", "/api/invites", {})[0], 403)
        self.s.ctl("POST", "user", {"username": "olive", "invite_policy": None})
        status, made = self.j("POST", "/api/invites", {"display_name": "Nell"})
        self.assertEqual(status, 201)
        self.assertEqual(made["status"], "pending")
        self.assertTrue(made["expires_at"].endswith("Z"))

    def _events_of(self, token):
        c = self.s.conn(timeout=3)
        c.request("GET", "/api/live", headers={"authorization": "Bearer " + token})
        return c, c.getresponse()

    def test_changes_reach_the_right_streams(self):
        c, r = self._events_of(SAM)
        end = time.monotonic() + 3
        while not any(s["token"] == SAM for s in self.s.ctl("GET", "live")["streams"]):
            self.assertLess(time.monotonic(), end)
            time.sleep(0.02)
        self.j("DELETE", "/api/connections/3")
        self.j("POST", "/api/admin/connections", {"a": 1, "b": 3, "mode": "connect", "override": True})
        buf = b""
        end = time.monotonic() + 3
        while buf.count(b"event: connection\n") < 2:
            self.assertLess(time.monotonic(), end, buf)
            buf += r.read1(65536)
        self.assertIn(b'"state":"removed"', buf)
        self.assertIn(b'"by_admin":true', buf)
        r.close()
        c.close()


class PeopleWorldTest(PeerCase):
    """Introductions, invites under each policy and the demo's people world."""

    def j(self, method, path, body=None, token=OLIVE):
        return self.s.json(method, path, body, token)

    def incoming(self, token):
        return self.j("GET", "/api/connections/requests", token=token)[1]["incoming"]

    def test_introduction_needs_both_yeses(self):
        # Sam and Gus meet through Olive: each is asked, and the first yes shows on the other side.
        self.assertEqual(self.j("POST", "/api/connections/requests", {"username": "gus"})[0], 200)
        rid = self.incoming(GUS)[0]["id"]
        self.j("POST", "/api/connections/requests/%d/accept" % rid, token=GUS)
        self.assertEqual(self.j("POST", "/api/connections/introduce", {"a": 3, "b": 4})[0], 204)
        to_sam, to_gus = self.incoming(SAM), self.incoming(GUS)
        self.assertEqual([(r["user"]["id"], r["introduced_by"]["id"]) for r in to_sam + to_gus],
                         [(4, 1), (3, 1)])
        self.assertEqual(self.j("GET", "/api/connections/requests", token=SAM)[1]["outgoing"], [])
        self.j("POST", "/api/connections/requests/%d/accept" % to_sam[0]["id"], token=SAM)
        gus_sees = self.incoming(GUS)
        self.assertTrue(gus_sees[0]["accepted"])
        sent = self.j("GET", "/api/connections/requests", token=SAM)[1]["outgoing"]
        self.assertEqual([r["user"]["id"] for r in sent], [4])
        _, conns = self.j("GET", "/api/connections", token=SAM)
        self.assertNotIn(4, [c["user"]["id"] for c in conns["items"]])
        self.j("POST", "/api/connections/requests/%d/accept" % gus_sees[0]["id"], token=GUS)
        _, conns = self.j("GET", "/api/connections", token=SAM)
        self.assertIn(4, [c["user"]["id"] for c in conns["items"]])
        self.assertEqual(self.incoming(SAM) + self.incoming(GUS), [])

    def test_invites_follow_the_policy(self):
        cases = [  # (policy, status, awaiting)
            ("open", 201, False),
            ("ask", 201, True),
            ("off", 403, None),
        ]
        for policy, status, awaiting in cases:
            with self.subTest(policy=policy):
                self.s.ctl("POST", "user", {"username": "sam", "invite_policy": policy})
                got, inv = self.j("POST", "/api/invites", {"display_name": "Nina"}, token=SAM)
                self.assertEqual(got, status)
                if awaiting is not None:
                    self.assertEqual((inv["awaiting_approval"], inv["status"]), (awaiting, "pending"))
        _, mine = self.j("GET", "/api/invites", token=SAM)
        waiting = next(i for i in mine["items"] if i["awaiting_approval"])
        path = "/api/admin/invites/%d/approve" % waiting["id"]
        self.assertEqual(self.j("POST", path, {"connect_me": False}, token=SAM)[0], 403)
        self.assertEqual(self.j("POST", path, {"connect_me": False}, token=ADA)[0], 200)
        _, mine = self.j("GET", "/api/invites", token=SAM)
        self.assertFalse(any(i["awaiting_approval"] for i in mine["items"]))

    def test_demo_people(self):
        self.s.ctl("POST", "social", {"seed": "demo"})
        _, conns = self.j("GET", "/api/connections")
        by_id = {c["user"]["id"]: c for c in conns["items"]}
        self.assertEqual(sorted(by_id), [2, 3, 5])
        self.assertEqual(by_id[2]["label"], {"kind": "friend", "word": "bestie"})
        self.assertFalse(by_id[5]["following"])
        _, reqs = self.j("GET", "/api/connections/requests")
        self.assertEqual([(r["user"]["id"], r["kind"], r.get("accepted", False)) for r in reqs["incoming"]],
                         [(2, "partner", False), (6, "connect", True)])
        self.assertEqual([r["user"]["id"] for r in reqs["outgoing"]], [7])
        _, blocks = self.j("GET", "/api/blocks")
        self.assertEqual([b["user"]["id"] for b in blocks["items"]], [8])
        _, invites = self.j("GET", "/api/invites")
        self.assertEqual([i["display_name"] for i in invites["items"]], ["Nina"])
        _, circles = self.j("GET", "/api/circles")
        book = next(c for c in circles["items"] if c["id"] == 14)
        self.assertTrue(book["me"]["invited"])
        self.assertEqual(self.j("GET", "/api/connections", token="tok-juno")[0], 200)


class FeedTest(PeerCase):
    def test_feed_of_the_people_around_the_caller_and_the_feed_event(self):
        status, body = self.s.json("GET", "/api/feed", None, OLIVE)
        self.assertEqual(status, 200)
        kinds = [(i["kind"], i["user"]["id"], "title" in i) for i in body["items"]]
        self.assertEqual(kinds, [("rated", 2, True), ("finished", 3, True), ("cheered", 2, True),
                                 ("rated", 3, False), ("listed", 2, True), ("date", 3, True)])
        self.assertEqual(body["items"][1]["episode"]["id"], 302)
        self.assertEqual(body["items"][0]["extra"], {"stars": 4.5})
        ada = [i["user"]["id"] for i in self.s.json("GET", "/api/feed", None, ADA)[1]["items"]]
        self.assertNotIn(2, ada, "no one sees their own doings")

        from test_together import Events
        events = Events(self.s, OLIVE)
        try:
            events.wait("hello")
            self.s.ctl("POST", "feed", {"username": "olive",
                                        "item": {"user_id": 3, "kind": "listed", "title_id": 1}})
            events.wait("feed")
        finally:
            events.close()
        first = self.s.json("GET", "/api/feed", None, OLIVE)[1]["items"][0]
        self.assertEqual((first["kind"], first["title"]["id"]), ("listed", 1))


if __name__ == "__main__":
    unittest.main()


class PlaceRoutesTest(PeerCase):
    """The time-zone route with its controls, and the catch-up items of a group."""

    def j(self, method, path, body=None, token=OLIVE):
        return self.s.json(method, path, body, token)

    def test_timezone_route(self):
        cases = [  # (control, body sent, status, answer, stored (zone, source))
            ({}, {"timezone": "Asia/Kolkata", "source": "manual"}, 200,
             {"timezone": "Asia/Kolkata", "timezone_source": "manual"}, ("Asia/Kolkata", "manual")),
            ({}, {"timezone": "Europe/Oslo", "source": "manual", "follow_device": True}, 200,
             {"timezone": "Europe/Oslo", "timezone_source": "auto"}, ("Europe/Oslo", "auto")),
            ({"answer": "Europe/Paris"}, {"timezone": "Europe/Oslo", "source": "auto"}, 200,
             {"timezone": "Europe/Paris", "timezone_source": "auto"}, ("Europe/Paris", "auto")),
            ({"omit": ["timezone_source"]}, {"timezone": "Asia/Tokyo", "source": "auto"}, 200,
             {"timezone": "Asia/Tokyo"}, ("Asia/Tokyo", "auto")),
            ({"off": True}, {"timezone": "Asia/Tokyo", "source": "auto"}, 404, None, ("Europe/Zagreb", None)),
            ({}, {"timezone": "", "source": "auto"}, 400, None, ("Europe/Zagreb", None)),
        ]
        for ctl, body, status, answer, stored in cases:
            self.s.ctl("POST", "reset")
            self.s.ctl("POST", "timezone", ctl)
            got, data = self.j("PUT", "/api/auth/me/timezone", body)
            self.assertEqual(got, status, (ctl, body, data))
            if answer is not None:
                self.assertEqual(data, answer)
            _, me = self.j("GET", "/api/auth/me")
            self.assertEqual((me["user"]["timezone"], me["user"].get("timezone_source")), stored, ctl)
        # An empty control gives the plain route back.
        self.s.ctl("POST", "timezone", {"off": True})
        self.s.ctl("POST", "timezone", {})
        self.assertEqual(self.j("PUT", "/api/auth/me/timezone", {"timezone": "UTC"})[0], 200)

    def test_catchup_by_group(self):
        items = [{"title_id": 3, "people": [{"user_id": 1, "last_episode_id": 301}, {"user_id": 3}],
                  "behind": 3, "gap": 1, "together_next_episode_id": 302},
                 {"title_id": 3, "people": [{"user_id": 1}, {"user_id": 2, "last_episode_id": 302}],
                  "gap": 2},
                 {"title_id": 999, "people": [{"user_id": 1}], "gap": 1}]
        self.s.ctl("POST", "catchup", {"items": items})
        _, body = self.j("GET", "/api/catchup")
        self.assertEqual(len(body["items"]), 2, "the unknown title is left out")
        first = body["items"][0]
        self.assertEqual(first["title"]["id"], 3)
        self.assertEqual([p["user"]["id"] for p in first["people"]], [1, 3])
        self.assertEqual(first["people"][0]["last"]["episode_number"], 1)
        self.assertNotIn("last", first["people"][1])
        self.assertEqual((first["behind"], first["gap"], first["together_next"]["id"]), (3, 1, 302))
        self.assertNotIn("behind", body["items"][1])
        self.assertNotIn("together_next", body["items"][1])
        _, body = self.j("GET", "/api/catchup?with=3")
        self.assertEqual([len(i["people"]) for i in body["items"]], [2])
        self.assertEqual(body["group_query"], {"with": "3"})
        _, body = self.j("GET", "/api/catchup", token=ADA)
        self.assertEqual([i["people"][1]["user"]["id"] for i in body["items"]], [2])
        self.assertEqual(self.j("GET", "/api/catchup?circle=404")[0], 404)
        self.s.ctl("POST", "reset")
        self.assertEqual(self.j("GET", "/api/catchup")[1]["items"], [])



class DemoPlacesTest(unittest.TestCase):
    """The demo world's places, clocks and catch-up item, put into a small world file (the full demo
    library needs ffmpeg and minutes) and served."""

    def test_every_demo_user_shares_a_place(self):
        import json
        import os
        import shutil
        import tempfile

        from peer import Peer
        from srv import demo

        folder = tempfile.mkdtemp(prefix="ombla-places-")
        self.addCleanup(shutil.rmtree, folder, True)
        with open(os.path.join(os.path.dirname(__file__), "fixtures", "default.json")) as f:
            data = json.load(f)
        data["titles"].append({"id": 5, "kind": "show", "name": "Signal Lane", "seasons": [
            {"id": 51, "season_number": 1, "episodes": [{"id": 500 + i, "episode_number": i} for i in (1, 2, 3)]}]})
        data["users"] = [u for u in data["users"] if u["id"] in (1, 2, 3)]
        world = os.path.join(folder, "world.json")
        with open(world, "w") as f:
            json.dump(data, f)
        demo._with_social(world)
        self.assertTrue(demo._with_places(world))
        self.assertFalse(demo._with_places(world), "a second run changes nothing")
        s = Peer("--fixture", world)
        self.addCleanup(s.stop)
        _, people = s.json("GET", "/api/people", None, "tok-olive")
        by_id = {p["user"]["id"]: p for p in people["items"]}
        self.assertEqual({k: (v["city"], v["timezone"]) for k, v in by_id.items()},
                         {2: ("London", "Europe/London"), 3: ("New York", "America/New_York"),
                          5: ("Kolkata", "Asia/Kolkata")})
        self.assertTrue(all("weather" in p and "downloads" in p for p in people["items"]))
        _, widgets = s.json("GET", "/api/auth/me/widgets", None, "tok-olive")
        self.assertEqual(widgets["clock"]["user_ids"], [2, 3, 5])
        _, remy = s.json("GET", "/api/people", None, "tok-ada")
        self.assertIn(("Lord Howe", "Australia/Lord_Howe"),
                      [(p.get("city"), p.get("timezone")) for p in remy["items"]])
        _, catchup = s.json("GET", "/api/catchup", None, "tok-olive")
        item = catchup["items"][0]
        self.assertEqual((item["title"]["id"], item["behind"], item["gap"], item["together_next"]["id"]),
                         (5, 1, 2, 502))
