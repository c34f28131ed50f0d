"""The live event hub (one queue per open GET /api/live answer) and the
timing of /api/time answers."""

import collections
import itertools
import queue
import random
import threading

from .util import dumps

CLOSE = object()


def frame(event, data=None, data_text=None):
    """One server-sent event frame: event line, data lines, blank line."""
    lines = []
    if event:
        lines.append("event: " + event)
    if data_text is None:
        data_text = dumps(data if data is not None else {}).decode("utf-8")
    for line in data_text.split("\n"):
        lines.append("data: " + line)
    return ("\n".join(lines) + "\n\n").encode("utf-8")


class Subscriber:
    def __init__(self, sid, user_id, token):
        self.id = sid
        self.user_id = user_id
        self.token = token
        self.queue = queue.Queue()
        self.sent_events = 0


class LiveHub:
    def __init__(self):
        self._lock = threading.Lock()
        self._subs = {}
        self._ids = itertools.count(1)
        self._opened = collections.Counter()  # streams ever opened, per token

    def online(self):
        with self._lock:
            return sorted({s.user_id for s in self._subs.values()})

    def list(self):
        with self._lock:
            return [{"id": s.id, "user_id": s.user_id, "token": s.token,
                     "sent_events": s.sent_events} for s in self._subs.values()]

    def opened(self):
        with self._lock:
            return dict(self._opened)

    def reset_counts(self):
        with self._lock:
            self._opened.clear()

    def open(self, user_id, token):
        """Register a stream; returns (subscriber, first stream of this user)."""
        with self._lock:
            self._opened[token] += 1
            first = not any(s.user_id == user_id for s in self._subs.values())
            sub = Subscriber(next(self._ids), user_id, token)
            self._subs[sub.id] = sub
        return sub, first

    def close(self, sub):
        """Unregister; returns True when it was the user's last stream."""
        with self._lock:
            if self._subs.pop(sub.id, None) is None:
                return False
            return not any(s.user_id == sub.user_id for s in self._subs.values())

    def _targets(self, user_id=None, token=None, everyone=False, except_user=None):
        with self._lock:
            subs = list(self._subs.values())
        out = []
        for s in subs:
            if except_user is not None and s.user_id == except_user:
                continue
            if everyone or (user_id is not None and s.user_id == user_id) or (token is not None and s.token == token):
                out.append(s)
        return out

    def push(self, item, **target):
        """Queue an item (bytes to send, a list of byte chunks, or CLOSE); returns the count reached."""
        subs = self._targets(**target)
        for s in subs:
            s.queue.put(item)
        return len(subs)

    def close_all(self):
        return self.push(CLOSE, everyone=True)


class ClockJitter:
    """Per-answer delays of /api/time: the base delay plus a uniform jitter
    drawn from one seeded generator, so a test run is repeatable."""

    def __init__(self):
        self._lock = threading.Lock()
        self._rng = random.Random()

    def reseed(self, seed):
        with self._lock:
            self._rng = random.Random(seed)

    def delay_ms(self, base_ms, jitter_ms):
        if not jitter_ms:
            return max(0.0, float(base_ms))
        with self._lock:
            j = self._rng.uniform(-float(jitter_ms), float(jitter_ms))
        return max(0.0, float(base_ms) + j)
