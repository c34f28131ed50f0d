"""Self-test of the admin routes: they answer what the app sends and turn down what it never does.

Run from this folder: python3 -m unittest test_admin -v
"""

import io
import json
import time
import unittest
import zipfile

from peer import PeerCase

OWNER = "tok-olive"


def form(*parts):
    """A multipart body from (name, filename or None, content type, bytes) parts."""
    boundary = "bnd7MA4YWxkTrZu0gW"
    out = b""
    for name, filename, ctype, data in parts:
        out += b"--" + boundary.encode() + b"\r\n"
        disp = 'form-data; name="%s"' % name
        if filename is not None:
            disp += '; filename="%s"' % filename
        out += ("Content-Disposition: %s\r\n" % disp).encode()
        if ctype:
            out += ("Content-Type: %s\r\n" % ctype).encode()
        out += b"\r\n" + data + b"\r\n"
    out += b"--" + boundary.encode() + b"--\r\n"
    return out, {"content-type": "multipart/form-data; boundary=" + boundary}


class AdminRoutesTest(PeerCase):
    def test_json_routes(self):
        cases = [  # (method, path, body, status)
            ("PATCH", "/api/admin/users/3", {"role": "admin"}, 200),
            ("PATCH", "/api/admin/users/3", {"role": "boss"}, 400),
            ("PATCH", "/api/admin/users/3", {"nickname": "x"}, 400),
            ("PATCH", "/api/admin/users/99", {"label": "x"}, 404),
            ("POST", "/api/admin/invites/501/approve", {"connect_me": False}, 200),
            ("POST", "/api/admin/invites/501/approve", {}, 400),
            ("POST", "/api/admin/connections", {"a": 3, "b": 4, "mode": "introduce", "override": False}, 200),
            ("POST", "/api/admin/connections", {"a": 3, "b": 4, "mode": "introduce"}, 400),
            ("POST", "/api/admin/scan", {"full": False}, 202),
            ("POST", "/api/admin/scan", {"full": True}, 400),
            ("POST", "/api/admin/requests/41/approve", {}, 200),
            ("PATCH", "/api/admin/requests/41", {"status": "declined"}, 400),
            ("PUT", "/api/admin/logs/level", {"level": "loud"}, 400),
            ("PUT", "/api/admin/server/update/schedule", {"mode": "nightly", "hour": 3, "weekday": 2}, 400),
            ("PUT", "/api/admin/server/update/schedule", {"mode": "weekly", "hour": 3, "weekday": 2}, 200),
            ("PUT", "/api/admin/reactions", {"items": [1]}, 400),
            ("PUT", "/api/circles/7/reactions", {"items": []}, 204),
        ]
        for method, path, body, status in cases:
            with self.subTest(method=method, path=path, body=body):
                got, _ = self.s.json(method, path, body, token=OWNER)
                self.assertEqual(got, status)

    def test_queries(self):
        cases = [
            ("DELETE", "/api/admin/devices/801?purge=1", 204),
            ("DELETE", "/api/admin/devices/801?purge=true", 400),
            ("GET", "/api/admin/logs?q=", 400),
            ("GET", "/api/admin/logs?level=warn&limit=200", 200),
            ("GET", "/api/admin/logs/download?format=zip", 200),
            ("GET", "/api/admin/titles?match=some", 400),
        ]
        for method, path, status in cases:
            with self.subTest(path=path):
                got, _, _ = self.s.call(method, path, token=OWNER)
                self.assertEqual(got, status)

    def test_avatar_pack_wants_the_name_first(self):
        name = ("name", None, None, b"Cats")
        pic = ("files", "tabby.png", "image/png", b"\x89PNG")
        for parts, status in [((name, pic), 201), ((pic, name), 400), ((name,), 201)]:
            with self.subTest(parts=[p[0] for p in parts]):
                body, headers = form(*parts)
                got, _, _ = self.s.call("POST", "/api/admin/avatar-packs", body, OWNER, headers)
                self.assertEqual(got, status)

    def test_removals_take_effect(self):
        self.assertEqual(self.s.call("DELETE", "/api/admin/reactions?user_id=3", token=OWNER)[0], 200)
        _, counts = self.s.json("GET", "/api/admin/reactions/counts", token=OWNER)
        self.assertEqual(counts["total"], 1)
        _, made = self.s.json("POST", "/api/admin/collections", {"name": "Cosy", "note": ""}, OWNER)
        path = "/api/admin/collections/%d" % made["id"]
        self.assertEqual(self.s.call("DELETE", path, token=OWNER)[0], 204)
        self.assertEqual(self.s.call("DELETE", path, token=OWNER)[0], 404)

    def test_members_are_turned_away(self):
        for token in ("tok-sam", "tok-gus"):
            with self.subTest(token=token):
                self.assertEqual(self.s.call("GET", "/api/admin/invites", token=token)[0], 403)


