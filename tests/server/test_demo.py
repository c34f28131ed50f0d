"""The demo library: generated with ffmpeg, once, and served.

Run from this folder: python3 -m unittest test_demo -v
"""

import concurrent.futures
import hashlib
import json
import os
import shutil
import subprocess
import tempfile
import unittest

from peer import Peer
from srv.files import picture_size


@unittest.skipIf(shutil.which("ffmpeg") is None, "ffmpeg is missing")
class DemoTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ombla-demo-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_generate_once_and_serve(self):
        s = Peer("--demo", self.dir)
        try:
            st, body = s.json("POST", "/api/auth/login", {"username": "olive", "password": "ombla-demo", "device": {}})
            self.assertEqual(st, 200)
            token = body["token"]
            st, page = s.json("GET", "/api/titles", token=token)
            self.assertEqual((page["total"], {t["kind"] for t in page["items"]}), (5, {"movie", "show"}))
            show = next(t for t in page["items"] if t["kind"] == "show")
            st, detail = s.json("GET", "/api/titles/%d" % show["id"], token=token)
            episodes = [e for season in detail["seasons"] for e in season["episodes"]]
            # The series opens on its half-watched second episode, with reviews either side of the fold.
            nu = detail["next_up"]
            self.assertEqual((nu["episode"]["episode_number"], nu["media_file_id"] == episodes[1]["file"]["id"],
                              nu["position_s"] > 0), (2, True, True))
            self.assertEqual(sorted(len(r["content"]) > 280 for r in detail["reviews"]), [False, True])
            self.assertEqual(detail["vote_count"], 12345)
            self.assertGreaterEqual(len(episodes), 3)
            f = episodes[0]["file"]
            self.assertEqual(([a["language"] for a in f["audio"]], len(f["embedded_subtitles"])), (["eng", "fra"], 1))
            st, h, data = s.call("GET", "/files/%d" % f["id"], token=token)
            self.assertEqual((st, len(data), data[:4]), (200, f["size"], b"\x1a\x45\xdf\xa3"))
            if shutil.which("ffprobe"):
                path = os.path.join(self.dir, "probe.mkv")
                with open(path, "wb") as out:
                    out.write(data)
                probe = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", path],
                                                  capture_output=True, text=True).stdout)
                kinds = [x["codec_type"] for x in probe["streams"]]
                self.assertEqual(kinds, ["video", "audio", "audio", "subtitle"])
            # One film is big enough for an import to take a copy of it; every file has a side-car
            # subtitle on the server's origin, and the match endpoint knows every file's fingerprint.
            films = [s.json("GET", "/api/titles/%d" % t["id"], token=token)[1]["files"][0]
                     for t in page["items"] if t["kind"] == "movie"]
            self.assertEqual(sum(m["size"] > 50 * 1024 * 1024 for m in films), 1)
            st, h, srt = s.call("GET", f["subtitles"][0]["url"], token=token)
            self.assertEqual((st, srt[:2]), (200, b"1\n"))
            st, h, whole = s.call("GET", "/files/%d" % films[0]["id"], token=token)
            w = min(4194304, len(whole))
            probe = {"key": "k", "name": "n", "size": len(whole), "head": hashlib.sha256(whole[:w]).hexdigest(),
                     "tail": hashlib.sha256(whole[len(whole) - w:]).hexdigest()}
            st, m = s.json("POST", "/api/media/match", {"files": [probe]}, token=token)
            self.assertEqual(m["results"][0]["match"]["media_file"]["id"], films[0]["id"])
            st, h, poster = s.call("GET", show["poster"] + "?w=342")
            self.assertEqual((st, h["content-type"], poster[:2]), (200, "image/jpeg", b"\xff\xd8"))
            # Pictures come at the art width asked for; at any other width, and past twice their
            # own, as they stand.
            widths = {}
            for ask in ("?w=342", "?w=92", "?w=342", "?w=1280", "?w=300", ""):
                st, h, data = s.call("GET", show["poster"] + ask)
                widths[ask] = (st, picture_size(data))
            self.assertEqual(widths, {"?w=342": (200, (342, 514)), "?w=92": (200, (92, 138)),
                                      "?w=1280": (200, (300, 450)), "?w=300": (200, (300, 450)),
                                      "": (200, (300, 450))})
            st, h, data = s.call("GET", show["backdrop"] + "?w=1920")
            self.assertEqual(picture_size(data), (1920, 1080))
            # A demo session starts 10 s after everyone is ready, so its intro plays.
            st, sess = s.json("POST", "/__test/together/session", {"host": "olive", "participants": [
                {"user": "sam", "state": "joined", "ready": True, "has_file": True}]})
            before = s.json("GET", "/api/time")[1]["now_ms"]
            st, sess = s.json("POST", "/api/together/%s/ready" % sess["id"], {"ready": True, "has_file": True},
                              token=token)
            self.assertEqual(sess["last_action"]["action"], "start")
            self.assertGreaterEqual(sess["at_ms"] - before, 10000)
            self.assertLess(sess["at_ms"] - before, 12000)
        finally:
            s.stop()
        stamp = {p: os.path.getmtime(os.path.join(self.dir, "media", p)) for p in os.listdir(os.path.join(self.dir, "media"))}
        # A second start serves the files made by the first, untouched.
        s = Peer("--demo", self.dir)
        s.stop()
        self.assertEqual(stamp, {p: os.path.getmtime(os.path.join(self.dir, "media", p)) for p in stamp})
        # Servers of tests run side by side start on one folder whose world needs its later parts
        # written again: every one of them comes up, and the world stays whole.
        world = os.path.join(self.dir, "world.json")
        with open(world, encoding="utf-8") as f:
            data = json.load(f)
        for key in ("schedule", "server"):
            data.pop(key, None)
        with open(world, "w", encoding="utf-8") as f:
            json.dump(data, f)
        with concurrent.futures.ThreadPoolExecutor(8) as pool:
            starts = [pool.submit(Peer, "--demo", self.dir) for _ in range(8)]
        failures = [f.exception() for f in starts if f.exception()]
        for f in starts:
            if not f.exception():
                f.result().stop()
        self.assertEqual(failures, [])
        with open(world, encoding="utf-8") as f:
            data = json.load(f)
        self.assertEqual((data["server"]["together_start_ms"], bool(data["schedule"])), (10000, True))


if __name__ == "__main__":
    unittest.main()
