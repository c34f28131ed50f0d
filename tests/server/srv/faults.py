"""Rules that set the next answer of a route (set through POST /__test/next)."""

import threading

# Keys a rule may hold. A rule with status, body, text or body_b64 replaces the answer;
# without them it modifies the route's real answer.
REPLACING = ("status", "body", "text", "body_b64")
KNOWN = set(REPLACING) | {
    "path", "method", "match", "times", "sticky", "content_type", "headers",
    "delay_ms", "hold", "close_after_bytes", "stall_after_bytes", "content_range",
    "rate_bps", "drop_headers", "gate", "range_start", "ignore_range", "extra_bytes",
    "query", "patch", "skip", "stall_ms", "stall_gate",
}


class RuleError(ValueError):
    pass


def range_start_of(value):
    """The first byte of a "bytes=<start>-..." header, or None."""
    if not value:
        return None
    unit, _, spec = value.partition("=")
    first = spec.partition("-")[0].strip()
    return int(first) if unit.strip().lower() == "bytes" and first.isdigit() else None


class FileStats:
    """Per media file: GET answers in progress, their peak, and the ranges asked, in order."""

    def __init__(self):
        self._lock = threading.Lock()
        self.clear()

    def clear(self):
        with self._lock:
            self._files = {}

    def _of(self, fid):
        return self._files.setdefault(fid, {"active": 0, "peak": 0, "requests": 0, "ranges": []})

    def enter(self, fid, range_header):
        with self._lock:
            f = self._of(fid)
            f["active"] += 1
            f["requests"] += 1
            f["peak"] = max(f["peak"], f["active"])
            f["ranges"].append(range_header)

    def leave(self, fid):
        with self._lock:
            self._of(fid)["active"] -= 1

    def as_json(self):
        with self._lock:
            return {str(k): dict(v, ranges=list(v["ranges"])) for k, v in self._files.items()}


class Rule:
    def __init__(self, rid, spec):
        unknown = set(spec) - KNOWN
        if unknown:
            raise RuleError("unknown keys: " + ", ".join(sorted(unknown)))
        path = spec.get("path")
        if not isinstance(path, str) or not path.startswith("/"):
            raise RuleError("path must be a text that starts with /")
        self.id = rid
        self.spec = spec
        self.path = path
        self.method = spec.get("method").upper() if spec.get("method") else None
        self.match = spec.get("match", "exact")
        if self.match not in ("exact", "prefix"):
            raise RuleError("match must be exact or prefix")
        self.left = None if spec.get("sticky") else int(spec.get("times", 1))
        # Matching requests that pass untouched before the rule applies (a fault on the n-th).
        self.skip = int(spec.get("skip", 0))
        self.range_start = spec.get("range_start")
        query = spec.get("query") or {}
        if not isinstance(query, dict):
            raise RuleError("query must be an object of query items")
        self.query = {str(k): str(v) for k, v in query.items()}
        if "patch" in spec and not isinstance(spec["patch"], dict):
            raise RuleError("patch must be an object")

    @property
    def replaces(self):
        return any(k in self.spec for k in REPLACING)

    def matches(self, method, path, range_header=None, query=None):
        if self.method and self.method != method:
            return False
        if self.range_start is not None and range_start_of(range_header) != int(self.range_start):
            return False
        for name, value in self.query.items():
            if value not in (query or {}).get(name, []):
                return False
        if self.match == "prefix":
            return path.startswith(self.path)
        return path == self.path

    def describe(self):
        d = dict(self.spec)
        d["id"] = self.id
        d["left"] = self.left
        return d


class Gates:
    """Named gates: a request held at a closed gate answers once a test opens it."""

    def __init__(self):
        self._cond = threading.Condition()
        self._open = set()

    def open(self, name):
        with self._cond:
            self._open.add(name)
            self._cond.notify_all()

    def clear(self):
        with self._cond:
            self._open = set()
            self._cond.notify_all()

    def wait(self, name, give_up):
        """True once the gate opens; False when give_up() turns true first."""
        with self._cond:
            while name not in self._open:
                if give_up():
                    return False
                self._cond.wait(0.1)
            return True


class Rules:
    def __init__(self):
        self._lock = threading.Lock()
        self._rules = []
        self._next_id = 0

    def add(self, spec):
        with self._lock:
            self._next_id += 1
            rule = Rule(self._next_id, spec)
            self._rules.append(rule)
            return rule.id

    def clear(self):
        with self._lock:
            self._rules = []

    def take(self, method, path, range_header=None, query=None):
        """The first rule that matches, consuming one use of it; query is parse_qs's dict."""
        with self._lock:
            for rule in self._rules:
                if rule.matches(method, path, range_header, query):
                    if rule.skip > 0:
                        rule.skip -= 1
                        continue
                    if rule.left is not None:
                        rule.left -= 1
                        if rule.left <= 0:
                            self._rules.remove(rule)
                    return rule
        return None

    def list(self):
        with self._lock:
            return [r.describe() for r in self._rules]