class AdminPeopleTest(PeerCase):
    def get(self, path):
        status, body = self.s.json("GET", path, token=OWNER)
        self.assertEqual(status, 200, path)
        return body

    def test_users_carry_devices_last_seen_and_circles(self):
        self.s.ctl("POST", "admin", {"devices": [
            {"id": 8, "user_id": 3, "name": "Tab", "last_seen_ago_s": 60},
            {"id": 9, "user_id": 3, "name": "Phone", "last_seen_ago_s": 7200},
            {"id": 10, "user_id": 3, "name": "Old", "revoked": True, "last_seen_ago_s": 30}]})
        self.s.ctl("POST", "user", {"username": "sam", "invite_policy": "ask"})
        rows = {u["username"]: u for u in self.get("/api/admin/users")["items"]}
        sam = rows["sam"]
        self.assertEqual(sam["device_count"], 2)  # the removed one does not count
        self.assertRegex(sam["last_seen"], r"^\d{4}-")
        self.assertEqual(sam["invite_policy"], "ask")
        self.assertEqual([c["id"] for c in sam["circles"]], [12])
        self.assertNotIn("last_seen", rows["gus"])
        status, body = self.s.json("PATCH", "/api/admin/users/3", {"label": None, "city": None}, OWNER)
        self.assertEqual((status, "label" in body["user"]), (200, False))

    def test_created_invite_joins_and_member_invites_list_with_it(self):
        status, inv = self.s.json("POST", "/api/admin/invites", {"role": "guest", "display_name": "Kit"}, OWNER)
        self.assertEqual((status, inv["status"], inv["created_by"]["id"]), (201, "pending", 1))
        self.assertEqual(inv["url"], "ombla://invite/" + inv["code"])
        self.assertTrue(inv["expires_at"].endswith("Z"))
        for body in ({"role": "owner"}, {"role": "member", "display_name": "  "},
                     {"role": "member", "share_host": False}):
            with self.subTest(body=body):
                self.assertEqual(self.s.json("POST", "/api/admin/invites", body, OWNER)[0], 400)
        status, joined = self.s.json("POST", "/api/auth/join", {"code": inv["code"], "username": "kit",
                                                                "password": "kit-password"})
        self.assertEqual((status, joined["user"]["role"]), (200, "guest"))
        self.s.json("POST", "/api/invites", {"display_name": "Bo"}, "tok-sam")
        codes = [i["code"] for i in self.get("/api/admin/invites")["items"]]
        self.assertEqual(codes[0], "ADMIN-INV-1")
        self.assertTrue(any(c.startswith("MEM-") for c in codes))

    def test_an_access_request_reaches_the_admins_stream(self):
        c = self.s.conn(timeout=3)
        c.request("GET", "/api/live", headers={"authorization": "Bearer " + OWNER})
        r = c.getresponse()
        end = time.monotonic() + 3
        while not any(s["token"] == OWNER for s in self.s.ctl("GET", "live")["streams"]):
            self.assertLess(time.monotonic(), end)
            time.sleep(0.02)
        self.s.json("POST", "/api/access-requests", {"name": "Io", "username": "io", "password": "io-pw"})
        buf = b""
        end = time.monotonic() + 3
        while b"event: account_request\n" not in buf:
            self.assertLess(time.monotonic(), end, buf)
            buf += r.read1(65536)
        r.close()
        c.close()
        names = [a["username"] for a in self.get("/api/admin/access-requests")["items"]]
        self.assertEqual(names, ["rae", "io"])

    def test_connections_audit_and_a_bare_clear(self):
        summary = {row["user"]["id"]: row for row in self.get("/api/admin/connections")["items"]}
        self.assertEqual((summary[1]["connections"], summary[4]["connections"]), (2, 0))
        self.s.json("POST", "/api/admin/connections", {"a": 3, "b": 4, "mode": "introduce", "override": False},
                    OWNER)
        sam = self.get("/api/admin/connections?user_id=3")
        self.assertEqual(sorted(c["user"]["id"] for c in sam["connections"]), [1, 2])
        self.assertEqual([(q["from"]["id"], q["introduced_by"]["id"]) for q in sam["requests"]], [(3, 1), (4, 1)])
        self.assertEqual(self.s.call("DELETE", "/api/admin/connections/3/2", token=OWNER)[0], 204)
        self.assertEqual([e["action"] for e in self.get("/api/admin/audit")["items"]],
                         ["disconnect", "introduce", "connect"])
        self.s.ctl("POST", "admin_people", {"clear_answer": "bare"})
        status, body = self.s.json("DELETE", "/api/admin/reactions?title_id=1", None, OWNER)
        self.assertEqual((status, body), (200, {}))
        self.assertEqual(self.get("/api/admin/reactions/counts")["total"], 1)


