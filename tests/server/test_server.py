"""Self-test of the test server: ranges, SSE framing, the control surface, 401/403/426.

Run from this folder: python3 -m unittest test_server -v
"""

import http.client
import json
import os
import socket
import ssl
import time
import unittest

from peer import HERE, Peer, PeerCase, body_of


class ServerTest(PeerCase):
    # 401 / 403 / 426 -------------------------------------------------------------------------

    def test_first_line_is_port(self):
        self.assertRegex(self.s.first_line, r"^PORT=\d+$")

    def test_tokens_and_roles(self):
        cases = [  # (path, token, status)
            ("/api/server/info", None, 200),
            ("/api/server/info", "nobody", 200),  # public paths ignore tokens
            ("/api/titles", None, 401),
            ("/api/titles", "", 401),
            ("/api/titles", "nobody", 401),
            ("/api/titles", "tok-sam", 200),
            ("/files/11", "nobody", 401),
            ("/api/admin/users", "tok-sam", 403),
            ("/api/admin/users", "tok-gus", 403),
            ("/api/admin/users", "tok-ada", 200),
            ("/api/admin/users", "tok-olive", 200),
            ("/api/admin/no-such-page", "tok-sam", 403),
            ("/api/admin/no-such-page", "tok-ada", 404),
            ("/api/no-such-thing", "tok-sam", 404),
        ]
        for path, token, status in cases:
            with self.subTest(path=path, token=token):
                got, body = self.s.json("GET", path, token=token)
                self.assertEqual(got, status)
                if status == 401:
                    self.assertEqual(body["error"], "unauthorized")

    def test_sign_in_out_and_revoke(self):
        st, body = self.s.json("POST", "/api/auth/login", {"username": "sam", "password": "nope", "device": {}})
        self.assertEqual((st, body["error"]), (401, "invalid_credentials"))
        st, body = self.s.json("POST", "/api/auth/login",
                               {"username": "sam", "password": "sam-pw", "device": {"device_uid": "d1"}})
        self.assertEqual(st, 200)
        self.assertEqual(list(body), ["token", "user", "permissions", "features"])
        token = body["token"]
        st, me = self.s.json("GET", "/api/auth/me", token=token)
        self.assertEqual((st, me["user"]["username"], me["permissions"]), (200, "sam", {"admin": False, "owner": False}))
        self.assertEqual(self.s.json("POST", "/api/auth/logout", token=token)[0], 200)
        self.assertEqual(self.s.json("GET", "/api/auth/me", token=token)[0], 401)
        self.s.ctl("POST", "revoke", {"token": "tok-olive"})
        self.assertEqual(self.s.json("GET", "/api/me", token="tok-olive")[0], 401)
        self.s.ctl("POST", "reset")
        self.assertEqual(self.s.json("GET", "/api/me", token="tok-olive")[0], 200)

    def test_invite_preview(self):
        accept = {"Accept": "application/json"}
        cases = [  # (code, headers, status, body or None)
            ("ABCD-EFGH", accept, 200, {"host": "Mara Quill", "server_name": "Test Home", "server_icon": None,
                                        "expires_at": "2030-01-01T00:00:00Z"}),
            ("WXYZ-2345", accept, 200, {"host": None, "server_name": "Test Home", "server_icon": None}),
            ("ZZZZ-ZZZZ", accept, 404, None),
            ("ABCD-EFGH", None, 200, None),  # a browser gets the web page
        ]
        for code, headers, status, body in cases:
            with self.subTest(code=code, headers=headers):
                got, ctype, data = self.s.call("GET", "/join/" + code, None, None, headers)
                self.assertEqual(got, status)
                if body is not None:
                    self.assertEqual(json.loads(data), body)
                if headers is None:
                    self.assertIn(b"<html>", data)

    def test_app_too_old(self):
        self.s.ctl("POST", "config", {"min_app": "1.2.0"})
        cases = [  # (x-ombla-app, path, status)
            ("1.1.9; linux", "/api/titles", 426),
            ("1.2.0-beta; linux", "/api/titles", 426),
            ("1.2.0; windows", "/api/titles", 200),
            (None, "/api/titles", 200),
            ("1.1.9; linux", "/api/auth/login", 426),
            ("1.1.9; linux", "/api/server/info", 200),
            ("1.1.9; linux", "/api/health", 200),
        ]
        for app, path, status in cases:
            with self.subTest(app=app, path=path):
                h = {"x-ombla-app": app} if app else {}
                method = "POST" if path == "/api/auth/login" else "GET"
                st, body = self.s.json(method, path, {} if method == "POST" else None, token="tok-sam", headers=h)
                self.assertEqual(st, status)
                if status == 426:
                    self.assertEqual(body["min_app"], "1.2.0")
        self.assertEqual(self.s.json("GET", "/api/server/info")[1]["min_app"], "1.2.0")

    def test_server_info_names_the_owner_and_takes_an_old_version(self):
        info = self.s.json("GET", "/api/server/info")[1]
        self.assertEqual(info["server"]["owner_name"], "Olive")
        self.s.ctl("POST", "config", {"server_version": "1.0.0"})
        info = self.s.json("GET", "/api/server/info")[1]
        self.assertEqual((info["version"], info["server"]["version"]), ("1.0.0", "1.0.0"))
        self.s.ctl("POST", "reset")
        self.assertNotEqual(self.s.json("GET", "/api/server/info")[1]["version"], "1.0.0")

    # ranges and validators -------------------------------------------------------------------

    def _file(self, mid, headers=None, method="GET", token="tok-sam"):
        return self.s.call(method, "/files/%d" % mid, token=token, headers=headers)

    def test_ranges(self):
        st, h, full = self._file(11)
        size = len(full)
        self.assertEqual((st, size, int(h["content-length"]), h["accept-ranges"]), (200, 1048699, size, "bytes"))
        cases = [  # (range, status, first, last)
            ("bytes=0-99", 206, 0, 99),
            ("bytes=1000-", 206, 1000, size - 1),
            ("bytes=-50", 206, size - 50, size - 1),
            ("bytes=%d-%d" % (size - 10, size + 500), 206, size - 10, size - 1),
            ("bytes=%d-" % (size - 1), 206, size - 1, size - 1),
            ("bytes=%d-" % size, 416, None, None),
            ("bytes=0-1,5-6", 200, 0, size - 1),  # several ranges: the whole file
            ("items=0-5", 200, 0, size - 1),
        ]
        for rng, status, first, last in cases:
            with self.subTest(range=rng):
                st, h, data = self._file(11, {"Range": rng})
                self.assertEqual(st, status)
                if status == 206:
                    self.assertEqual(h["content-range"], "bytes %d-%d/%d" % (first, last, size))
                    self.assertEqual(data, full[first:last + 1])
                elif status == 416:
                    self.assertEqual(h["content-range"], "bytes */%d" % size)
                else:
                    self.assertNotIn("content-range", h)
                    self.assertEqual(data, full)
        # an empty file satisfies no range
        self.assertEqual(self._file(32, {"Range": "bytes=0-"})[0], 416)

    def test_validators(self):
        full = self._file(11)[2]
        st, h, nothing = self._file(11, method="HEAD")
        self.assertEqual((st, int(h["content-length"]), nothing), (200, 1048699, b""))
        etag, lm = h["etag"], h["last-modified"]
        self.assertTrue(etag.startswith('"'))
        self.assertEqual(lm, "Fri, 01 Mar 2024 10:00:00 GMT")
        weak = self._file(12, method="HEAD")[1]["etag"]
        self.assertTrue(weak.startswith('W/"'))
        cases = [  # (file, If-Range, status)
            (11, etag, 206),
            (11, '"other"', 200),
            (11, lm, 206),
            (11, "Sat, 02 Mar 2024 10:00:00 GMT", 200),
            (12, weak, 200),  # a weak tag never matches If-Range
        ]
        for mid, if_range, status in cases:
            with self.subTest(file=mid, if_range=if_range):
                st, h, data = self._file(mid, {"Range": "bytes=5-9", "If-Range": if_range})
                self.assertEqual(st, status)
                self.assertEqual(len(data), 5 if status == 206 else int(h["content-length"]))
        self.assertEqual(self._file(11, {"If-None-Match": etag})[0], 304)
        self.assertEqual(self._file(12, {"If-None-Match": weak[2:]})[0], 304)
        # a changed file: new validators, new bytes, the old tag restarts the transfer
        self.s.ctl("POST", "media", {"id": 11, "bump": True})
        st, h, data = self._file(11, {"Range": "bytes=0-", "If-Range": etag})
        self.assertEqual(st, 200)
        self.assertNotEqual(h["etag"], etag)
        self.assertEqual(len(data), len(full))
        self.assertNotEqual(data[:4096], full[:4096])

    def test_synthetic_size(self):
        before = self._file(11, method="HEAD")[1]["etag"]
        self.s.ctl("POST", "media", {"id": 11, "size": 40 << 20})
        st, h, _ = self._file(11, method="HEAD")
        self.assertEqual(int(h["content-length"]), 40 << 20)
        self.assertNotEqual(h["etag"], before)
        st, h, data = self._file(11, {"Range": "bytes=%d-" % ((40 << 20) - 10)})
        self.assertEqual((st, len(data)), (206, 10))
        self.assertEqual(self.s.json("GET", "/api/media/11", token="tok-sam")[1]["size"], 40 << 20)
        self.assertEqual(self.s.json("POST", "/__test/media", {"id": 13, "size": 5})[0], 400)

    def test_file_on_disk(self):
        with open(os.path.join(HERE, "fixtures", "media", "sample.txt"), "rb") as f:
            want = f.read()
        self.assertEqual(self._file(13)[2], want)
        st, h, data = self._file(13, {"Range": "bytes=100-199"})
        self.assertEqual((st, data), (206, want[100:200]))
        self.assertEqual(self.s.json("GET", "/api/media/13", token="tok-sam")[1]["size"], len(want))

    # the live stream ---------------------------------------------------------------------------

    def _open_live(self, token):
        c = self.s.conn(timeout=3)
        c.request("GET", "/api/live", headers={"authorization": "Bearer " + token, "accept": "text/event-stream"})
        r = c.getresponse()
        return c, r

    @staticmethod
    def _read_until(r, buf, needle, limit=3.0):
        end = time.monotonic() + limit
        while needle not in buf:
            if time.monotonic() > end:
                raise AssertionError("no %r in %r" % (needle, buf))
            chunk = r.read1(65536)
            if not chunk:
                raise AssertionError("stream ended; no %r in %r" % (needle, buf))
            buf += chunk
        i = buf.index(needle) + len(needle)
        return buf[:i], buf[i:]

    def test_live_framing(self):
        self.s.ctl("POST", "config", {"keepalive_s": 0.2})
        c, r = self._open_live("tok-sam")
        try:
            self.assertEqual(r.status, 200)
            self.assertEqual(r.getheader("content-type").split(";")[0], "text/event-stream")
            self.assertEqual(r.getheader("transfer-encoding"), "chunked")
            frame, rest = self._read_until(r, b"", b"\n\n")
            self.assertTrue(frame.startswith(b"event: hello\ndata: "))
            hello = json.loads(frame[len(b"event: hello\ndata: "):])
            self.assertEqual((hello["user_id"], hello["online"]), (3, [3]))
            sent = [
                ({"username": "sam", "event": "chat", "data": {"z": 1, "a": 2}}, b'event: chat\ndata: {"z":1,"a":2}\n\n'),
                ({"user_id": 3, "data_text": "1\n2"}, b"data: 1\ndata: 2\n\n"),
                ({"token": "tok-sam", "raw": "event: x\r\ndata: 5\r\n\r\n"}, b"event: x\r\ndata: 5\r\n\r\n"),
                ({"user_id": 3, "chunks": ["event: y\nda", "ta: 6\n\n"], "gap_ms": 50}, b"event: y\ndata: 6\n\n"),
            ]
            for body, want in sent:
                self.assertEqual(self.s.ctl("POST", "live", body)["delivered"], 1)
                got, rest = self._read_until(r, rest, want)
                self.assertEqual(got.replace(b": keep-alive\n\n", b""), want)
            _, rest = self._read_until(r, rest, b": keep-alive\n\n")
            # another user coming and going shows as presence
            c2, r2 = self._open_live("tok-olive")
            _, rest = self._read_until(r, rest, b'event: presence\ndata: {"user_id":1,"online":true}\n\n')
            c2.close()
            _, rest = self._read_until(r, rest, b'event: presence\ndata: {"user_id":1,"online":false}\n\n')
            # an event for someone else does not arrive; revoking the token ends the answer
            self.assertEqual(self.s.ctl("POST", "live", {"user_id": 2, "event": "nope"})["delivered"], 0)
            self.s.ctl("POST", "revoke", {"token": "tok-sam"})
            while True:
                chunk = r.read1(65536)
                if not chunk:
                    break
                rest += chunk
            self.assertNotIn(b"nope", rest)
        finally:
            c.close()
        self.assertEqual(self.s.json("GET", "/api/live", token="nobody")[0], 401)

    # the control surface -------------------------------------------------------------------------

    def test_next_answer_replaces(self):
        self.s.ctl("POST", "next", {"path": "/api/titles", "status": 429, "times": 2,
                                    "body": {"error": "too_many_attempts", "message": "Wait.", "retry_after_s": 42.9}})
        self.s.ctl("POST", "next", {"path": "/api/health", "status": 502, "text": "<html>Bad gateway</html>"})
        self.s.ctl("POST", "next", {"path": "/api/auth/", "match": "prefix", "method": "POST", "status": 500,
                                    "body": {"error": None}})
        for _ in range(2):
            st, h, data = self.s.call("GET", "/api/titles", token="tok-sam")
            self.assertEqual((st, data), (429, b'{"error":"too_many_attempts","message":"Wait.","retry_after_s":42.9}'))
        self.assertEqual(self.s.call("GET", "/api/titles", token="tok-sam")[0], 200)
        st, h, data = self.s.call("GET", "/api/health")
        self.assertEqual((st, h["content-type"].split(";")[0], data), (502, "text/html", b"<html>Bad gateway</html>"))
        self.assertEqual(self.s.call("GET", "/api/auth/me", token="tok-sam")[0], 200)  # method filter
        self.assertEqual(self.s.call("POST", "/api/auth/login", {})[2], b'{"error":null}')
        self.assertEqual(self.s.ctl("GET", "next")["items"], [])

    def test_next_answer_faults(self):
        full = self._file(11)[2]
        t0 = time.monotonic()
        self.s.ctl("POST", "next", {"path": "/api/health", "delay_ms": 300})
        self.assertEqual(self.s.call("GET", "/api/health")[0], 200)
        self.assertGreaterEqual(time.monotonic() - t0, 0.3)
        # hold silent: no answer at all, the server goes on answering others
        self.s.ctl("POST", "next", {"path": "/api/time", "hold": True})
        with self.assertRaises(socket.timeout):
            self.s.call("GET", "/api/time", token="tok-sam", timeout=0.5)
        self.assertEqual(self.s.call("GET", "/api/time")[0], 200)
        # close after N bytes of the real body
        self.s.ctl("POST", "next", {"path": "/files/11", "close_after_bytes": 1000})
        c = self.s.conn()
        c.request("GET", "/files/11", headers={"authorization": "Bearer tok-sam"})
        r = c.getresponse()
        with self.assertRaises(http.client.IncompleteRead) as cm:
            r.read()
        self.assertEqual(cm.exception.partial, full[:1000])
        c.close()
        # go silent after N bytes
        self.s.ctl("POST", "next", {"path": "/files/11", "stall_after_bytes": 10})
        c = self.s.conn(timeout=0.5)
        c.request("GET", "/files/11", headers={"authorization": "Bearer tok-sam"})
        r = c.getresponse()
        self.assertEqual(r.read(10), full[:10])
        with self.assertRaises(socket.timeout):
            r.read(1)
        c.close()
        # a stall window: silent for stall_ms, then the rest of the body
        self.s.ctl("POST", "next", {"path": "/files/11", "stall_after_bytes": 10, "stall_ms": 800})
        c = self.s.conn(timeout=5)
        c.request("GET", "/files/11", headers={"authorization": "Bearer tok-sam", "Range": "bytes=0-99"})
        r = c.getresponse()
        self.assertEqual(r.read(10), full[:10])
        t0 = time.monotonic()
        self.assertEqual(r.read(), full[10:100])
        self.assertGreaterEqual(time.monotonic() - t0, 0.7)
        c.close()
        # a wrong Content-Range on a real 206
        self.s.ctl("POST", "next", {"path": "/files/11", "content_range": "bytes 7-16/1048699"})
        st, h, data = self._file(11, {"Range": "bytes=0-9"})
        self.assertEqual((st, h["content-range"], data), (206, "bytes 7-16/1048699", full[:10]))

    def test_gate_holds_until_opened(self):
        import threading
        self.s.ctl("POST", "next", {"path": "/api/health", "gate": "g1"})
        got = []
        t = threading.Thread(target=lambda: got.append(self.s.call("GET", "/api/health")[0]))
        t.start()
        deadline = time.monotonic() + 5
        while not self.s.requests("/api/health") and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertEqual(self.s.requests("/api/health")[0]["status"], 0)
        self.assertEqual(got, [])
        self.s.ctl("POST", "gate", {"gate": "g1"})
        t.join(5)
        self.assertEqual(got, [200])
        # An open gate stays open until the reset.
        self.s.ctl("POST", "next", {"path": "/api/health", "gate": "g1"})
        self.assertEqual(self.s.call("GET", "/api/health")[0], 200)

    def test_watchlist_groups(self):
        cases = [  # (query, token, {title id: (wanted_by, of, all)})
            ("", "tok-olive", {3: (2, 4, False)}),
            ("?scope=me", "tok-olive", {3: (1, 1, True)}),
            ("?circle=12", "tok-olive", {3: (2, 2, True)}),
            ("?with=3", "tok-olive", {3: (2, 2, True)}),
            ("?with=2", "tok-olive", {3: (1, 2, False)}),
            ("?scope=me", "tok-ada", {}),
        ]
        for query, token, want in cases:
            with self.subTest(query=query, token=token):
                st, body = self.s.json("GET", "/api/watchlist" + query, token=token)
                self.assertEqual(st, 200)
                got = {i["title"]["id"]: (i["wanted_by"], i["of"], i["all"]) for i in body["items"]}
                self.assertEqual(got, want)
                for i in body["items"]:
                    self.assertEqual(i["both"], i["all"])
        self.assertEqual(self.s.json("GET", "/api/watchlist?circle=99", token="tok-olive")[0], 404)

    def test_watch_history_and_recaps(self):
        entry = {"media_file_id": 11, "started_at": "2026-01-01T00:00:00.000Z",
                 "ended_at": "2026-01-01T00:01:00.000Z", "from_s": 0, "to_s": 60}
        self.assertEqual(self.s.json("POST", "/api/watch-history", entry, token="tok-sam")[0], 201)
        world = self.s.ctl("GET", "world")
        self.assertEqual(world["watch_history"], [dict(entry, user_id=3)])
        self.assertEqual(self.s.json("GET", "/api/recap/years", token="tok-sam"),
                         (200, {"years": [2028, 2027, 2026]}))
        st, body = self.s.json("GET", "/api/recap?year=2028&circle=12", token="tok-olive")
        self.assertEqual(st, 200)
        self.assertEqual([p["user"]["id"] for p in body["people"]], [1, 3])
        self.assertEqual((body["group"]["kind"], body["group"]["circle_id"]), ("circle", 12))
        st, body = self.s.json("GET", "/api/recap?year=2028&scope=me", token="tok-olive")
        self.assertEqual([p["user"]["id"] for p in body["people"]], [1])
        self.assertEqual(self.s.json("GET", "/api/recap?year=2024", token="tok-olive")[0], 404)

    def test_record(self):
        body = b'{"z":1,"a":{"y":7.0,"b":null},"m":[3.5]}'
        st, _, _ = self.s.call("POST", "/api/events?x=a%2Bb&y=+&e=", body,
                               token="tok-sam", headers={"Content-Type": "application/json", "X-Custom": "v 1"})
        self.assertEqual(st, 200)
        e, = self.s.requests("/api/events")
        self.assertEqual((e["method"], e["path"], e["query"], e["status"]), ("POST", "/api/events", "x=a%2Bb&y=+&e=", 200))
        self.assertEqual(e["query_items"], [["x", "a+b"], ["y", " "], ["e", ""]])
        self.assertIn(["X-Custom", "v 1"], e["headers"])
        self.assertIn(["authorization", "Bearer tok-sam"], [[k.lower(), v] for k, v in e["headers"]])
        self.assertEqual(body_of(e), body)
        self.assertEqual(json.dumps(e["json"], separators=(",", ":")).encode(), body)  # key order and 7.0 kept
        # multipart parts
        boundary = "XyZ"
        mp = ("--XyZ\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n"
              "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a\\\"b.log\"\r\n"
              "Content-Type: text/plain\r\n\r\n12345\r\n--XyZ--\r\n").encode()
        st, _, _ = self.s.call("POST", "/api/logs/reports", mp, token="tok-sam",
                               headers={"Content-Type": "multipart/form-data; boundary=" + boundary})
        self.assertEqual(st, 200)
        e, = self.s.requests("/api/logs/reports")
        note, f = e["multipart"]
        self.assertEqual((note["name"], note["filename"], note["value"], note["size"]), ("note", None, "hello", 5))
        self.assertEqual((f["name"], f["filename"], f["filename_raw"], f["content_type"], f["size"]),
                         ("file", 'a"b.log', 'a\\"b.log', "text/plain", 5))
        # the control surface itself is not recorded; /__test/requests can be cleared
        self.assertEqual([x for x in self.s.requests() if x["path"].startswith("/__test")], [])
        self.s.ctl("DELETE", "requests")
        self.assertEqual(self.s.requests(), [])

    def test_clock(self):
        self.s.ctl("POST", "clock", {"skew_ms": 60000, "delay_ms": 300})
        t0 = time.time()
        st, body = self.s.json("GET", "/api/time", token="tok-sam")
        t1 = time.time()
        self.assertGreaterEqual(t1 - t0, 0.3)
        self.assertTrue(t0 * 1000 + 59000 <= body["now_ms"] <= t1 * 1000 + 61000)

    def test_clock_jitter_is_seeded(self):
        from srv.live import ClockJitter
        a, b = ClockJitter(), ClockJitter()
        a.reseed(7)
        b.reseed(7)
        first = [a.delay_ms(50, 20) for _ in range(50)]
        self.assertEqual(first, [b.delay_ms(50, 20) for _ in range(50)])
        self.assertTrue(all(30 <= d <= 70 for d in first))
        self.assertGreater(max(first) - min(first), 20)
        self.assertEqual(a.delay_ms(50, 0), 50.0)

    def test_clock_read_part_way(self):
        # The reading sits read_at of the way through the delay: with 0.5 and
        # 600 ms it is far from both ends of the round trip, whatever the load.
        for read_at, lo, hi in ((0.5, 0.2, 0.4), (1.0, 0.5, 0.7)):
            with self.subTest(read_at=read_at):
                self.s.ctl("POST", "clock", {"skew_ms": 5000, "delay_ms": 600, "read_at": read_at})
                t0 = time.time()
                _, body = self.s.json("GET", "/api/time")
                t1 = time.time()
                self.assertGreaterEqual(t1 - t0, 0.6)
                at = (body["now_ms"] - 5000) / 1000.0 - t0
                self.assertTrue(lo <= at <= hi + (t1 - t0 - 0.6), (at, t1 - t0))

    def test_live_streams_opened_per_token(self):
        for _ in range(2):
            c, _ = self._open_live("tok-sam")
            c.close()
        c, _ = self._open_live("tok-olive")
        try:
            opened = self.s.ctl("GET", "live")["opened"]
            self.assertEqual((opened.get("tok-sam"), opened.get("tok-olive")), (2, 1))
        finally:
            c.close()
        self.s.ctl("POST", "reset")
        self.assertEqual(self.s.ctl("GET", "live")["opened"], {})

    def test_keep_alive(self):
        c = self.s.conn()
        try:
            for token, status in (("tok-sam", 200), ("nobody", 401), ("tok-sam", 200)):
                c.request("GET", "/api/health" if status == 200 else "/api/titles",
                          headers={"authorization": "Bearer " + token})
                r = c.getresponse()
                r.read()
                self.assertEqual(r.status, status)
                sock = c.sock
            self.assertIs(c.sock, sock)
        finally:
            c.close()


