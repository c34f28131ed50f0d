"""Self-test of tonight's suggestions, the people search and the strangers check.

Run from this folder: python3 -m unittest test_tonight -v
"""

import datetime
import time
import unittest
from urllib.parse import urlencode
from zoneinfo import ZoneInfo

from peer import PeerCase
from srv.api_tonight import minutes_to_bedtime

OLIVE, ADA, SAM = "tok-olive", "tok-ada", "tok-sam"


def wall_in(minutes, zone):
    """The wall time ("HH:MM") that many minutes from now in the zone."""
    at = datetime.datetime.fromtimestamp(time.time() + minutes * 60, ZoneInfo(zone))
    return at.strftime("%H:%M")


class BedtimeClockTest(unittest.TestCase):
    def test_minutes_taken_within_twelve_hours(self):
        # 2024-06-01 21:00 UTC as the server's now.
        now = datetime.datetime(2024, 6, 1, 21, 0, tzinfo=ZoneInfo("UTC")).timestamp()
        cases = [  # (bedtime, zone, minutes left)
            ("23:00", "UTC", 120),
            ("20:30", "UTC", -30),
            ("00:30", "UTC", 210),
            ("23:00", "Europe/Zagreb", 0),     # 23:00 there is 21:00 here
            ("09:00", "UTC", 720),
            ("nonsense", "UTC", None),
            ("23:00", "Nowhere/City", None),
        ]
        for bedtime, zone, want in cases:
            with self.subTest(bedtime=bedtime, zone=zone):
                self.assertEqual(minutes_to_bedtime(bedtime, zone, now), want)


class TonightRoutesTest(PeerCase):
    def j(self, method, path, body=None, token=OLIVE):
        return self.s.json(method, path, body, token)

    def tonight(self, token=OLIVE, **q):
        status, body = self.j("GET", "/api/tonight" + ("?" + urlencode(q) if q else ""), token=token)
        self.assertEqual(status, 200, body)
        return body

    def test_picks_rank_by_readiness_and_fit_bedtime(self):
        # Olive is connected to Ada and Sam; both have Beta, only Sam has Alpha.
        self.s.ctl("POST", "user", {"username": "olive", "downloads": {"ready": 2, "title_ids": [1, 2]}})
        self.s.ctl("POST", "user", {"username": "ada", "downloads": {"ready": 1, "title_ids": [2]},
                                    "timezone": "UTC", "bedtime": wall_in(90, "UTC")})
        self.s.ctl("POST", "user", {"username": "sam", "downloads": {"ready": 2, "title_ids": [1, 2]}})
        body = self.tonight()
        self.assertEqual([p["title"]["id"] for p in body["picks"]], [2, 1, 3])
        beta, alpha, show = body["picks"]
        self.assertEqual(beta["ready_for"], [1, 2, 3])
        self.assertEqual(beta["reason"], "Downloaded for all of you")
        self.assertEqual(alpha["ready_for"], [1, 3])
        self.assertEqual(show["ready_for"], [])
        # Alpha (95 min) and Beta (88 min) end before Ada's bedtime in 90 minutes only for Beta.
        self.assertEqual((beta["fits"], alpha["fits"], show["fits"]), (True, False, True))
        [ada] = body["bedtime"]
        self.assertEqual(ada["user"]["id"], 2)
        self.assertIn(ada["minutes_left"], (89, 90))

    def test_mood_kind_circle_and_with(self):
        self.s.ctl("POST", "user", {"username": "sam", "downloads": {"ready": 1, "title_ids": [1]}})
        cases = [  # (query, title ids)
            ({"mood": "laugh"}, [2]),
            ({"mood": "cry"}, [1, 2]),
            ({"mood": "short"}, [1, 2]),
            ({"mood": "epic"}, []),
            ({"kind": "show"}, [3]),
            ({"mood": "scare"}, []),
        ]
        for q, ids in cases:
            with self.subTest(q=q):
                self.assertEqual(sorted(p["title"]["id"] for p in self.tonight(**q)["picks"]), ids)
        # With Sam alone the readiness counts only the two of them; the circle 12 holds all three.
        picks = self.tonight(**{"with": 3})["picks"]
        self.assertEqual(picks[0]["title"]["id"], 1)
        self.assertEqual(picks[0]["ready_for"], [3])
        self.assertEqual(self.tonight(circle=12)["picks"][0]["ready_for"], [3])
        status, _ = self.j("GET", "/api/tonight?mood=sleepy")
        self.assertEqual(status, 400)
        status, _ = self.j("GET", "/api/tonight?circle=999")
        self.assertEqual(status, 404)

    def test_people_search_and_update_needed(self):
        status, body = self.j("GET", "/api/people/search?q=GU")
        self.assertEqual(status, 200)
        self.assertEqual([(i["user"]["id"], i["connected"], i["username"]) for i in body["items"]],
                         [(4, False, "gus")])
        _, body = self.j("GET", "/api/people/search?q=a")
        self.assertEqual(body["items"], [])
        _, body = self.j("GET", "/api/people/search?q=sa")
        self.assertEqual([(i["user"]["id"], i["connected"]) for i in body["items"]], [(3, True)])
        self.s.ctl("POST", "user", {"username": "sam", "update_needed": True})
        _, people = self.j("GET", "/api/people")
        flags = {p["user"]["id"]: p.get("update_needed", False) for p in people["items"]}
        self.assertEqual(flags, {2: False, 3: True})
        self.s.ctl("POST", "user", {"username": "sam", "update_needed": None})
        _, people = self.j("GET", "/api/people")
        self.assertNotIn("update_needed", next(p for p in people["items"] if p["user"]["id"] == 3))

    def test_strangers_check(self):
        cases = [  # (ids, stranger pairs by id)
            ([2, 3], []),
            ([3, 4], [(3, 4)]),
            ([2, 3, 4], [(2, 4), (3, 4)]),
            ([4], []),
        ]
        for ids, pairs in cases:
            with self.subTest(ids=ids):
                status, body = self.j("POST", "/api/together/check", {"user_ids": ids})
                self.assertEqual(status, 200)
                self.assertEqual([(a["id"], b["id"]) for a, b in body["strangers"]], pairs)
                for pair in body["strangers"]:
                    self.assertTrue(all("display_name" in u for u in pair))
        status, _ = self.j("POST", "/api/together/check", {"user_ids": "2,3"})
        self.assertEqual(status, 400)


if __name__ == "__main__":
    unittest.main()
