"""Small helpers shared by the server modules."""

import email.utils
import json
import re
import time
from datetime import datetime, timezone


def loads_ordered(data):
    """Parse JSON keeping key order (dicts keep insertion order) and 7.0 vs 7."""
    if isinstance(data, (bytes, bytearray)):
        data = data.decode("utf-8")
    return json.loads(data)


def dumps(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":")).encode("utf-8")


def now_ms():
    return int(time.time() * 1000)


def iso_utc(ts=None):
    """UTC ISO text with milliseconds, as the app writes it."""
    if ts is None:
        ts = time.time()
    d = datetime.fromtimestamp(ts, tz=timezone.utc)
    return d.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (d.microsecond // 1000)


def http_date(ts):
    return email.utils.formatdate(ts, usegmt=True)


def parse_http_date(text):
    try:
        d = email.utils.parsedate_to_datetime(text)
    except (TypeError, ValueError, IndexError):
        return None
    if d is None:
        return None
    return d.timestamp()


_SEMVER = re.compile(r"^\s*v?(\d+)(?:\.(\d+))?(?:\.(\d+))?(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?\s*$")


def parse_version(text):
    """(major, minor, patch, is_release, prerelease parts) or None."""
    m = _SEMVER.match(text or "")
    if not m:
        return None
    pre = m.group(4)
    pre_key = ()
    if pre:
        pre_key = tuple((0, int(p), "") if p.isdigit() else (1, 0, p) for p in pre.split("."))
    return (int(m.group(1)), int(m.group(2) or 0), int(m.group(3) or 0), 0 if pre else 1, pre_key)


def version_below(version, minimum):
    """True when version parses, minimum parses and version < minimum."""
    a, b = parse_version(version), parse_version(minimum)
    if a is None or b is None:
        return False
    return a < b


def app_version_of(header_value):
    """The version part of an x-ombla-app value "1.4.0; linux"."""
    if header_value is None:
        return None
    return header_value.split(";", 1)[0].strip()


def drop_none(d):
    """A copy of d without keys whose value is None (optional keys are left out)."""
    return {k: v for k, v in d.items() if v is not None}
