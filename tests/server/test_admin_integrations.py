"""Self-test of the integrations, mail and server-update routes: stored secrets never come back,
mail is the owner's, and a started update takes the server down and brings it back.

Run from this folder: python3 -m unittest test_admin_integrations -v
"""

import unittest

from peer import PeerCase

OWNER = "tok-olive"
ADMIN = "tok-ada"


class IntegrationsTest(PeerCase):
    def test_a_connection_keeps_its_key_to_itself(self):
        st, _ = self.s.json("PUT", "/api/admin/integrations/radarr", {"base_url": "http://h:7878", "enabled": True},
                            token=OWNER)
        self.assertEqual(st, 400, "a first save needs its key")
        st, body = self.s.json("PUT", "/api/admin/integrations/radarr",
                               {"base_url": "http://h:7878", "api_key": "k", "web_url": None, "path_mappings": []},
                               token=OWNER)
        self.assertEqual(st, 200)
        st, got = self.s.json("GET", "/api/admin/integrations", None, token=OWNER)
        self.assertNotIn("api_key", got["radarr"])
        self.assertTrue(got["radarr"]["api_key_set"])
        self.assertEqual(got["radarr"]["status"]["version"], "5.2.6")
        self.assertNotIn("sonarr", got)
        cases = [  # (body, answer) of a test against the saved key
            ({}, {"ok": True, "version": "5.2.6"}),
            ({"base_url": "ftp://h"}, {"ok": False, "error": "Connection refused"}),
            ({"api_key": "bad"}, {"ok": False, "error": "Unauthorized"}),
            ({"base_url": "http://noversion"}, {"ok": True}),
            ({"base_url": "http://noerror"}, {"ok": False}),
        ]
        for body, answer in cases:
            with self.subTest(body=body):
                st, got = self.s.json("POST", "/api/admin/integrations/radarr/test", body, token=OWNER)
                self.assertEqual(got, answer)

    def test_mail_is_the_owners(self):
        body = {"enabled": True, "host": "smtp.example.org", "port": 587, "security": "starttls",
                "username": "me", "password": " pw ", "from_name": "", "from_address": "me@example.org"}
        st, _ = self.s.json("PUT", "/api/admin/integrations/smtp", body, token=ADMIN)
        self.assertEqual(st, 403)
        st, got = self.s.json("PUT", "/api/admin/integrations/smtp", body, token=OWNER)
        self.assertEqual((st, got["configured"], got["password_set"], "password" in got), (200, True, True, False))
        st, got = self.s.json("POST", "/api/admin/integrations/smtp/test", dict(body, to="a@b.c"), token=OWNER)
        self.assertEqual(got, {"ok": True, "to": "a@b.c"})
        st, log = self.s.json("GET", "/api/admin/notifications?limit=50", None, token=OWNER)
        self.assertEqual(log["items"][0]["to"], "a@b.c")
        self.assertEqual(log["pending"], 0)


class ServerUpdateTest(PeerCase):
    def start(self, when):
        return self.s.json("POST", "/api/admin/server/update", {"when": when}, token=OWNER)

    def health(self):
        return self.s.json("GET", "/api/health", None)

    def test_a_restart_comes_back_on_the_new_version_or_the_old(self):
        for rollback, version in ((False, "1.5.0"), (True, "1.4.0")):
            with self.subTest(rollback=rollback):
                self.s.ctl("POST", "reset")
                self.s.ctl("POST", "server_update", {"rollback": rollback, "down_reads": 2})
                st, got = self.start("now")
                self.assertEqual((st, got), (202, {"state": "updating", "from": "1.4.0", "to": "1.5.0"}))
                self.assertEqual(self.s.json("GET", "/api/admin/server/update", None, token=OWNER)[0], 503)
                self.assertEqual([self.health()[0] for _ in range(2)], [503, 503])
                st, got = self.health()
                self.assertEqual((st, got["version"]), (200, version))
                st, status = self.s.json("GET", "/api/admin/server/update", None, token=OWNER)
                self.assertEqual((status["state"], status["current"], status["history"][0]["ok"]),
                                 ("idle", version, not rollback))
                self.assertEqual(status["rollback"] is not None, rollback)

    def test_a_session_makes_it_wait(self):
        self.s.ctl("POST", "server_update", {"playing": True})
        st, got = self.start("now")
        self.assertEqual((st, got["error"]), (409, "playing"))
        st, got = self.start("asap")
        self.assertEqual(got["state"], "waiting")
        st, status = self.s.json("GET", "/api/admin/server/update", None, token=OWNER)
        self.assertEqual(status["state"], "waiting")
        self.assertTrue(status["waiting_until"])


if __name__ == "__main__":
    unittest.main()
