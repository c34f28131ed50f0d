"""Self-test of packs, the soundboard's sounds and timed reactions.

Run from this folder: python3 -m unittest test_packs -v
"""

import subprocess
import unittest

from peer import PeerCase
from test_together import ADA, Events, OLIVE, SAM


class PacksTest(PeerCase):
    def j(self, method, path, body=None, token=OLIVE):
        return self.s.json(method, path, body, token)

    def test_packs_join_the_server_sound_pack_and_the_trays(self):
        self.assertEqual(self.j("PUT", "/api/admin/reactions", {"items": ["\U0001F525", ":wave:"]})[0], 204)
        status, body = self.j("GET", "/api/packs")
        self.assertEqual(status, 200)
        self.assertEqual(body["reactions"], ["\U0001F525", ":wave:"])
        # The server's built-in packs come too, marked for the app to hide.
        self.assertEqual([p["id"] for p in body["sounds"]], ["pk-server-sounds", "std:sounds"])
        self.assertEqual(body["sounds"][0]["items"][0]["audio_url"], "/api/packs/clips/81.m4a")
        self.assertEqual([(p["id"], p.get("is_standard", False)) for p in body["emoji"]],
                         [("pk-fun", False), ("srv-classic", True)])

        cid = next(c["id"] for c in self.j("GET", "/api/circles")[1]["items"] if not c["is_default"])
        self.assertEqual(self.j("GET", "/api/packs?circle=%d" % cid)[1]["reactions"], [], "an empty tray")
        self.assertEqual(self.j("PUT", "/api/circles/%d/reactions" % cid, {"items": ["\U0001F440"]})[0], 204)
        self.assertEqual(self.j("GET", "/api/packs?circle=%d" % cid)[1]["reactions"], ["\U0001F440"])
        self.assertEqual(self.j("GET", "/api/packs?circle=999")[0], 404, "a failing circle")

    def test_item_edits_order_uploads_serve_and_slashed_ids_name_one_pack(self):
        self.s.ctl("POST", "packs", {
            "packs": {"fun/1?x": {"id": "fun/1?x", "kind": "emoji", "name": "Fun", "items": [
                {"id": 71, "name": "wave", "shortcode": "wave", "sort": 0},
                {"id": 72, "name": "grin", "shortcode": "grin", "sort": 1}]}},
            "tray": ["\U0001F525"], "tray_shape": "object"})
        pid = "fun%2F1%3Fx"
        for body in ({"sort": 1}, {"emoji_icon": "\U0001F600", "name": "Wave"}):
            self.assertEqual(self.j("PATCH", "/api/admin/packs/%s/items/71" % pid, body)[0], 200)
        self.assertEqual(self.j("PATCH", "/api/admin/packs/%s/items/72" % pid, {"sort": 0})[0], 200)
        self.assertEqual(self.j("PATCH", "/api/admin/packs/%s/items/72" % pid, {"url": "x"})[0], 400)
        body = self.j("GET", "/api/packs")[1]
        self.assertEqual(body["reactions"], {"items": ["\U0001F525"]})
        items = body["emoji"][0]["items"]
        self.assertEqual([(i["id"], i["sort"]) for i in items], [(72, 0), (71, 1)], "listed by sort")
        self.assertEqual(items[1]["emoji_icon"], "\U0001F600")

        boundary = "b0undary"
        form = ("--%s\r\nContent-Disposition: form-data; name=\"files\"; filename=\"hi.png\"\r\n"
                "Content-Type: image/png\r\n\r\nPNGDATA\r\n--%s--\r\n" % (boundary, boundary)).encode()
        status, _, data = self.s.call("POST", "/api/admin/packs/%s/items" % pid, form, OLIVE,
                                      {"Content-Type": "multipart/form-data; boundary=" + boundary})
        self.assertEqual(status, 201, data)
        item = self.j("GET", "/api/packs")[1]["emoji"][0]["items"][-1]
        status, headers, data = self.s.call("GET", item["url"], token=OLIVE)
        self.assertEqual((status, headers["content-type"], data), (200, "image/png", b"PNGDATA"))
        self.assertEqual(self.j("DELETE", "/api/admin/packs/%s" % pid)[0], 204)
        self.assertEqual(self.j("GET", "/api/packs")[1]["emoji"][0]["id"], "srv-classic")

    def test_clips_are_real_audio_served_with_ranges(self):
        # The first ask makes the clip with ffmpeg, which a busy machine may
        # take well over the usual five seconds to start and run.
        status, headers, data = self.s.call("GET", "/api/packs/clips/81.m4a", token=OLIVE,
                                            timeout=120)
        self.assertEqual(status, 200)
        self.assertEqual(headers["content-type"], "audio/mp4")
        self.assertGreater(len(data), 1000)
        probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration",
                                "-of", "csv=p=0", "-"], input=data, capture_output=True, check=True)
        self.assertAlmostEqual(float(probe.stdout), 0.8, delta=0.1)
        self.assertEqual(self.s.call("GET", "/api/packs/clips/99.m4a", token=OLIVE)[0], 404)

    def test_sound_is_stamped_ahead_and_pushed_to_everyone(self):
        sid = self.s.ctl("POST", "together/session", {
            "host": "olive", "participants": [{"user": "sam", "state": "joined"}],
            "status": "playing"})["id"]
        events = Events(self.s, SAM)
        mine = Events(self.s, OLIVE)
        try:
            before = self.j("GET", "/api/time")[1]["now_ms"]
            status, body = self.j("POST", "/api/together/%s/sound" % sid, {"item": 81})
            self.assertEqual(status, 200)
            self.assertEqual(body["session_id"], sid)
            self.assertEqual(body["item"], 81)
            self.assertEqual(body["user"]["username"], "olive")
            self.assertGreaterEqual(body["at_ms"], before + 1500)
            self.assertEqual(events.wait("sound")[0], body)
            self.assertEqual(mine.wait("sound")[0], body, "the sender hears the echo")
        finally:
            events.close()
            mine.close()
        answers = [self.j("POST", "/api/together/%s/sound" % sid, {"item": 81})[0] for _ in range(6)]
        self.assertEqual(answers[-1], 429)
        self.assertEqual(self.j("PATCH", "/api/together/%s/settings" % sid, {"soundboard": False})[0], 200)
        self.assertEqual(self.j("POST", "/api/together/%s/sound" % sid, {"item": 82}, token=SAM)[0], 403)

    def test_reactions_are_stored_cleared_and_summed(self):
        post = lambda b, token=OLIVE: self.j("POST", "/api/reactions", b, token)
        self.assertEqual(post({"title_id": 12, "position_s": 3.5, "emoji": "\U0001F525"})[0], 201)
        self.assertEqual(post({"title_id": 12, "episode_id": 7, "position_s": 1, "emoji": "x"})[0], 201)
        self.assertEqual(post({"title_id": 123, "position_s": 1, "emoji": "x"})[0], 201)
        self.assertEqual(post({"title_id": 12, "position_s": 2, "emoji": "y"}, SAM)[0], 201)
        self.assertEqual(post({"title_id": "12", "position_s": 2, "emoji": "y"})[0], 400)
        self.assertEqual(self.j("GET", "/api/reactions/summary?title_id=12")[0], 404, "without reactions.clear")

        self.s.ctl("POST", "user", {"username": "olive", "capabilities": ["reactions.clear"]})
        self.assertEqual(self.j("GET", "/api/reactions/summary?title_id=12")[1],
                         {"mine": 2, "others": 1, "others_hidden": False})
        self.assertEqual(self.j("DELETE", "/api/reactions?title_id=12")[1], {"deleted": 2})
        self.assertEqual(self.j("DELETE", "/api/reactions/mine")[1], {"deleted": 1})
        self.assertEqual(self.j("GET", "/api/reactions/summary")[1]["others"], 1)

    def test_reactions_list_by_episode_and_audience_and_hiding_keeps_only_mine(self):
        ids = {t: self.j("GET", "/api/auth/me", token=t)[1]["user"]["id"] for t in (OLIVE, ADA, SAM)}
        sid = self.s.ctl("POST", "together/session", {
            "host": "olive", "participants": [{"user": "sam", "state": "joined"}],
            "status": "playing"})["id"]
        post = lambda token, b: self.assertEqual(self.j("POST", "/api/reactions", b, token)[0], 201)
        post(OLIVE, {"title_id": 12, "position_s": 1, "emoji": "o"})
        post(ADA, {"title_id": 12, "position_s": 2, "emoji": "a"})
        post(SAM, {"title_id": 12, "position_s": 3, "emoji": "s", "session_id": sid})
        post(SAM, {"title_id": 12, "episode_id": 7, "position_s": 4, "emoji": "e"})
        # Olive stops following ada.
        self.assertEqual(self.j("DELETE", "/api/follows/%d" % ids[ADA])[0], 204)

        def emoji(query):
            status, body = self.j("GET", "/api/reactions?" + query)
            self.assertEqual(status, 200, query)
            return [r["emoji"] for r in body["items"]]
        for query, expected in [("title_id=12", ["o", "a", "s"]),
                                ("title_id=12&episode_id=7", ["e"]),
                                ("title_id=12&from=following", ["o", "s"]),
                                ("title_id=12&from=together", ["o", "s"]),
                                ("title_id=12&from=nobody", ["o"])]:
            self.assertEqual(emoji(query), expected, query)
        _, body = self.j("GET", "/api/reactions?title_id=12")
        self.assertEqual(body["items"][2]["user"]["username"], "sam")
        self.assertIn("created_at", body["items"][2])
        self.assertEqual(self.j("GET", "/api/reactions?title_id=12&from=all")[0], 400)

        self.assertEqual(self.j("PUT", "/api/reactions/hide?title_id=12")[0], 404, "without reactions.hide")
        self.s.ctl("POST", "user", {"username": "olive", "capabilities": ["reactions.hide", "reactions.clear"]})
        mine = Events(self.s, OLIVE)
        try:
            self.assertEqual(self.j("PUT", "/api/reactions/hide?title_id=12")[0], 204)
            self.assertEqual(mine.wait("reactions_hidden")[0], {"title_id": 12})
            self.assertEqual(emoji("title_id=12"), ["o"])
            self.assertTrue(self.j("GET", "/api/reactions/summary?title_id=12")[1]["others_hidden"])
            self.assertEqual(self.j("DELETE", "/api/reactions/hide?title_id=12")[0], 204)
            self.assertEqual(emoji("title_id=12"), ["o", "a", "s"])
            self.assertEqual(self.j("DELETE", "/api/reactions/mine")[1], {"deleted": 1})
            self.assertEqual(mine.wait("reactions_cleared")[0], {"title_id": None})
            self.assertEqual(self.j("DELETE", "/api/reactions?title_id=12")[1], {"deleted": 0})
            self.assertEqual(mine.wait("reactions_cleared", 2)[1], {"title_id": 12})
        finally:
            mine.close()

    def test_big_reactions_are_stamped_ahead_paced_and_muted(self):
        sid = self.s.ctl("POST", "together/session", {
            "host": "olive", "participants": [{"user": "sam", "state": "joined"}],
            "status": "playing"})["id"]
        sams = Events(self.s, SAM)
        mine = Events(self.s, OLIVE)
        try:
            before = self.j("GET", "/api/time")[1]["now_ms"]
            status, big = self.j("POST", "/api/together/%s/big_reaction" % sid, {"kind": "confetti"})
            self.assertEqual(status, 200)
            self.assertGreaterEqual(big["at_ms"], before + 1500)
            self.assertEqual(sams.wait("big_reaction")[0], big)
            self.assertEqual(mine.wait("big_reaction")[0], big, "the sender too")
            self.assertEqual(self.j("POST", "/api/together/%s/big_reaction" % sid, {"kind": "hearts"},
                                    token=SAM)[0], 429, "one per session within 3 s")
            self.assertEqual(self.j("PATCH", "/api/together/%s/settings" % sid, {"reactions": "muted"})[0], 200)
            self.assertEqual(self.j("POST", "/api/together/%s/big_reaction" % sid, {"kind": "hearts"})[0], 403)
        finally:
            sams.close()
            mine.close()

    def test_next_answer_rules_script_reaction_failures(self):
        self.s.ctl("POST", "next", {"rules": [
            {"method": "POST", "path": "/api/reactions", "status": 503},
            {"method": "POST", "path": "/api/reactions", "status": 429}]})
        b = {"title_id": 1, "position_s": 1, "emoji": "x"}
        self.assertEqual([self.j("POST", "/api/reactions", b)[0] for _ in range(3)], [503, 429, 201])