class AdminOverviewTest(PeerCase):
    def get(self, path):
        status, body = self.s.json("GET", path, token=OWNER)
        self.assertEqual(status, 200, path)
        return body

    def test_overview_counts_the_world_and_follows_the_records(self):
        o = self.get("/api/admin/overview")
        self.assertEqual(set(o["library"]), {"movies", "shows", "episodes", "files", "total_bytes", "unmatched"})
        self.assertEqual((o["requests_open"], o["version"]), (1, "1.4.0"))
        self.assertEqual(o["devices"][0]["user"]["username"], "sam")
        self.s.ctl("POST", "admin", {
            "library": {"unmatched": 3},
            "scan": {"running": True, "phase": "Probing", "done": 40, "total": 120},
            "now_playing": [{"user": {"username": "ada"}, "title": {"name": "Dark"}, "started_at_ago_s": 60}],
        })
        for _ in range(2):  # a scan set by a test stands still
            o = self.get("/api/admin/overview")
            self.assertEqual((o["scan"]["done"], o["scan"]["running"]), (40, True))
        self.assertNotIn("frozen", o["scan"])
        self.assertEqual(o["library"]["unmatched"], 3)
        self.assertRegex(o["now_playing"][0]["started_at"], r"^\d{4}-\d\d-\d\dT")
        self.assertEqual(self.s.json("POST", "/__test/admin", {"colour": 1})[0], 400)

    def test_health_checklist_and_versions_default_or_recorded(self):
        self.assertEqual(self.get("/api/admin/library/health")["state"], "healthy")
        items = self.get("/api/admin/setup/checklist")["items"]
        self.assertEqual([i["id"] for i in items], ["first_scan", "invites", "tmdb_key"])
        versions = self.get("/api/admin/app-versions")["items"]
        self.assertEqual([(v["platform"], v["version"]) for v in versions], [("linux", "1.4.0")])
        self.s.ctl("POST", "admin", {"health": {"state": "removals_held", "held_removal": 2,
                                                "checked_at_ago_s": 300},
                                     "checklist": {"items": [], "done": True},
                                     "app_versions": {"items": [], "old_devices": 1}})
        h = self.get("/api/admin/library/health")
        self.assertEqual((h["state"], h["held_removal"]), ("removals_held", 2))
        self.assertIn("checked_at", h)
        self.assertEqual(self.get("/api/admin/setup/checklist"), {"items": [], "done": True})
        self.assertEqual(self.get("/api/admin/app-versions")["old_devices"], 1)

    def test_device_detail_sign_out_and_purge(self):
        self.s.ctl("POST", "admin", {"device_details": {"801": {
            "latency_ms": 40, "downloads": [{"status": "queued"}],
            "events": [{"type": "playback_started", "at_ago_s": 10}]}}})
        d = self.get("/api/admin/devices/801")
        self.assertEqual((d["device"]["name"], d["device"]["latency_ms"]), ("Sam's laptop", 40))
        self.assertEqual((len(d["downloads"]), d["events"][0]["type"]), (1, "playback_started"))
        self.assertIn("at", d["events"][0])
        self.assertEqual(self.s.call("DELETE", "/api/admin/devices/801", token=OWNER)[0], 204)
        self.assertIs(self.get("/api/admin/devices")["items"][0]["revoked"], True)
        self.assertEqual(self.s.call("DELETE", "/api/admin/devices/801?purge=1", token=OWNER)[0], 204)
        self.assertEqual(self.get("/api/admin/devices")["items"], [])
        push = ("POST", "/api/admin/devices/801/push-queue")
        self.assertEqual(self.s.json(*push, {"media_file_ids": [11]}, token=OWNER)[0], 404)

    def test_admins_list_every_request(self):
        self.s.ctl("POST", "media_requests", {"add": [{"user_id": 2, "name": "Old", "status": "available"}]})
        items = self.get("/api/requests")["items"]
        self.assertEqual([r["user"]["username"] for r in items], ["ada", "sam", "sam"])
        _, mine = self.s.json("GET", "/api/requests", token="tok-sam")
        self.assertEqual(len(mine["items"]), 2)