class SpeedTestDownloadTest(PeerCase):
    """GET /api/speedtest: the network it reports, shaping, the gap rule and the empty variant."""

    def test_network_rate_gap_and_empty(self):
        st, h, body = self.s.call("GET", "/api/speedtest?bytes=70000", token="tok-olive")
        self.assertEqual((st, len(body), h["x-ombla-net"], h["x-ombla-client-addr"]), (200, 70000, "lan", "127.0.0.1"))
        # A second test within 5 s of the last one of the same sign-in.
        self.assertEqual(self.s.call("GET", "/api/speedtest?bytes=10", token="tok-olive")[0], 429)
        self.assertEqual(self.s.call("GET", "/api/speedtest?bytes=10", token="tok-sam")[0], 200)
        self.s.ctl("POST", "streaming", {"speed": {"rate_bps": 4000000, "min_gap_ms": 0},
                                         "nets": {"tok-olive": {"client_addr": "198.51.100.7"}}})
        t0 = time.monotonic()
        st, h, body = self.s.call("GET", "/api/speedtest?bytes=250000", token="tok-olive")
        took = time.monotonic() - t0
        self.assertEqual((st, len(body), h["x-ombla-net"], h["x-ombla-client-addr"]), (200, 250000, "wan", "198.51.100.7"))
        self.assertGreater(took, 0.4)  # 250,000 bytes at 500,000 B/s
        self.assertLess(took, 1.5)
        _, status = self.s.json("GET", "/api/streaming", token="tok-olive")
        self.assertEqual((status["net"], status["client_addr"]), ("wan", "198.51.100.7"))
        self.s.ctl("POST", "streaming", {"speed": {"empty": True}, "nets": {"tok-olive": None}})
        st, h, body = self.s.call("GET", "/api/speedtest?bytes=250000", token="tok-olive")
        self.assertEqual((st, body, h["x-ombla-net"]), (200, b"", "lan"))
        log = self.s.ctl("GET", "streaming")["speed_log"]
        self.assertEqual([e["bytes"] for e in log], [70000, 10, 250000, 250000])

    def test_stream_capability_switch(self):
        self.s.ctl("POST", "streaming", {"stream_cap": False})
        _, info = self.s.json("GET", "/api/server/info")
        self.assertNotIn("stream.v1", info["capabilities"])
        self.s.ctl("POST", "streaming", {"stream_cap": True})
        _, info = self.s.json("GET", "/api/server/info")
        self.assertIn("stream.v1", info["capabilities"])


