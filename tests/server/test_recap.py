"""Self-test of the yearly recaps: the named fixtures, the scopes' overlays and failures, and the
recaps the demo world computes from its library.

Run from this folder: python3 -m unittest test_recap -v
"""

import datetime
import os
import unittest

from peer import PeerCase
from srv.api_recap import demo_recap
from srv.world import World

OLIVE, SAM = "tok-olive", "tok-sam"


class RecapFixturesTest(PeerCase):
    def test_named_fixtures_by_year_and_scope(self):
        years = {"2028": "full", "2027": "whole_server", "2030": "empty", "2031": "failing", "2029": "solo"}
        self.assertEqual(self.s.ctl("POST", "recaps", {"years": years})["years"],
                         [2031, 2030, 2029, 2028, 2027])
        self.assertEqual(self.s.json("GET", "/api/recap/years", token=SAM)[1]["years"],
                         [2031, 2030, 2029, 2028, 2027])

        st, full = self.s.json("GET", "/api/recap?year=2028", token=OLIVE)
        self.assertEqual(st, 200)
        self.assertEqual([p["user"]["id"] for p in full["people"]], [1, 2, 3])
        for key in ("together", "most_reacted", "months", "shared_favorites", "downloads"):
            self.assertIn(key, full)
        self.assertEqual(full["group"]["kind"], "default")

        # Alone: the caller only, marked solo.
        st, solo = self.s.json("GET", "/api/recap?year=2029&scope=me", token=OLIVE)
        self.assertEqual([p["user"]["id"] for p in solo["people"]], [1])
        self.assertEqual(solo["group"], {"kind": "me", "people": [solo["people"][0]["user"]], "solo": True})

        # The whole server's answer drops what its overlay takes away; other scopes keep it.
        st, server = self.s.json("GET", "/api/recap?year=2027&scope=server", token=OLIVE)
        self.assertEqual(st, 200)
        self.assertNotIn("most_reacted", server)
        self.assertEqual(server["shared_favorites"], [])
        self.assertEqual(server["downloads"]["count"], 0)
        self.assertIn("most_reacted", self.s.json("GET", "/api/recap?year=2027", token=OLIVE)[1])

        st, empty = self.s.json("GET", "/api/recap?year=2030&with=2", token=OLIVE)
        self.assertEqual((st, empty["people"], empty["group"]["kind"]), (200, [], "with"))
        self.assertEqual(self.s.json("GET", "/api/recap?year=2031", token=OLIVE)[0], 503)
        self.assertEqual(self.s.json("GET", "/api/recap?year=2026", token=OLIVE)[0], 404)
        st, bad = self.s.json("POST", "/__test/recaps", {"years": {"2028": "nope"}})
        self.assertEqual((st, bad["error"]), (400, "bad_request"))
        # The query reaches the record as sent.
        self.assertEqual(self.s.requests("/api/recap")[-1]["query"], "year=2026")


class DemoRecapTest(unittest.TestCase):
    def setUp(self):
        here = os.path.dirname(os.path.abspath(__file__))
        self.world = World(os.path.join(here, "fixtures", "default.json"))

    def test_computed_from_the_library_and_stable(self):
        today = datetime.date(2027, 3, 10)
        a = demo_recap(self.world, 2027, today)
        self.assertEqual(a, demo_recap(self.world, 2027, today))
        self.assertEqual([p["user_id"] for p in a["people"]], [1, 2, 3])
        # This year runs only up to today: no month, day or first night after it.
        self.assertEqual([m["month"] for m in a["months"]], [1, 2, 3])
        for p in a["people"]:
            self.assertLessEqual(p["longest_day"]["date"][:10], "2027-03-10")
        self.assertLessEqual(a["together"]["first"]["date"][:10], "2027-03-10")
        library = set(self.world.titles)
        for t in a["together"]["titles"] + a["shared_favorites"]:
            self.assertIn(t["id"], library)
        self.assertEqual(a["most_reacted"]["title"]["kind"], "show")
        last = demo_recap(self.world, 2026, today)
        self.assertEqual(len(last["months"]), 12)
        self.assertNotEqual(last["months"], a["months"])

    def test_years_follow_the_server_clock(self):
        s_today = datetime.datetime.now(datetime.timezone.utc).date()
        from peer import Peer
        peer = Peer()
        try:
            self.assertEqual(peer.ctl("POST", "recaps", {"recaps": [], "demo": True})["demo"], True)
            years = peer.json("GET", "/api/recap/years", token=OLIVE)[1]["years"]
            self.assertEqual(years, [s_today.year, s_today.year - 1])
            st, body = peer.json("GET", "/api/recap?year=%d&scope=me" % s_today.year, token=OLIVE)
            self.assertEqual(st, 200)
            self.assertEqual(body["together"], {})
            self.assertNotIn("most_reacted", body)
        finally:
            peer.stop()


if __name__ == "__main__":
    unittest.main()