if __name__ == "__main__":
    unittest.main()


ADMIN = "tok-ada"


class AdminSettingsTest(PeerCase):
    def test_writes_keep_to_the_keys_sent_and_keys_stay_secret(self):
        st, s = self.s.json("GET", "/api/admin/settings", token=OWNER)
        self.assertEqual(st, 200)
        self.assertEqual((s["upload_cap_mbps"], s["features"]["games"], s["tmdb_configured"]), (0, True, False))
        st, s = self.s.json("PUT", "/api/admin/settings", {"tmdb_api_key": " k-123 "}, token=OWNER)
        self.assertEqual((st, s["tmdb_configured"]), (200, True))
        self.assertNotIn("k-123", json.dumps(s))
        self.assertNotIn("k-123", json.dumps(self.s.json("GET", "/api/admin/settings", token=OWNER)[1]))
        self.assertEqual(self.s.ctl("POST", "settings", {})["api_keys"], {"tmdb_api_key": "k-123"})
        _, s = self.s.json("PUT", "/api/admin/settings", {"features": {"badges": False}}, token=OWNER)
        self.assertEqual([k for k, v in s["features"].items() if not v], ["badges"])

    def test_refusals(self):
        cases = [  # (token, body, status)
            (OWNER, {"upload_cap_mbps": 3.0}, 400),
            (OWNER, {"upload_cap_mbps": -1}, 400),
            (OWNER, {"upload_cap_mbps": 3}, 200),
            (OWNER, {"uncapped_window": {"start": "1:00", "end": "07:00"}}, 400),
            (OWNER, {"uncapped_window": None}, 200),
            (OWNER, {"server_name": None}, 200),
            (OWNER, {"people_directory": True}, 400),
            (OWNER, {"features": {"chess": True}}, 400),
            (OWNER, {"omdb_api_key": "  "}, 400),
            (OWNER, {"colour": "red"}, 400),
            (ADMIN, {"access_requests": False}, 403),
            (ADMIN, {"share_usage_stats": True}, 403),
            (ADMIN, {"usage_stats_prompt_dismissed": True}, 403),
            (ADMIN, {"member_invites": False}, 200),
        ]
        for token, body, status in cases:
            with self.subTest(token=token, body=body):
                self.assertEqual(self.s.json("PUT", "/api/admin/settings", body, token=token)[0], status)

    def test_the_prompt_goes_once_answered(self):
        for body in ({"usage_stats_prompt_dismissed": True}, {"share_usage_stats": True}):
            with self.subTest(body=body):
                self.s.ctl("POST", "settings", {"settings": {"usage_stats_prompt": True}})
                _, s = self.s.json("PUT", "/api/admin/settings", body, token=OWNER)
                self.assertIs(s["usage_stats_prompt"], False)
                self.assertNotIn("usage_stats_prompt_dismissed", s)

    def test_metrics_history_and_preview(self):
        _, m = self.s.json("GET", "/api/admin/metrics", token=OWNER)
        self.assertEqual([h["status"] for h in m["history"]], ["sent", "failed"])
        self.assertEqual(self.s.json("GET", "/api/admin/metrics/preview", token=OWNER)[0], 200)
        self.s.ctl("POST", "settings", {"preview": None})
        self.assertEqual(self.s.json("GET", "/api/admin/metrics/preview", token=OWNER)[0], 503)


