"""The live event hub (one queue per open GET /api/live answer) and the
timing of /api/time answers."""

import collections
import heapq
import itertools
import queue
import random
import threading
import time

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


class Shape:
    """How events reach one user's streams: a delay with uniform jitter, a chance to drop or
    to send twice, and whether a later event may overtake an earlier one (reorder); all
    drawn from one seeded generator."""

    def __init__(self, spec):
        self.delay_ms = float(spec.get("delay_ms", 0))
        self.jitter_ms = float(spec.get("jitter_ms", 0))
        self.drop = float(spec.get("drop", 0))
        self.duplicate = float(spec.get("duplicate", 0))
        self.reorder = bool(spec.get("reorder", False))
        self.rng = random.Random(spec.get("seed"))
        self.last_due = {}  # subscriber id -> due time of its latest event

    def as_json(self):
        return {"delay_ms": self.delay_ms, "jitter_ms": self.jitter_ms, "drop": self.drop,
                "duplicate": self.duplicate, "reorder": self.reorder}

    def dues(self, sub_id, now):
        """Monotonic times at which copies of one event are handed over (none: dropped)."""
        if self.drop and self.rng.random() < self.drop:
            return []
        copies = 2 if self.duplicate and self.rng.random() < self.duplicate else 1
        out = []
        for _ in range(copies):
            d = max(0.0, self.delay_ms + self.rng.uniform(-self.jitter_ms, self.jitter_ms))
            due = now + d / 1000.0
            if not self.reorder:
                due = max(due, self.last_due.get(sub_id, 0.0))
                self.last_due[sub_id] = due
            out.append(due)
        return out


class LiveHub:
    def __init__(self):
        self._lock = threading.Lock()
        self._subs = {}
        self._ids = itertools.count(1)
        self._opened = collections.Counter()  # streams ever opened, per token
        self._shapes = {}  # user id -> Shape
        self._later = []  # heap of (due, order, subscriber, item)
        self._order = itertools.count()
        self._wake = threading.Condition(self._lock)
        threading.Thread(target=self._deliver_loop, daemon=True).start()

    def shape(self, user_id, spec):
        """Shapes the user's events from now on; an empty spec (or None) sends them at once."""
        with self._lock:
            if spec:
                self._shapes[user_id] = Shape(spec)
            else:
                self._shapes.pop(user_id, None)
            return {str(k): v.as_json() for k, v in self._shapes.items()}

    def clear_shapes(self):
        with self._lock:
            self._shapes.clear()
            self._later.clear()

    def _deliver_loop(self):
        with self._lock:
            while True:
                if not self._later:
                    self._wake.wait()
                    continue
                due = self._later[0][0]
                now = time.monotonic()
                if due > now:
                    self._wake.wait(due - now)
                    continue
                _, _, sub, item = heapq.heappop(self._later)
                if sub.id in self._subs:
                    sub.queue.put(item)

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
        """Queue an item (bytes to send, a list of byte chunks, or CLOSE); returns the count reached.
        Events to a shaped user go through the delivery thread; CLOSE is never shaped."""
        subs = self._targets(**target)
        now = time.monotonic()
        for s in subs:
            with self._lock:
                shape = self._shapes.get(s.user_id) if item is not CLOSE else None
                if shape is not None:
                    for due in shape.dues(s.id, now):
                        heapq.heappush(self._later, (due, next(self._order), s, item))
                    self._wake.notify()
                    continue
            s.queue.put(item)
        return len(subs)

    def close_all(self):
        return self.push(CLOSE, everyone=True)


class ClockJitter:
    """Per-answer delays of /api/time: the base delay plus a uniform jitter
    drawn from one seeded generator, so a test run is repeatable. A client (one
    token, or every token of one user) may have a delay of its own, drawn from a
    generator of its own, so two clients of one test read the clock unlike each
    other while the rest keep the server-wide timing."""

    KEYS = ("delay_ms", "jitter_ms", "read_at")

    def __init__(self):
        self._lock = threading.Lock()
        self._rng = random.Random()
        self._clients = {}

    def reseed(self, seed):
        with self._lock:
            self._rng = random.Random(seed)

    def reset(self):
        with self._lock:
            self._rng = random.Random()
            self._clients = {}

    def shape_client(self, key, spec):
        """key: ("token", text) or ("user", id). An empty spec takes the client's own timing away.
        Answers every client's timing, for the control surface."""
        with self._lock:
            if spec:
                own = {k: float(spec[k]) for k in self.KEYS if k in spec}
                if "read_at" in own:
                    own["read_at"] = min(1.0, max(0.0, own["read_at"]))
                own["rng"] = random.Random(spec.get("seed"))
                own["seed"] = spec.get("seed")
                self._clients[key] = own
            else:
                self._clients.pop(key, None)
            return [{"by": k[0], "client": k[1], **{n: v for n, v in c.items() if n != "rng"}}
                    for k, c in self._clients.items()]

    def timing_for(self, settings, token=None, user_id=None):
        """(delay in ms for this answer, read_at): the client's own timing where it has one, the
        server-wide one for every key it does not set."""
        with self._lock:
            own = self._clients.get(("token", token)) if token else None
            if own is None and user_id is not None:
                own = self._clients.get(("user", int(user_id)))
            own = own or {}
            base = own.get("delay_ms", settings.time_delay_ms)
            jitter = own.get("jitter_ms", settings.time_jitter_ms)
            read_at = own.get("read_at", settings.time_read_at)
            return self._draw(own.get("rng", self._rng), base, jitter), float(read_at)

    def delay_ms(self, base_ms, jitter_ms):
        """One server-wide delay: the base plus a jitter from the shared generator."""
        with self._lock:
            return self._draw(self._rng, base_ms, jitter_ms)

    @staticmethod
    def _draw(rng, base_ms, jitter_ms):
        j = rng.uniform(-float(jitter_ms), float(jitter_ms)) if jitter_ms else 0.0
        return max(0.0, float(base_ms) + j)
