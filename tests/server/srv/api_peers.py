"""The LAN share's registration at home: PUT and DELETE /api/peers/me.

PUT records the body and answers {"secret", "device_id"}: the secret is 32 random bytes per user,
made at the first registration and kept until a reset, in unpadded base64url (padded when the
control surface says so); the device id is 700 + the user's id, or left out of the answer. DELETE
withdraws the user's registration. State lives in app.peers; GET /__test/world lists it under
"peers" (with the secret's bytes as hex, so a test can mint tickets), and POST /__test/peers
{"padded": bool, "device_id": bool} shapes the next answers."""

import base64
import os
import threading

from .http import json_response


class Peers:
    def __init__(self):
        self.lock = threading.Lock()
        self.reset()

    def reset(self):
        with self.lock:
            self.secrets = {}  # user id -> bytes
            self.registrations = {}  # user id -> the last body
            self.counts = {}  # user id -> how many PUTs
            self.withdrawn = []  # user ids, one per DELETE
            self.padded = False
            self.device_id = True

    def as_json(self):
        with self.lock:
            return {str(uid): {"secret_hex": self.secrets[uid].hex() if uid in self.secrets else None,
                               "device_id": 700 + uid,
                               "registration": self.registrations.get(uid),
                               "registrations": self.counts.get(uid, 0),
                               "withdrawn": self.withdrawn.count(uid)}
                    for uid in sorted(set(self.secrets) | set(self.withdrawn))}

    def control(self, b):
        with self.lock:
            if "padded" in b:
                self.padded = bool(b["padded"])
            if "device_id" in b:
                self.device_id = bool(b["device_id"])
        return json_response(self.as_json())


def register_me(ctx):
    peers, uid = ctx.app.peers, ctx.user["id"]
    with peers.lock:
        secret = peers.secrets.setdefault(uid, os.urandom(32))
        peers.registrations[uid] = ctx.json
        peers.counts[uid] = peers.counts.get(uid, 0) + 1
        text = base64.urlsafe_b64encode(secret).decode()
        body = {"secret": text if peers.padded else text.rstrip("=")}
        if peers.device_id:
            body["device_id"] = 700 + uid
    return json_response(body)


def withdraw_me(ctx):
    peers, uid = ctx.app.peers, ctx.user["id"]
    with peers.lock:
        peers.registrations.pop(uid, None)
        peers.withdrawn.append(uid)
    return json_response({"ok": True})


def register(r):
    r.add("PUT", "/api/peers/me", register_me)
    r.add("DELETE", "/api/peers/me", withdraw_me)