class AdminLogsTest(PeerCase):
    def page(self, query=""):
        st, p = self.s.json("GET", "/api/admin/logs" + query, token=OWNER)
        self.assertEqual(st, 200, query)
        return p

    def test_pages_filters_and_tail(self):
        p = self.page("?limit=5")
        seqs = [l["seq"] for l in p["items"]]
        self.assertEqual(seqs, sorted(seqs, reverse=True))
        self.assertEqual((len(seqs), p["has_more"], p["cursor"], p["level"]), (5, True, seqs[0], "info"))
        self.assertEqual(set(p["items"][0]), {"seq", "time", "level", "component", "msg", "fields"})
        older = self.page("?limit=5&before=%d" % seqs[-1])
        self.assertLess(older["items"][0]["seq"], seqs[-1])
        self.assertEqual({l["level"] for l in self.page("?level=warn")["items"]}, {"warn", "error"})
        self.assertEqual({l["component"] for l in self.page("?component=auth,scan")["items"]}, {"auth", "scan"})
        self.assertEqual([l["msg"] for l in self.page("?since=15m&component=auth")["items"]], ["signed in"])
        self.assertEqual({l["fields"]["session_id"] for l in self.page("?session=ts-1")["items"]}, {"ts-1"})
        added = self.s.ctl("POST", "logs", {"lines": [{"msg": "one"}, {"msg": "two"},
                                                      {"msg": "quiet", "level": "debug"}]})["added"]
        self.assertEqual(len(added), 2, "a debug line is not kept at info")
        tail = self.page("?after=%d&limit=500" % p["cursor"])
        self.assertEqual([l["msg"] for l in tail["items"]], ["two", "one"])
        self.assertEqual((tail["cursor"], tail["has_more"]), (added[-1], False))
        self.assertEqual(self.page("?after=%d&limit=1" % p["cursor"])["cursor"], added[0])

    def test_requests_become_lines_when_asked(self):
        self.s.ctl("POST", "logs", {"log_requests": True})
        self.s.json("GET", "/api/admin/settings", token=OWNER)
        line = self.page()["items"][0]
        self.assertEqual((line["component"], line["msg"], line["fields"]["user"]),
                         ("api", "GET /api/admin/settings 200", "olive"))

    def test_download_and_level(self):
        st, _, body = self.s.call("GET", "/api/admin/logs/download?format=zip&component=scan", token=OWNER)
        self.assertEqual(st, 200)
        with zipfile.ZipFile(io.BytesIO(body)) as z:
            text = z.read(z.namelist()[0]).decode()
        self.assertIn("[scan] library scan started", text)
        self.assertNotIn("[auth]", text)
        self.assertEqual(self.s.call("GET", "/api/admin/logs/download?format=zip&limit=5", token=OWNER)[0], 400)
        self.assertEqual(self.s.json("PUT", "/api/admin/logs/level", {"level": "warn"}, token=OWNER),
                         (200, {"level": "warn"}))
        self.assertEqual(self.page()["level"], "warn")


class AdminReportsTest(PeerCase):
    def test_an_upload_is_listed_with_its_file(self):
        body, headers = form(("file", "ombla-diagnostics-20260302-0905.zip", "application/zip", b"PK\x03\x04zz"),
                             ("note", None, None, b"it froze"))
        headers["x-ombla-app"] = "1.4.0; linux"
        self.assertEqual(self.s.call("POST", "/api/logs/reports", body, "tok-sam", headers)[0], 200)
        _, listing = self.s.json("GET", "/api/admin/logs/reports", token=OWNER)
        first = listing["items"][0]
        self.assertEqual((first["user"]["username"], first["note"], first["size"], first["app_version"],
                          first["platform"]), ("sam", "it froze", 6, "1.4.0", "linux"))
        st, _, data = self.s.call("GET", "/api/admin/logs/reports/%d/file" % first["id"], token=OWNER)
        self.assertEqual((st, data), (200, b"PK\x03\x04zz"))
        self.assertEqual(self.s.call("DELETE", "/api/admin/logs/reports/%d" % first["id"], token=OWNER)[0], 204)
        self.assertEqual(self.s.call("GET", "/api/admin/logs/reports/%d/file" % first["id"], token=OWNER)[0], 404)

    def test_fixtures(self):
        names = ["bundle", "dirs", "truncated", "bomb", "liar", "many", "plain", "invalid_utf8", "size:0"]
        # The first use of the fixtures makes them (the bomb's 64 MiB among them): a busy machine
        # takes seconds.
        st, _, data = self.s.call("POST", "/__test/reports", {"replace": True, "reports": [
            {"fixture": n, "user_id": 3, "file_name": n} for n in names]}, timeout=120)
        self.assertEqual(st, 200)
        items = json.loads(data)["items"]
        sizes = {}
        for r in items:
            st, _, data = self.s.call("GET", "/api/admin/logs/reports/%d/file" % r["id"], token=OWNER)
            self.assertEqual((st, len(data)), (200, r["size"]), r["file_name"])
            sizes[r["file_name"]] = data
        with zipfile.ZipFile(io.BytesIO(sizes["bomb"])) as z:
            self.assertEqual(z.infolist()[0].file_size, 64 * 1024 * 1024)
        with zipfile.ZipFile(io.BytesIO(sizes["liar"])) as z:
            self.assertEqual(z.infolist()[0].file_size, 1000)
        self.assertLess(len(sizes["bomb"]), 1024 * 1024)
        with zipfile.ZipFile(io.BytesIO(sizes["many"])) as z:
            self.assertEqual(len(z.namelist()), 10000)
        self.assertEqual(sizes["size:0"], b"")
        self.assertEqual(self.s.json("POST", "/__test/reports", {"reports": [{"fixture": "nope"}]})[0], 400)