class LinkSignInTest(PeerCase):
    """Code sign-in, remote pairing and the fake TV of the device-link rendezvous."""

    def test_code_sign_in_round(self):
        st, start = self.s.json("POST", "/api/auth/link/start", {"device": {"name": "Den TV", "device_uid": "d9"}})
        self.assertEqual((st, len(start["code"])), (200, 6))
        poll = {"link_id": start["link_id"], "secret": start["secret"]}
        self.assertEqual(self.s.json("POST", "/api/auth/link/poll", poll)[0], 202)
        self.assertEqual(self.s.json("POST", "/api/auth/link/poll", dict(poll, secret="x"))[0], 404)
        self.assertEqual(self.s.json("GET", "/api/auth/link/" + start["code"])[0], 401)
        st, found = self.s.json("GET", "/api/auth/link/" + start["code"], token="tok-sam")
        self.assertEqual((st, found["device"]["name"]), (200, "Den TV"))
        self.assertEqual(self.s.json("POST", "/api/auth/link/approve", {"code": "000000"}, token="tok-sam")[0], 404)
        self.assertEqual(self.s.json("POST", "/api/auth/link/approve", {"code": start["code"]}, token="tok-sam")[0],
                         200)
        st, signed = self.s.json("POST", "/api/auth/link/poll", poll)
        self.assertEqual((st, signed["user"]["username"]), (200, "sam"))
        self.assertEqual(self.s.json("GET", "/api/me", token=signed["token"])[0], 200)
        self.assertEqual(self.s.json("POST", "/api/auth/link/poll", poll)[0], 410)
        self.assertEqual(self.s.json("GET", "/api/auth/link/" + start["code"], token="tok-sam")[0], 404)

    def test_remote_pairing_round(self):
        """A TV's code pairs a remote; each side sees the other; commands need the pairing."""
        def login(name, uid):
            _, b = self.s.json("POST", "/api/auth/login", {"username": name, "password": name + "-pw",
                                                            "device": {"device_uid": uid, "name": uid}})
            return b["token"]
        tv, phone = login("olive", "den-tv"), login("olive", "phone")
        st, c = self.s.json("POST", "/api/remote/code", token=tv)
        self.assertEqual((st, len(c["code"]), c["code"].isdigit()), (200, 6, True))
        self.assertRegex(c["expires_at"], r"Z$")
        st, paired = self.s.json("POST", "/api/remote/pair", {"code": c["code"]}, token=phone)
        self.assertEqual(list(paired), ["pairing_id", "tv"])
        self.assertEqual((st, paired["tv"]["name"], paired["tv"]["online"]), (200, "den-tv", False))
        _, mine = self.s.json("GET", "/api/remote/pairings", token=phone)
        self.assertEqual([(p["pairing_id"], p["name"]) for p in mine["tvs"]], [(paired["pairing_id"], "den-tv")])
        self.assertEqual(mine["tvs"][0]["paired_by"], {"display_name": "Olive"})
        _, theirs = self.s.json("GET", "/api/remote/pairings", token=tv)
        self.assertEqual(([p["name"] for p in theirs["remotes"]], theirs["tvs"]), (["phone"], []))
        tv_id = paired["tv"]["device_id"]
        st, sent = self.s.json("POST", "/api/remote/%d" % tv_id, {"type": "key", "key": "up"}, token=phone)
        self.assertEqual((st, sent), (200, {"delivered": False}))
        self.assertEqual(self.s.json("POST", "/api/remote/%d" % tv_id, {}, token="tok-sam")[0], 404)
        self.assertEqual(self.s.json("POST", "/api/remote/state", {"v": 1}, token=tv)[0], 200)
        path = "/api/remote/pairings/%d" % paired["pairing_id"]
        self.assertEqual(self.s.json("DELETE", path, token="tok-sam")[0], 404)
        self.assertEqual(self.s.json("DELETE", path, token=tv)[0], 200)
        self.assertEqual(self.s.json("GET", "/api/remote/pairings", token=phone)[1]["tvs"], [])
        self.assertEqual(self.s.json("POST", "/api/remote/pair", {"code": c["code"]}, token=phone)[0], 404,
                         "a code pairs once")

    def test_couch_seats_and_invites(self):
        s = self.s.ctl("POST", "together/session", {"host": "olive", "participants": [{"user": "ada"}]})
        st, after = self.s.json("PUT", "/api/together/%s/couch" % s["id"], {"user_ids": [3, 99]}, token="tok-olive")
        self.assertEqual((st, after["couches"][0]["lead_id"]), (200, 1))
        self.assertEqual([p["username"] for p in after["couches"][0]["people"]], ["sam"])
        self.assertEqual(self.s.json("PUT", "/api/together/%s/couch" % s["id"], {"user_ids": "x"},
                                     token="tok-olive")[0], 400)
        self.assertEqual(self.s.json("PUT", "/api/together/%s/couch" % s["id"], {"user_ids": []},
                                     token="tok-gus")[0], 403)
        _, invited = self.s.json("POST", "/api/together", {"title_id": 1, "invite_user_ids": [3]}, token="tok-ada")
        _, inv = self.s.json("GET", "/api/together/invites", token="tok-sam")
        self.assertEqual(([x["id"] for x in inv["together"]], inv["dates"]), ([invited["id"]], []))
        self.assertEqual(self.s.json("POST", "/api/together/couch", {"people": []}, token="tok-sam")[0], 200)
        emptied = self.s.json("PUT", "/api/together/%s/couch" % s["id"], {"user_ids": []}, token="tok-olive")[1]
        self.assertEqual(emptied["couches"], [], "an emptied seat is said, not left out")

    def test_couch_writes_of_each_profile_keep_their_token(self):
        # A TV writes for everyone on its couch, each with their own sign-in.
        entry = {"media_file_id": 11, "started_at": "2026-01-01T00:00:00.000Z",
                 "ended_at": "2026-01-01T00:01:00.000Z", "from_s": 0, "to_s": 60}
        for token in ("tok-ada", "tok-sam"):
            self.assertEqual(self.s.json("PUT", "/api/watch-state/11",
                                         {"position_s": 60, "duration_s": 120, "completed": False}, token=token)[0], 200)
            self.assertEqual(self.s.json("POST", "/api/watch-history", entry, token=token)[0], 201)
        report = {"user_ids": [1, 2, 3], "title_id": 1, "watched_s": 60.0}
        self.assertEqual(self.s.json("POST", "/api/together/couch", report, token="tok-olive"), (200, {"ok": True}))
        seen = [(e["method"], e["path"], dict((k.lower(), v) for k, v in e["headers"])["authorization"])
                for e in self.s.requests("/api/*")]
        self.assertEqual(seen, [("PUT", "/api/watch-state/11", "Bearer tok-ada"),
                                ("POST", "/api/watch-history", "Bearer tok-ada"),
                                ("PUT", "/api/watch-state/11", "Bearer tok-sam"),
                                ("POST", "/api/watch-history", "Bearer tok-sam"),
                                ("POST", "/api/together/couch", "Bearer tok-olive")])
        self.assertEqual([h["user_id"] for h in self.s.ctl("GET", "world")["watch_history"]], [2, 3])
        self.assertEqual(self.s.ctl("GET", "remote")["couch"], [{"user_id": 1, "report": report}])
        states = self.s.json("GET", "/api/watch-state", token="tok-sam")[1]
        self.assertIn(11, [w["media_file_id"] for w in states["items"]])
        for caps in (["profiles.v1", "couch_seats.v1"], ["couch_seats.v1"], []):
            self.s.ctl("POST", "config", {"capabilities": caps})
            self.assertEqual(self.s.json("GET", "/api/me", token="tok-olive")[1]["capabilities"], caps)

    def test_capabilities_through_config(self):
        cfg = self.s.ctl("POST", "config", {"capabilities": ["remote.v1"]})
        self.assertEqual(cfg["capabilities"], ["remote.v1"])
        self.assertEqual(self.s.json("GET", "/api/me", token="tok-sam")[1]["capabilities"], ["remote.v1"])

    def test_fake_tv_modes(self):
        st, body = self.s.json("POST", "/ombla-link/v1", {"rid": "r", "server": "http://h"})
        self.assertEqual((st, len(body["code"]), body["name"]), (200, 6, "Living room TV"))
        cases = [("refuse", 403, "message"), ("no_code", 200, "name"), ("bad_code", 200, "code")]
        for mode, status, key in cases:
            with self.subTest(mode=mode):
                self.assertEqual(self.s.json("POST", "/fake-tv/mode", {"mode": mode})[0], 200)
                st, body = self.s.json("POST", "/ombla-link/v1", {"rid": "r", "server": "http://h"})
                self.assertEqual(st, status)
                self.assertIn(key, body)
        self.assertEqual(self.s.json("POST", "/fake-tv/mode", {"mode": "dance"})[0], 400)
        self.s.ctl("POST", "reset")
        self.assertEqual(self.s.json("POST", "/ombla-link/v1", {"rid": "r", "server": "http://h"})[0], 200)


