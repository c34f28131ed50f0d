"""Self-test of the movie dates family: the seeded dates, planning, answers, line-ups, starts and
the events each change sends.

Run from this folder: python3 -m unittest test_dates -v
"""

import json
import os
import time
import unittest

from peer import Peer, PeerCase

OLIVE, ADA, SAM = "tok-olive", "tok-ada", "tok-sam"
FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "dates.json")


def minutes_between(a, b):
    from datetime import datetime
    p = lambda s: datetime.fromisoformat(s.replace("Z", "+00:00"))
    return (p(b) - p(a)).total_seconds() / 60


class Events:
    """One live stream of a token, read until the wanted events came (bounded in time)."""

    def __init__(self, case, token):
        self.conn = case.s.conn(timeout=3)
        self.conn.request("GET", "/api/live", headers={"authorization": "Bearer " + token})
        self.resp = self.conn.getresponse()
        self.buf = b""
        end = time.monotonic() + 5
        while not any(s["token"] == token for s in case.s.ctl("GET", "live")["streams"]):
            case.assertLess(time.monotonic(), end)
            time.sleep(0.02)

    def wait(self, case, event, count=1):
        """The data of the first `count` events of that type."""
        end = time.monotonic() + 5
        while True:
            found = []
            for block in self.buf.decode("utf-8", "replace").split("\n\n"):
                lines = block.split("\n")
                if "event: " + event in lines:
                    found.append(json.loads(next(l[6:] for l in lines if l.startswith("data: "))))
            if len(found) >= count:
                return found
            case.assertLess(time.monotonic(), end, self.buf[-400:])
            self.buf += self.resp.read1(65536)

    def close(self):
        self.resp.close()
        self.conn.close()