class AvatarPacksAndStreakTest(PeerCase):
    def j(self, method, path, body=None, token=OLIVE):
        return self.s.json(method, path, body, token)

    def test_avatar_packs_list_the_admin_store_and_a_pack_value_takes_its_picture(self):
        status, body = self.j("GET", "/api/avatar-packs")
        self.assertEqual(status, 200)
        self.assertEqual(body["items"][0]["avatars"][0]["url"], "/art/avatar-packs/ap-cats/av-1.png")
        self.s.ctl("POST", "avatar_packs", {"packs": [
            {"id": "p1", "name": "Far", "avatars": [{"id": "a1", "url": "http://127.0.0.1:9/x.png"},
                                                    {"id": "a2", "no_url": True}]}]})
        avatars = self.j("GET", "/api/avatar-packs")[1]["items"][0]["avatars"]
        self.assertEqual(avatars, [{"id": "a1", "url": "http://127.0.0.1:9/x.png"}, {"id": "a2"}])
        status, body = self.j("PUT", "/api/auth/me/avatar", {"avatar": "pack:a1"})
        self.assertEqual((status, body["user"]["avatar"]), (200, "http://127.0.0.1:9/x.png"))
        self.assertEqual(self.j("PUT", "/api/auth/me/avatar", {"avatar": "pack:a2"})[0], 404,
                         "a picture without an address")
        self.assertEqual(self.j("PUT", "/api/auth/me/avatar", {"avatar": "preset:sun"})[1]["user"]["avatar"],
                         "preset:sun")

    def test_streak_of_the_caller_with_its_group_query(self):
        self.assertEqual(self.j("GET", "/api/streak?scope=auto")[1],
                         {"weeks": 3, "best": 5, "this_week": True, "week_ends_at": "2030-01-06T00:00:00.000Z",
                          "group_query": {"scope": "auto"}})
        self.assertEqual(self.j("GET", "/api/streak", token=SAM)[1]["weeks"], 0)

    def test_streaks_and_badges_per_group_and_their_controls(self):
        at_risk = self.j("GET", "/api/streak?with=2")[1]
        self.assertEqual((at_risk["weeks"], at_risk["this_week"]), (3, False))
        self.assertTrue(at_risk["week_ends_at"].endswith("Z"))
        self.assertEqual([b["id"] for b in self.j("GET", "/api/badges")[1]["items"]],
                         ["first-date", "night-owls", "marathon"])
        self.assertEqual([b["id"] for b in self.j("GET", "/api/badges?with=2")[1]["items"]], ["duo"])
        self.assertEqual(self.j("GET", "/api/badges", token=SAM)[1], {"items": []})
        self.s.ctl("POST", "streak", {"username": "olive", "for": "w2", "weeks": 4, "this_week": True})
        self.assertEqual(self.j("GET", "/api/streak?with=2")[1]["weeks"], 4)
        self.assertEqual(self.j("GET", "/api/streak")[1]["weeks"], 3, "another group is kept")
        body = self.s.ctl("POST", "badge", {"username": "olive", "id": "night-owls"})
        self.assertTrue(body["badge"]["earned_at"].endswith("Z"))
        self.assertIn("earned_at", self.j("GET", "/api/badges")[1]["items"][1])
        self.assertEqual(self.s.json("POST", "/__test/badge", {"username": "olive", "id": "nope"})[0], 404)