class HomeRowsTest(unittest.TestCase):
    def test_extra_rows_and_per_user_flags(self):
        s = Peer("--fixture", os.path.join(HERE, "..", "qml", "fixtures", "home_page.json"))
        try:
            st, home = s.json("GET", "/api/home", token="tok-olive")
            self.assertEqual(st, 200)
            rows = {r["id"]: r for r in home["rows"]}
            self.assertEqual((rows["cosy"]["kind"], len(rows["cosy"]["items"])), ("seasonal", 6))
            because = rows["because-1"]
            self.assertEqual(("title" in because, because["seed"]["name"], len(because["items"])),
                             (False, "Film 7", 2))
            flags = [s.json("GET", "/api/me", token=t)[1]["features"].get("seasonal_rows", "absent")
                     for t in ("tok-olive", "tok-sam")]
            self.assertEqual(flags, ["absent", False])
        finally:
            s.stop()


class StartStopTest(unittest.TestCase):
    def test_min_app_switch_and_clean_stop(self):
        s = Peer("--min-app", "2.0.0", "--keepalive", "0.2")
        live = held = None
        try:
            st, body = s.json("GET", "/api/titles", token="tok-sam", headers={"x-ombla-app": "1.9.9; linux"})
            self.assertEqual((st, body["min_app"]), (426, "2.0.0"))
            live = s.conn()
            live.request("GET", "/api/live", headers={"authorization": "Bearer tok-sam"})
            self.assertEqual(live.getresponse().status, 200)
            s.ctl("POST", "next", {"path": "/api/health", "hold": True})
            held = s.conn()
            held.request("GET", "/api/health")
            # Stop only once the server holds the request (status 0), so the
            # stop below has a held request to end.
            deadline = time.monotonic() + 10
            while not any(e["status"] == 0 for e in s.requests("/api/health")):
                self.assertLess(time.monotonic(), deadline, "request never held")
                time.sleep(0.02)
        finally:
            t0 = time.monotonic()
            rc = s.stop()
            for c in (live, held):
                if c is not None:
                    c.close()
        self.assertEqual(rc, 0)
        self.assertLess(time.monotonic() - t0, 3)

    def test_tls_listener(self):
        s = Peer("--tls-port", "0")
        try:
            if "TLS_PORT" not in s.facts:
                self.skipTest("no TLS listener (openssl missing)")
            ctx = ssl.create_default_context(cafile=s.facts["TLS_CERT"])
            c = http.client.HTTPSConnection("127.0.0.1", int(s.facts["TLS_PORT"]), context=ctx, timeout=5)
            c.request("GET", "/api/server/info")
            r = c.getresponse()
            self.assertEqual((r.status, json.loads(r.read())["product"]), (200, "Ombla"))
            c.close()
            self.assertEqual(s.requests("/api/server/info")[-1]["listener"], "https")
            self.assertRegex(s.facts["TLS_SPKI_SHA256"], r"^[A-Za-z0-9+/]{43}=$")
        finally:
            s.stop()


