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


if __name__ == "__main__":
    unittest.main()