class RatingsTest(PeerCase):
    def j(self, method, path, body=None, token=OLIVE):
        return self.s.json(method, path, body, token)

    def test_sealed_until_everyone_listed_has_rated_then_revealed_with_events(self):
        ada = self.s.ctl("POST", "tokens", {"username": "ada"})["token"]
        view = self.j("GET", "/api/titles/2/ratings")[1]
        self.assertEqual((view["mine"], view["revealed"]), (None, False))
        self.assertEqual([(o["user"]["id"], o["rated"], "rating" in o) for o in view["others"]],
                         [(2, True, False)], "Ada rated, sealed")
        olive_events, ada_events = Events(self.s, OLIVE), Events(self.s, ada)
        try:
            olive_events.wait("hello")
            ada_events.wait("hello")
            status, view = self.j("PUT", "/api/titles/2/rating", {"stars": 3.5, "note": "Fun"})
            self.assertEqual(status, 200)
            self.assertTrue(view["revealed"])
            self.assertEqual((view["mine"]["stars"], view["mine"]["note"]), (3.5, "Fun"))
            self.assertEqual(view["others"][0]["rating"]["stars"], 4.5)
            self.assertEqual(ada_events.wait("rating")[0]["title_id"], 2)
            self.assertEqual(ada_events.wait("rating_reveal"), [{"title_id": 2}])
            self.assertEqual(olive_events.wait("rating_reveal"), [{"title_id": 2}])
        finally:
            olive_events.close()
            ada_events.close()
        # Three people: sealed while one has not rated.
        self.assertFalse(self.j("PUT", "/api/titles/3/rating", {"stars": 4})[1]["revealed"])
        self.assertEqual(self.j("PUT", "/api/titles/3/rating", {"stars": 4.2})[0], 400)
        self.assertEqual(self.j("PUT", "/api/titles/3/rating", {"stars": 0})[0], 400)
        # Alone with a title: no others, never revealed.
        self.assertEqual(self.j("PUT", "/api/titles/1/rating", {"stars": 5})[1]["others"], [])


if __name__ == "__main__":
    unittest.main()