class DatesTest(PeerCase):
    @classmethod
    def setUpClass(cls):
        cls.s = Peer("--fixture", FIXTURE)

    def j(self, method, path, body=None, token=OLIVE):
        return self.s.json(method, path, body, token)

    def ids(self, token, query=""):
        status, body = self.j("GET", "/api/dates" + query, token=token)
        self.assertEqual(status, 200)
        return [d["id"] for d in body["items"]]

    def test_seeded_world_as_each_person_sees_it(self):
        self.assertEqual(self.ids(OLIVE), [501, 502, 503])
        self.assertEqual(self.ids(SAM), [501, 504, 502])
        # The couch circle holds Olive and Sam: only their date is in it.
        self.assertEqual(self.ids(OLIVE, "?circle=12"), [501])
        self.assertEqual(self.j("GET", "/api/dates?circle=99")[0], 404)
        _, body = self.j("GET", "/api/dates")
        invite, night, declined = body["items"]
        self.assertEqual((invite["status"], invite["guests"][0]["response"]), ("proposed", "pending"))
        self.assertEqual(invite["created_by"]["id"], 3)
        self.assertEqual((night["status"], declined["status"]), ("confirmed", "declined"))
        # Alpha runs 95 min, then 3 + 15; Beta 88, then 3 + 10; the episode names no runtime: 110.
        a, b, c = night["items"]
        self.assertEqual(a["starts_at"], night["starts_at"])
        self.assertEqual([minutes_between(night["starts_at"], x["starts_at"]) for x in (a, b, c)],
                         [0, 113, 214])
        self.assertEqual(minutes_between(night["starts_at"], night["ends_at"]), 324)
        self.assertEqual(c["episode"]["id"], 301)
        self.assertEqual((a["downloaded_by"], a["has_file"], c["has_file"]), ([1, 3], True, True))
        self.assertEqual({g["user"]["id"]: g["downloaded"] for g in night["guests"]}, {2: False, 3: True})
        self.assertNotIn("next_up", night)

    def test_plan_answer_and_events(self):
        olive, sam = Events(self, OLIVE), Events(self, SAM)
        try:
            # 08:00 UTC is 3 AM in New York, Sam's zone: the server warns about his night.
            status, made = self.j("POST", "/api/dates", {"title_id": 2, "starts_at": "2030-01-10T08:00:00.000Z",
                                                          "guest_ids": [3], "note": "  "})
            self.assertEqual(status, 201)
            self.assertEqual([g["user"]["id"] for g in made["guests"]], [3])
            self.assertNotIn("note", made)
            self.assertEqual(made["warnings"][0]["message"], "That's 3:00 AM for Sam")
            self.assertEqual(sam.wait(self, "date")[0]["id"], made["id"])
            status, _ = self.j("POST", "/api/dates/%d/respond" % made["id"], {"response": "yes"}, token=SAM)
            self.assertEqual(status, 200)
            got = olive.wait(self, "date", 2)[1]
            self.assertEqual((got["id"], got["status"]), (made["id"], "confirmed"))
            refused = [
                ("/api/dates/%d/respond" % made["id"], {"response": "yes"}, OLIVE, 409),  # her own
                ("/api/dates/%d/respond" % made["id"], {"response": "maybe"}, SAM, 400),
                ("/api/dates/504/respond", {"response": "yes"}, OLIVE, 404),  # not hers to see
            ]
            for path, body, token, want in refused:
                self.assertEqual(self.j("POST", path, body, token=token)[0], want, path)
            # A night is a line-up; every guest's "no" declines it.
            status, night = self.j("POST", "/api/dates", {"items": [{"title_id": 1}, {"title_id": 2}],
                                                           "starts_at": "2030-01-10T19:00:00Z", "guest_ids": [2]})
            self.assertEqual((status, len(night["items"])), (201, 2))
            self.j("POST", "/api/dates/%d/respond" % night["id"], {"response": "no"}, token=ADA)
            self.assertEqual(self.j("GET", "/api/dates")[1]["items"][-1]["status"], "declined")
        finally:
            olive.close()
            sam.close()

    def test_lineup_changes(self):
        keep = [{"id": 5022, "break_min": 5}, {"id": 5021, "break_min": 0}, {"title_id": 2}]
        status, night = self.j("PATCH", "/api/dates/502", {"items": keep})
        self.assertEqual(status, 200)
        self.assertEqual([i["id"] for i in night["items"]][:2], [5022, 5021])
        self.assertEqual([i["break_min"] for i in night["items"]], [5, 0, 10])
        self.assertEqual(minutes_between(night["items"][0]["ends_at"], night["items"][1]["starts_at"]), 8)
        refused = [
            ({"items": [{"id": 5021}]}, SAM, 403),
            ({"items": [{"id": 7}]}, OLIVE, 400),
            ({"items": [{"title_id": 999}]}, OLIVE, 400),
            ({"items": [{"title_id": 1}] * 9}, OLIVE, 400),
        ]
        for body, token, want in refused:
            self.assertEqual(self.j("PATCH", "/api/dates/502", body, token=token)[0], want, body)

    def test_start_next_up_and_reminder(self):
        sam = Events(self, SAM)
        try:
            self.assertEqual(self.j("POST", "/api/dates/502/next")[0], 409)  # not started yet
            session = self.s.ctl("POST", "dates/start", {"id": 502})
            self.assertIn("id", session)
            self.assertIn("session", sam.wait(self, "date_started")[0])
            night = next(d for d in self.j("GET", "/api/dates")[1]["items"] if d["id"] == 502)
            self.assertEqual(night["status"], "started")
            self.assertEqual([i["status"] for i in night["items"]], ["playing", "upcoming", "upcoming"])
            self.assertEqual(night["next_up"]["item_id"], 5022)
            # A title that played stays on top.
            moved = [{"id": 5022}, {"id": 5021}, {"id": 5023}]
            self.assertEqual(self.j("PATCH", "/api/dates/502", {"items": moved})[0], 409)
            status, night = self.j("POST", "/api/dates/502/next", token=SAM)
            self.assertEqual(status, 200)
            self.assertEqual(night["next_up"]["item_id"], 5023)
            self.assertEqual(sam.wait(self, "date_next_up")[0], {"date_id": 502})
            self.j("POST", "/api/dates/502/next")
            self.assertEqual(self.j("POST", "/api/dates/502/next")[0], 409)  # nothing left
            self.assertEqual(self.s.ctl("POST", "dates/reminder", {"id": 501, "minutes": 45, "username": "sam"}),
                             {"sent": 1})
            reminder = sam.wait(self, "date_reminder")[0]
            self.assertEqual((reminder["minutes"], reminder["date"]["id"]), (45, 501))
        finally:
            sam.close()


if __name__ == "__main__":
    unittest.main()
