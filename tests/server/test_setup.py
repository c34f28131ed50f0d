"""Self-test of the first-run set-up side: the scan a young server runs, as the set-up page polls it.

Run from this folder: python3 -m unittest test_setup -v
"""

import unittest

from peer import PeerCase

OWNER = "tok-olive"


class ScanTest(PeerCase):
    def scan(self):
        status, body = self.s.json("GET", "/api/admin/overview", token=OWNER)
        self.assertEqual(status, 200)
        return body["scan"]

    def test_idle_until_started(self):
        self.assertEqual(self.scan()["running"], False)
        self.assertEqual(self.scan()["done"], 0)

    def test_runs_one_file_per_read_then_stops(self):
        status, started = self.s.json("POST", "/api/admin/scan", {"full": False}, token=OWNER)
        self.assertEqual(status, 202)
        total = started["total"]
        self.assertGreater(total, 1)
        self.assertEqual((started["running"], started["done"]), (True, 0))
        self.assertEqual(started["scan"]["accept_removals"], False)
        seen = [self.scan() for _ in range(total)]
        self.assertEqual([s["done"] for s in seen], list(range(1, total + 1)))
        self.assertEqual([s["running"] for s in seen], [True] * (total - 1) + [False])
        self.assertGreater(seen[-1]["added"], 0)
        self.assertIn("last_finished", seen[-1])
        self.assertEqual(self.scan()["done"], total, "a finished scan stays put")

    def test_second_start_while_running_is_409(self):
        self.assertEqual(self.s.json("POST", "/api/admin/scan", {"full": False}, token=OWNER)[0], 202)
        status, body = self.s.json("POST", "/api/admin/scan", {"full": False}, token=OWNER)
        self.assertEqual((status, body["error"]), (409, "scan_running"))
        while self.scan()["running"]:
            pass
        self.assertEqual(self.s.json("POST", "/api/admin/scan", {"full": False}, token=OWNER)[0], 202)

    def test_reset_forgets_the_scan(self):
        self.s.json("POST", "/api/admin/scan", {"full": False}, token=OWNER)
        self.s.ctl("POST", "reset")
        self.assertEqual(self.scan()["running"], False)


if __name__ == "__main__":
    unittest.main()
