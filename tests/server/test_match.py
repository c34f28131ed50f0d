"""Self-test of the match endpoint: exact by fingerprint, guesses, nothing, a fault on the n-th batch.

Run from this folder: python3 -m unittest test_match -v
"""

import hashlib
import unittest

from peer import PeerCase

WINDOW = 4194304


def fingerprint(data):
    w = min(WINDOW, len(data))
    return {"size": len(data), "head": hashlib.sha256(data[:w]).hexdigest(),
            "tail": hashlib.sha256(data[len(data) - w:]).hexdigest()}


class MatchTest(PeerCase):
    def file(self, mid):
        status, _, data = self.s.call("GET", "/files/%d" % mid, token="tok-sam")
        self.assertEqual(status, 200)
        return data

    def match(self, files, status=200):
        got, body = self.s.json("POST", "/api/media/match", {"files": files}, token="tok-sam")
        self.assertEqual(got, status, body)
        return body

    def test_exact_guess_and_nothing_by_fingerprint(self):
        film, episode = fingerprint(self.file(11)), fingerprint(self.file(31))
        other = fingerprint(b"not in the library" * 1000)
        unknown_id = fingerprint(b"a recognised file without a library file" * 1000)
        self.s.ctl("POST", "match", {"guesses": [
            dict(other, title_id=3, episode_id=302, media_file_id=32),
            dict(unknown_id, title_id=1, size=None),
        ]})
        nothing = fingerprint(b"never seen")
        files = [dict(film, key="/v/a.mkv", name="a.mkv"), dict(episode, key="/v/e.mkv", name="e.mkv"),
                 dict(other, key="/v/o.mp4", name="o.mp4"), dict(unknown_id, key="/v/u.avi", name="u.avi"),
                 dict(nothing, key="/v/n.ts", name="n.ts"),
                 dict(film, key="/v/wrong-size.mkv", name="w.mkv", size=film["size"] + 1)]
        results = self.match(files)["results"]
        self.assertEqual([r["key"] for r in results], [f["key"] for f in files])
        a, e, o, u, n, w = results
        self.assertEqual((a["match"]["media_file"]["id"], a["match"]["title"]["id"]), (11, 1))
        self.assertNotIn("episode", a["match"])
        self.assertEqual((e["match"]["media_file"]["id"], e["match"]["episode"]["season_number"],
                          e["match"]["episode"]["episode_number"]), (31, 1, 1))
        self.assertEqual((o["guess"]["title"]["id"], o["guess"]["media_file_id"], o["guess"]["episode"]["id"]),
                         (3, 32, 302))
        self.assertNotIn("match", o)
        self.assertEqual(u["guess"]["title"]["id"], 1)
        self.assertNotIn("media_file_id", u["guess"])
        self.assertEqual(n, {"key": "/v/n.ts"})
        self.assertEqual(w, {"key": "/v/wrong-size.mkv"}, "the size is part of the fingerprint")

    def test_a_reset_forgets_added_guesses(self):
        other = fingerprint(b"x" * 100)
        self.s.ctl("POST", "match", {"guesses": [dict(other, title_id=1)]})
        self.assertIn("guess", self.match([dict(other, key="k", name="k")])["results"][0])
        self.s.ctl("POST", "reset")
        self.assertNotIn("guess", self.match([dict(other, key="k", name="k")])["results"][0])

    def test_fault_on_the_second_batch_and_the_record_counts_batches(self):
        self.s.ctl("POST", "next", {"path": "/api/media/match", "skip": 1, "status": 503,
                                    "body": {"error": "busy", "message": "Try later."}})
        f = dict(fingerprint(b"y"), key="k", name="k")
        self.match([f] * 3)
        self.match([f] * 2, status=503)
        self.match([f])
        sizes = [len(r["json"]["files"]) for r in self.s.requests("/api/media/match")]
        self.assertEqual(sizes, [3, 2, 1])

    def test_a_body_without_a_list_of_files_is_refused(self):
        for body in ({}, {"files": 3}, {"files": [1]}):
            with self.subTest(body=body):
                got, answer = self.s.json("POST", "/api/media/match", body, token="tok-sam")
                self.assertEqual((got, answer["error"]), (400, "bad_request"))


if __name__ == "__main__":
    unittest.main()
