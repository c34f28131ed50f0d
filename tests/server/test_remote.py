"""Self-test of the relay between an account's devices: pairing a remote with a TV's code, commands
and state reports carried between them, and the companion's now-playing items and commands.

Run from this folder: python3 -m unittest test_remote -v
"""

import time
import unittest

from test_together import StreamsCase


class RemoteRelayTest(StreamsCase):
    def login(self, name, uid):
        _, b = self.s.json("POST", "/api/auth/login", {"username": name, "password": name + "-pw",
                                                        "device": {"device_uid": uid, "name": uid}})
        return b["token"]

    def paired(self):
        """Olive's TV and laptop, each with a live stream, the laptop paired as the TV's remote."""
        tv, laptop = self.login("olive", "den-tv"), self.login("olive", "laptop")
        tv_live, laptop_live = self.live(tv), self.live(laptop)
        code = self.s.json("POST", "/api/remote/code", token=tv)[1]["code"]
        st, pairing = self.s.json("POST", "/api/remote/pair", {"code": code[:3] + " " + code[3:]}, token=laptop)
        self.assertEqual(st, 200, "blanks in the code are the user's")
        return tv, laptop, tv_live, laptop_live, pairing

    def test_pairing_tells_both_devices_and_unpairing_too(self):
        tv, laptop, tv_live, laptop_live, pairing = self.paired()
        for e in (tv_live, laptop_live):
            got = e.wait("remote_paired")[0]
            self.assertEqual((got["remote"]["name"], got["pairing_id"]), ("laptop", pairing["pairing_id"]))
        self.assertEqual(pairing["tv"]["online"], True)
        self.assertEqual(self.s.json("POST", "/api/remote/pair", {"code": "000000"}, token=laptop)[0], 404)
        self.assertEqual(self.s.json("DELETE", "/api/remote/pairings/%d" % pairing["pairing_id"], token=laptop)[0],
                         200)
        for e in (tv_live, laptop_live):
            self.assertEqual(e.wait("remote_unpaired")[0], {"pairing_id": pairing["pairing_id"]})

        # By hand: the control lists the devices and gives one a code, as its TV page would.
        tv_id = pairing["tv"]["device_id"]
        listed = {d["device_id"]: d for d in self.s.ctl("GET", "remote")["devices"]}
        self.assertEqual((listed[tv_id]["name"], listed[tv_id]["username"], listed[tv_id]["online"]),
                         ("den-tv", "olive", True))
        self.assertEqual(self.s.json("POST", "/__test/remote", {"code_for": 99999})[0], 404)
        code = self.s.ctl("POST", "remote", {"code_for": tv_id})["code"]
        st, again = self.s.json("POST", "/api/remote/pair", {"code": code}, token=laptop)
        self.assertEqual((st, again["tv"]["device_id"]), (200, tv_id))

    def test_commands_reach_the_tv_and_reports_its_remotes(self):
        tv, laptop, tv_live, laptop_live, pairing = self.paired()
        tv_id = pairing["tv"]["device_id"]
        send = lambda c: self.s.json("POST", "/api/remote/%d" % tv_id, c, token=laptop)[1]["delivered"]
        self.assertFalse(send({"action": "nav", "dir": "up"}), "not known to be in TV mode")
        self.assertEqual(tv_live.wait("remote")[0], {"action": "nav", "dir": "up"})
        # A report says TV mode is on; a heartbeat of something playing outside TV mode says it is off.
        self.s.json("POST", "/api/remote/state", {"screen": "home"}, token=tv)
        self.assertEqual(laptop_live.wait("remote_state")[0], {"screen": "home", "tv": {"device_id": tv_id}})
        self.assertTrue(send({"action": "toggle"}))
        beat = {"now_playing": {"media_file_id": 11, "position_s": 3.0, "duration_s": 60, "paused": False}}
        self.s.json("POST", "/api/devices/me/heartbeat", beat, token=tv)
        self.assertFalse(send({"action": "toggle"}))
        beat["now_playing"]["tv_mode"] = True
        self.s.json("POST", "/api/devices/me/heartbeat", beat, token=tv)
        self.assertTrue(send({"action": "toggle"}))
        self.s.ctl("POST", "remote", {"delivered": {str(tv_id): False}})
        self.assertFalse(send({"action": "toggle"}), "forced")
        self.s.ctl("POST", "remote", {"delivered": {str(tv_id): None}})
        tv_live.close()
        self.streams.remove(tv_live)
        end = time.monotonic() + 3
        while send({"action": "toggle"}):
            self.assertLess(time.monotonic(), end, "a TV without a stream is off")
            time.sleep(0.02)
        self.assertEqual([c["command"]["action"] for c in self.s.ctl("GET", "remote")["commands"]][:5],
                         ["nav", "toggle", "toggle", "toggle", "toggle"])

    def test_companion_items_follow_the_heartbeats_of_the_other_devices(self):
        tv, laptop = self.login("olive", "den-tv"), self.login("olive", "laptop")
        laptop_live = self.live(laptop)
        tv_live = self.live(tv)
        beat = {"now_playing": {"media_file_id": 11, "position_s": 3.0, "duration_s": 60, "paused": False,
                                "tv_mode": True}}
        self.s.json("POST", "/api/devices/me/heartbeat", beat, token=tv)
        self.s.json("POST", "/api/devices/me/heartbeat", beat, token=tv)
        item = laptop_live.wait("now_playing")[0]
        self.assertEqual((item["device_name"], item["media_file_id"], item["tv_mode"], item["controllable"],
                          item["paused"]), ("den-tv", 11, True, True, False))
        self.assertRegex(item["updated_at"], r"Z$")
        _, mine = self.s.json("GET", "/api/companion/now-playing", token=laptop)
        self.assertEqual([i["device_id"] for i in mine["items"]], [item["device_id"]])
        self.assertEqual(self.s.json("GET", "/api/companion/now-playing", token=tv)[1]["items"], [],
                         "a device's own playing is not listed")
        st, sent = self.s.json("POST", "/api/companion/%d/command" % item["device_id"], {"action": "toggle"},
                               token=laptop)
        self.assertEqual((st, sent), (200, {"delivered": True}))
        self.assertEqual(tv_live.wait("companion_command")[0], {"action": "toggle"})
        self.assertEqual(self.s.json("POST", "/api/companion/%d/command" % item["device_id"], {"action": "toggle"},
                                     token="tok-sam")[0], 404, "another account's device")
        self.s.json("POST", "/api/devices/me/heartbeat", {"now_playing": None}, token=tv)
        self.assertEqual(laptop_live.wait("now_playing_ended")[0], {"device_id": item["device_id"]})
        self.assertEqual(self.s.json("GET", "/api/companion/now-playing", token=laptop)[1]["items"], [])
        self.assertEqual(len(laptop_live.wait("now_playing")), 1, "an unchanged report is not sent again")


if __name__ == "__main__":
    unittest.main()
