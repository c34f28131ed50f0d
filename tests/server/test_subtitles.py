"""Self-test of the online subtitle routes: search, fetch, the file and the second listener.

Run from this folder: python3 -m unittest test_subtitles -v
"""

import http.client
import unittest

from peer import PeerCase


class SubtitlesTest(PeerCase):
    def test_search_fetch_and_file(self):
        st, r = self.s.json("GET", "/api/subtitles/search?file_id=202&lang=th", token="tok-olive")
        self.assertEqual(st, 200)
        self.assertEqual(r["items"][0]["provider_id"], "77")
        self.s.ctl("POST", "subtitles", {"fetched": {"format": "vtt", "sdh": True, "body": "WEBVTT\n"}})
        st, sub = self.s.json("POST", "/api/subtitles/fetch",
                              {"file_id": 202, "provider_id": "77", "language": "th"}, token="tok-olive")
        self.assertEqual((st, sub["language"], sub["format"], sub["sdh"]), (200, "th", "vtt", True))
        st, _, body = self.s.call("GET", sub["url"], token="tok-olive")
        self.assertEqual((st, body), (200, b"WEBVTT\n"))
        self.assertEqual(self.s.ctl("GET", "subtitles")["fetches"][0]["provider_id"], "77")

    def test_unconfigured_and_a_missing_format(self):
        self.s.ctl("POST", "subtitles", {"fetched": {"format": None}})
        st, sub = self.s.json("POST", "/api/subtitles/fetch", {"file_id": 1, "provider_id": "a",
                                                                "language": "en"}, token="tok-olive")
        self.assertNotIn("format", sub)
        self.s.ctl("POST", "subtitles", {"configured": False})
        st, r = self.s.json("GET", "/api/subtitles/search?file_id=1&lang=en", token="tok-olive")
        self.assertEqual((st, r["error"]), (503, "not_configured"))

    def test_the_second_listener_records_what_reaches_it(self):
        port = self.s.ctl("POST", "subtitles", {"other_listener": True, "fetched": {"url": "other"}})["other_port"]
        st, sub = self.s.json("POST", "/api/subtitles/fetch", {"file_id": 1, "provider_id": "a",
                                                                "language": "en"}, token="tok-olive")
        self.assertTrue(sub["url"].startswith("http://127.0.0.1:%d/" % port))
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
        c.request("GET", "/files/subtitles/1")
        c.getresponse().read()
        c.close()
        others = [e for e in self.s.requests() if e["listener"] == "other"]
        self.assertEqual(len(others), 1)


if __name__ == "__main__":
    unittest.main()
