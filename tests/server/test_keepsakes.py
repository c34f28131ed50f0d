"""Self-test of the keepsake pages: the odd fixture entries served as stored, failures, and the year
of nights the demo world makes from its users and titles.

Run from this folder: python3 -m unittest test_keepsakes -v
"""

import datetime
import os
import unittest

from peer import PeerCase
from srv.api_keepsakes import demo_nights
from srv.world import World

OLIVE = "tok-olive"


class KeepsakeFixturesTest(PeerCase):
    def test_pages_by_year_with_the_odd_entries(self):
        self.s.ctl("POST", "keepsakes", {"fixture": "mixed", "demo": False})
        st, page = self.s.json("GET", "/api/keepsakes?year=2025", token=OLIVE)
        self.assertEqual(st, 200)
        self.assertEqual(page["years"], [2025, "2024", 2025, 1899, "x"])
        ids = [e.get("id") for e in page["items"]]
        self.assertEqual(ids, ["1", 42, "42", "no-title", "bad-start", None, "eve", "day"])
        self.assertNotIn("year", page["items"][4])
        self.assertEqual([e["id"] for e in self.s.json("GET", "/api/keepsakes?year=2024",
                                                        token=OLIVE)[1]["items"]], ["old"])
        self.assertEqual(self.s.requests("/api/keepsakes")[-1]["query"], "year=2024")

        self.s.ctl("POST", "keepsakes", {"items": [{"id": 1, "started_at": "2023-01-01T00:00:00Z"}]})
        self.assertEqual(self.s.json("GET", "/api/keepsakes?year=2023", token=OLIVE)[1]["years"], [2023])
        self.s.ctl("POST", "keepsakes", {"fail": 500})
        self.assertEqual(self.s.json("GET", "/api/keepsakes?year=2023", token=OLIVE)[0], 500)
        self.s.ctl("POST", "keepsakes", {"fail": None})
        self.assertEqual(self.s.json("POST", "/__test/keepsakes", {"fixture": "nope"})[0], 400)


class DemoKeepsakesTest(unittest.TestCase):
    def test_a_year_of_nights_from_the_library(self):
        here = os.path.dirname(os.path.abspath(__file__))
        world = World(os.path.join(here, "fixtures", "default.json"))
        today = datetime.date(2027, 3, 10)
        nights = demo_nights(world, 2026, today)
        self.assertEqual(nights, demo_nights(world, 2026, today))
        self.assertEqual(sorted({n["started_at"][5:7] for n in nights}),
                         ["%02d" % m for m in range(1, 13)])
        users = set(world.users)
        for n in nights:
            self.assertIn(n["title"]["id"], world.titles)
            self.assertTrue(n["people"])
            self.assertLessEqual({p["id"] for p in n["people"]}, users)
        for n in demo_nights(world, 2027, today):
            self.assertLessEqual(n["started_at"][:10], "2027-03-10")


if __name__ == "__main__":
    unittest.main()
