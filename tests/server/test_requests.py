"""Self-test of the media request routes: one store per user beside the admin routes, the refusals
the app words, the catalogue's marks and the heartbeat's auto_queue.

Run from this folder: python3 -m unittest test_requests -v
"""

import unittest

from peer import PeerCase

OLIVE, SAM = "tok-olive", "tok-sam"


class RequestRoutesTest(PeerCase):
    def ask(self, body, token=OLIVE):
        return self.s.json("POST", "/api/requests", body, token=token)

    def test_refusals(self):
        s, r = self.ask({"tmdb_id": 601, "kind": "movie", "note": "", "seasons": None, "auto_download": True})
        self.assertEqual((s, r["status"]), (201, "pending"))
        cases = [  # (setup, body, status, error, keys in the answer)
            (None, {"tmdb_id": 601, "kind": "movie"}, 409, "conflict", {"request"}),
            (None, {"tmdb_id": 603, "kind": "movie"}, 409, "conflict", {"title_id"}),
            ({"tmdb": {"tmdb_id": 602, "kind": "movie", "conflict": "bare"}}, {"tmdb_id": 602, "kind": "movie"},
             409, "conflict", set()),
            ({"username": "olive", "requests_enabled": False}, {"tmdb_id": 602, "kind": "movie"}, 403, None, set()),
            ({"username": "olive", "requests_enabled": True, "request_limit": 1}, {"tmdb_id": 701, "kind": "show"},
             429, "too_many_attempts", set()),
        ]
        for setup, body, status, code, keys in cases:
            with self.subTest(body=body, setup=setup):
                if setup:
                    self.s.ctl("POST", "media_requests", setup)
                s, r = self.ask(body)
                self.assertEqual(s, status)
                if code:
                    self.assertEqual(r["error"], code)
                self.assertEqual(keys, {"request", "title_id"} & set(r))

    def test_per_user_store_shared_with_admin_and_marks(self):
        _, mine = self.ask({"tmdb_id": 701, "kind": "show", "seasons": [1, 3], "note": " hi "})
        self.s.ctl("POST", "media_requests", {"username": "sam", "auto_approve": True})
        s, theirs = self.ask({"tmdb_id": 701, "kind": "show"}, token=SAM)
        self.assertEqual((s, theirs["status"]), (201, "approved"))
        # A member lists their own; an admin everyone's, newest first, each with its requester.
        ids = [r["id"] for r in self.s.json("GET", "/api/requests", token=SAM)[1]["items"]]
        self.assertEqual(ids, [theirs["id"], 42, 41])
        every = self.s.json("GET", "/api/requests", token=OLIVE)[1]["items"]
        self.assertEqual([(r["id"], r["user"]["username"]) for r in every],
                         [(theirs["id"], "sam"), (mine["id"], "olive"), (42, "sam"), (41, "sam")])
        self.assertEqual(mine["note"], "hi")
        # The admin's decline acts on the same record.
        self.s.json("PATCH", "/api/admin/requests/%d" % mine["id"],
                      {"status": "declined", "admin_note": "Not yet"}, token=OLIVE)
        got = self.s.json("GET", "/api/requests", token=OLIVE)[1]["items"][1]
        self.assertEqual((got["status"], got["admin_note"]), ("declined", "Not yet"))
        found = self.s.json("GET", "/api/tmdb/search?q=dune&kind=show", token=OLIVE)[1]["items"]
        self.assertEqual([(r["tmdb_id"], r["request"]) for r in found],
                         [(701, {"id": mine["id"], "status": "declined"})])
        detail = self.s.json("GET", "/api/tmdb/show/702", token=OLIVE)[1]
        self.assertEqual((detail["in_library"], detail["title_id"], len(detail["seasons"])), (True, 3, 2))
        self.assertEqual(self.s.call("DELETE", "/api/requests/%d" % theirs["id"], token=OLIVE)[0], 404)
        self.assertEqual(self.s.call("DELETE", "/api/requests/%d" % mine["id"], token=OLIVE)[0], 204)

    def test_heartbeat_auto_queue(self):
        _, r = self.ask({"tmdb_id": 602, "kind": "movie"})
        beat = lambda: self.s.json("POST", "/api/devices/me/heartbeat", {}, token=OLIVE)[1]["auto_queue"]
        self.assertEqual(beat(), [])
        self.s.ctl("POST", "media_requests", {"id": r["id"], "status": "available", "title_id": 2})
        self.assertEqual([a["media_file_id"] for a in beat()], [12, 13])
        self.s.ctl("POST", "media_requests", {"id": r["id"], "auto_download": False})
        self.assertEqual(beat(), [])


if __name__ == "__main__":
    unittest.main()
