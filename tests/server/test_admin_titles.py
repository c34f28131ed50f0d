"""Self-test of the admin library routes: titles with folders and locks, artwork candidates on a
second listener, the collections' order with a scripted failure, and the schedule the catalog reads.

Run from this folder: python3 -m unittest test_admin_titles -v
"""

import http.client
import json

from peer import PeerCase

OWNER = "tok-olive"


class AdminTitlesTest(PeerCase):
    def get(self, path):
        status, body = self.s.json("GET", path, token=OWNER)
        self.assertEqual(status, 200, path)
        return body

    def test_titles_carry_folders_locks_and_match_state(self):
        self.s.ctl("POST", "admin_titles", {"titles": {"2": {"folders": ["/a", "/b", "/c"], "folder_path": "/a",
                                                             "tmdb_id": 7}},
                                            "add_titles": 70})
        unmatched = self.get("/api/admin/titles?match=unmatched&page=1&page_size=60")["items"]
        self.assertEqual(len(unmatched), 60)
        self.assertNotIn(2, [t["id"] for t in unmatched])
        self.s.json("PATCH", "/api/admin/titles/2", {"overview": "New.", "year": None}, OWNER)
        t = self.get("/api/admin/titles/2")
        self.assertEqual((t["match_status"], t["folders"], t["locked_fields"], t["overview"], "year" in t),
                         ("matched", ["/a", "/b", "/c"], ["overview", "year"], "New.", False))
        self.s.json("POST", "/api/admin/titles/1/match", {"tmdb_id": 5}, OWNER)
        self.assertEqual(self.get("/api/admin/titles/1")["match_status"], "matched")

    def test_candidates_come_from_the_second_listener(self):
        self.s.ctl("POST", "admin_titles", {"images": 55})
        items = self.get("/api/admin/titles/1/images?type=poster")["items"]
        port = self.s.ctl("GET", "admin_titles")["art_port"]
        self.assertEqual(len(items), 55)
        self.assertTrue(all(i["url"].startswith("http://127.0.0.1:%d/" % port) for i in items))
        self.assertNotIn("preview_url", items[5])
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
        c.request("GET", items[0]["preview_url"].split(str(port), 1)[1])
        c.getresponse().read()
        c.close()
        seen = [r for r in self.s.requests() if r["listener"] == "art"]
        self.assertEqual(len(seen), 1)

    def test_a_sort_walk_fails_at_the_scripted_step(self):
        self.s.ctl("POST", "admin_titles", {"collections": [{"id": i, "name": "C%d" % i, "sort": i, "title_ids": []}
                                                            for i in (1, 2, 3)],
                                            "fail_sort_at": 2})
        got = [self.s.json("PATCH", "/api/admin/collections/%d" % i, {"sort": 9}, OWNER)[0] for i in (1, 2, 3)]
        self.assertEqual(got, [200, 500, 200])
        self.assertEqual([c["sort"] for c in self.get("/api/collections")["items"]], [9, 2, 9])

    def test_schedule_writes_show_in_the_catalog(self):
        self.s.ctl("POST", "admin_titles", {"schedule": []})
        st, e = self.s.json("POST", "/api/admin/schedule", {"kind": "release", "date": "2030-01-01T19:00:00.000Z",
                                                            "title_id": 1, "auto_queue": True}, OWNER)
        self.assertEqual((st, e["title"]["name"]), (201, "Alpha Film"))
        self.s.json("PATCH", "/api/admin/schedule/%d" % e["id"], {"title_id": None, "auto_queue": False}, OWNER)
        entry, = self.get("/api/schedule")["items"]
        self.assertEqual(("title" in entry, entry["auto_queue"]), (False, False))

    def test_a_fetched_subtitle_joins_its_files_list(self):
        self.s.ctl("POST", "admin_titles", {"subtitles": [{"id": 5, "media_file_id": 12, "language": "en"}]})
        self.assertEqual([s["id"] for s in self.get("/api/admin/files/12/subtitles")["items"]], [5])
        st, _ = self.s.json("POST", "/api/subtitles/fetch", {"file_id": 12, "provider_id": "77", "language": "th"},
                            OWNER)
        self.assertEqual(st, 200)
        items = self.get("/api/admin/files/12/subtitles")["items"]
        self.assertEqual([(s["language"], s.get("source")) for s in items], [("en", None), ("th", "opensubtitles")])
        self.assertNotEqual(items[1]["id"], 5)