if __name__ == "__main__":
    unittest.main()


class ScheduleTest(unittest.TestCase):
    """The default world with the schedule fixture: planning a date from an entry."""

    @classmethod
    def setUpClass(cls):
        import tempfile
        cls.tmp = tempfile.TemporaryDirectory()
        with open(os.path.join(HERE, "fixtures", "default.json"), encoding="utf-8") as f:
            world = json.load(f)
        with open(os.path.join(HERE, "fixtures", "schedule.json"), encoding="utf-8") as f:
            world["schedule"] = json.load(f)["schedule"]
        path = os.path.join(cls.tmp.name, "world.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(world, f)
        cls.s = Peer("--fixture", path)

    @classmethod
    def tearDownClass(cls):
        cls.s.stop()
        cls.tmp.cleanup()

    def setUp(self):
        self.s.ctl("POST", "reset")

    def test_plan_answers_a_date_and_adds_the_plan(self):
        body = b'{"guest_ids":[3],"release_time":"20:00","request":true,"more":[{"title_id":2},{"title_id":1}]}'
        st, _, raw = self.s.call("POST", "/api/schedule/62/plan", body, token="tok-olive",
                                 headers={"Content-Type": "application/json"})
        self.assertEqual(st, 200)
        date = json.loads(raw)
        self.assertEqual(date["status"], "proposed")
        self.assertEqual([g["user"]["username"] for g in date["guests"]], ["sam"])
        self.assertEqual(len(date["request_notes"]), 1)
        e, = self.s.requests("/api/schedule/62/plan")
        self.assertEqual(json.dumps(e["json"], separators=(",", ":")).encode(), body)  # key order kept
        st, sched = self.s.json("GET", "/api/schedule", token="tok-olive")
        entry = next(x for x in sched["items"] if x["id"] == 62)
        self.assertEqual([(p["date_id"], [u["username"] for u in p["with"]]) for p in entry["plans"]],
                         [(date["id"], ["sam"])])
        # no request: no notes; an unknown entry: 404
        st, _, raw = self.s.call("POST", "/api/schedule/61/plan", b'{"starts_at":"2030-01-06T19:00:00.000Z"}',
                                 token="tok-olive", headers={"Content-Type": "application/json"})
        self.assertEqual((st, json.loads(raw)["request_notes"]), (200, []))
        st, _ = self.s.json("POST", "/api/schedule/999/plan", {}, token="tok-olive")
        self.assertEqual(st, 404)
