"""Keepsakes: one year of the shared evenings the signed-in user took part in.

`GET /api/keepsakes?year=` answers `items` (the world's `keepsakes` whose `year`, or else the year of
their `started_at` text, is the one asked) and `years` (the world's `keepsake_years` when set, else the
years of its keepsakes, newest first). Entries are served as they are stored, odd ones included, so the
client's tolerant reading can be tried. In a world with `keepsake_demo` the current and the previous
year (server clock, with the test skew) hold a night or three a month made from the library and the
demo's users. `keepsake_fail` (a status) makes every answer that error. `POST /__test/keepsakes` sets
them: {"fixture": name} (below), {"items": [...], "years": [...]}, {"fail": status|null},
{"demo": true|false}."""

import datetime
import random
import time

from .http import error, json_response
from .views import card_json, user_json

THEMES = ["velvet", "drive_in", "art_deco", "starlight", "cozy", None, None]


def _title(i, name="Night %d"):
    return {"id": 100 + i, "kind": "movie", "name": name % i if "%d" in name else name}


def _people(n):
    return [{"id": i, "display_name": "Guest %d" % i} for i in range(1, n + 1)]


# Every odd case of the reading rules in one page of 2025 (and a night of 2024).
FIXTURES = {
    "mixed": {
        "years": [2025, "2024", 2025, 1899, "x"],
        "items": [
            {"id": "1", "kind": "movie_night", "title": _title(1, "Ticket One"),
             "started_at": "2025-03-08T20:15:00.000Z", "people": [], "theme": "velvet"},
            {"id": 42, "kind": "watch_party", "title": _title(2, "Number Forty-Two"),
             "started_at": "2025-03-01T19:00:00.000Z", "people": _people(2), "theme": "no_such_theme",
             "ratings": [{"user": {"id": 1}, "stars": 7}, {"user": {"id": 2}, "stars": -1},
                         {"user": {"id": 1}, "stars": "4"}, {"user": {"id": 99}, "stars": 3}]},
            {"id": "42", "title": _title(3, "Text Forty-Two"), "started_at": "2025-02-14T21:00:00.000Z",
             "people": _people(11), "circle": {"id": 4, "name": "Film club"}},
            {"id": "no-title", "started_at": "2025-02-10T20:00:00.000Z"},
            {"id": "bad-start", "title": _title(4), "started_at": "soon", "year": 2025},
            {"id": None, "title": _title(5), "started_at": "2025-02-01T20:00:00.000Z"},
            {"id": "eve", "title": _title(6, "New Year's Eve"), "started_at": "2025-12-31T23:30:00.000Z"},
            {"id": "day", "title": _title(7, "New Year's Day"), "started_at": "2026-01-01T00:30:00.000Z",
             "year": 2025},
            {"id": "old", "title": _title(8, "Last Year"), "started_at": "2024-06-01T20:00:00.000Z"},
        ],
    },
    "none": {"years": [], "items": []},
}


def _today(app):
    now = time.time() + int(app.settings.time_skew_ms) / 1000.0
    return datetime.datetime.fromtimestamp(now, datetime.timezone.utc).date()


def demo_nights(w, year, today):
    """A year of nights from the library and the demo's users, the same every time for the year."""
    rnd = random.Random(year * 7919)
    titles = [w.titles[k] for k in sorted(w.titles)]
    users = [w.users[k] for k in sorted(w.users)]
    if not titles or not users:
        return []
    last_month = today.month if year == today.year else 12
    out = []
    for month in range(1, last_month + 1):
        for n in range(rnd.randrange(1, 4)):
            day = rnd.randrange(1, 29)
            if year == today.year and month == today.month and day > today.day:
                continue
            t = titles[rnd.randrange(len(titles))]
            party = rnd.sample(users, rnd.randrange(1, min(len(users), 7) + 1))
            ratings = [{"user": user_json(u), "stars": rnd.choice([3, 3.5, 4, 4.5, 5])}
                       for u in party if rnd.random() < 0.6]
            entry = {"id": "demo-%d-%02d-%d" % (year, month, n),
                     "kind": "watch_party" if rnd.random() < 0.3 else "movie_night",
                     "title": card_json(w, t),
                     "started_at": "%04d-%02d-%02dT%02d:%02d:00.000Z" % (
                         year, month, day, rnd.randrange(17, 23), rnd.choice([0, 15, 30, 45])),
                     "people": [user_json(u) for u in party], "ratings": ratings,
                     "theme": rnd.choice(THEMES)}
            out.append({k: v for k, v in entry.items() if v is not None})
    return out


def _year_of(entry):
    if "year" in entry:
        return int(entry["year"])
    s = entry.get("started_at")
    return int(s[:4]) if isinstance(s, str) and s[:4].isdigit() else None


def keepsakes(ctx):
    w = ctx.world
    if w.keepsake_fail:
        return error(int(w.keepsake_fail), "keepsakes_failed", "The keepsakes could not be read.")
    year = ctx.q_int("year", 0)
    with w.lock:
        stored = list(w.keepsakes)
        years = w.keepsake_years
        demo = w.keepsake_demo
    if demo:
        today = _today(ctx.app)
        for y in (today.year, today.year - 1):
            stored += demo_nights(w, y, today)
    items = [{k: v for k, v in e.items() if k != "year"} for e in stored if _year_of(e) == year]
    if years is None:
        years = sorted({y for y in (_year_of(e) for e in stored) if y is not None}, reverse=True)
    return json_response({"items": items, "years": years})


def control(app, b):
    w = app.world
    with w.lock:
        if "fixture" in b:
            if b["fixture"] not in FIXTURES:
                return error(400, "bad_request", "No keepsake fixture named %s." % b["fixture"])
            chosen = FIXTURES[b["fixture"]]
            w.keepsakes = [dict(e) for e in chosen["items"]]
            w.keepsake_years = list(chosen["years"])
        if isinstance(b.get("items"), list):
            w.keepsakes = [dict(e) for e in b["items"]]
            w.keepsake_years = b.get("years") if isinstance(b.get("years"), list) else None
        if "fail" in b:
            w.keepsake_fail = b["fail"]
        if "demo" in b:
            w.keepsake_demo = bool(b["demo"])
        return json_response({"count": len(w.keepsakes), "fail": w.keepsake_fail,
                              "demo": w.keepsake_demo})


def register(r):
    r.add("GET", "/api/keepsakes", keepsakes)
