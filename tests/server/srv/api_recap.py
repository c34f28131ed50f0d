"""Yearly recaps: the years that have one and one year's recap for the group of the query.

A recap comes from the world's `recaps` (one per `year`, its `people` naming `user_id`), or, in a
world with `recap_demo`, is computed for the current and the previous year (server clock, with the
test skew) from the library and the demo's three users. A fixture recap may carry `fail` (a status:
the recap answers that error), `server` (keys that replace the recap's own for `scope=server`) and
`solo` (the same for `scope=me`). Fixtures by name are in fixtures/recaps.json (`like` takes another
fixture's keys under its own); `POST
/__test/recaps` puts them in the world (see README.md)."""

import datetime
import json
import os
import random
import time

from .api_watch import group_of
from .http import error, json_response
from .views import card_json, user_json

FIXTURES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "fixtures",
                        "recaps.json")
DEMO_USERS = (1, 2, 3)
DEMO_EMOJIS = ["😂", "😱", "😭", "🔥", "❤️", "🍿", "👏"]


def _today(app):
    now = time.time() + int(app.settings.time_skew_ms) / 1000.0
    return datetime.datetime.fromtimestamp(now, datetime.timezone.utc).date()


def _demo_years(app):
    if not app.world.recap_demo:
        return []
    y = _today(app).year
    return [y, y - 1]


def recap_years(ctx):
    years = {int(r["year"]) for r in ctx.world.recaps} | set(_demo_years(ctx.app))
    return json_response({"years": sorted(years, reverse=True)})


def _iso(d, hour=20):
    return "%04d-%02d-%02dT%02d:00:00.000Z" % (d.year, d.month, d.day, hour)


def _day_in(rnd, year, month, last_day):
    """A day of the month that has already come."""
    start = datetime.date(year, month, 1)
    days = ((start.replace(day=28) + datetime.timedelta(days=4)).replace(day=1) - start).days
    return start + datetime.timedelta(days=rnd.randrange(min(days, last_day)))


def demo_recap(w, year, today):
    """A recap of the year from the library, the same every time for the same year and day."""
    rnd = random.Random(year * 1000 + (today.timetuple().tm_yday if year == today.year else 0))
    titles = [w.titles[k] for k in sorted(w.titles)]
    films = [t for t in titles if t.get("kind", "movie") == "movie"]
    shows = [t for t in titles if t.get("kind") == "show"]
    if not films:
        return {"year": year, "people": []}
    last_month = today.month if year == today.year else 12
    # Whole days of the current month only up to today.
    month_days = {m: (today.day if (year == today.year and m == today.month) else 31)
                  for m in range(1, last_month + 1)}
    months = [{"month": m, "minutes": rnd.randrange(60, 900)} for m in range(1, last_month + 1)]
    total = sum(m["minutes"] for m in months)
    shares = [0.45, 0.35, 0.2]
    people = []
    for i, uid in enumerate(DEMO_USERS):
        minutes = int(total * shares[i])
        genres = {}
        for t in films + shows:
            for g in t.get("genres", []):
                genres[g] = genres.get(g, 0) + rnd.randrange(30, 400)
        top = sorted(genres.items(), key=lambda kv: (-kv[1], kv[0]))[:3]
        busiest = max(months, key=lambda m: m["minutes"])["month"]
        day = _day_in(rnd, year, busiest, month_days[busiest])
        people.append({"user_id": uid, "minutes_watched": minutes,
                       "titles_finished": rnd.randrange(2, 30), "episodes_finished": rnd.randrange(0, 40),
                       "top_genres": [{"name": g, "minutes": m} for g, m in top],
                       "top_title": card_json(w, films[(year + i) % len(films)]),
                       "reactions": rnd.randrange(5, 400), "top_emoji": DEMO_EMOJIS[(year + i * 3) % len(DEMO_EMOJIS)],
                       "longest_day": {"date": _iso(day, 12), "minutes": rnd.randrange(120, 420)}})
    together_titles = films[: 2 + year % 3]
    first_month = 1
    first_day = _day_in(rnd, year, first_month, month_days.get(first_month, 1))
    recap = {
        "year": year,
        "people": people,
        "together": {"sessions": rnd.randrange(3, 40), "minutes": rnd.randrange(300, 4000),
                     "titles": [card_json(w, t) for t in together_titles],
                     "first": {"title": card_json(w, together_titles[0]), "date": _iso(first_day)}},
        "months": months,
        "shared_favorites": [card_json(w, t) for t in films[1:4]],
        "downloads": {"count": rnd.randrange(1, 25), "bytes": rnd.randrange(2, 60) * 1_000_000_000},
        # Alone, nothing was watched together.
        "solo": {"together": {}, "shared_favorites": [], "most_reacted": None},
    }
    if shows:
        show = shows[0]
        season = (show.get("seasons") or [{}])[0]
        ep = (season.get("episodes") or [None])[0]
        moment = {"title": card_json(w, show), "position_s": float(rnd.randrange(60, 2400)),
                  "count": rnd.randrange(12, 90), "emojis": DEMO_EMOJIS[:5]}
        if ep:
            moment["episode"] = {"id": ep["id"], "season_number": season.get("season_number", 1),
                                 "episode_number": ep.get("episode_number", 1), "name": ep.get("name", "")}
        recap["most_reacted"] = moment
    return recap


def _find(ctx, year):
    w = ctx.world
    found = next((r for r in w.recaps if int(r["year"]) == year), None)
    if found is None and year in _demo_years(ctx.app):
        found = demo_recap(w, year, _today(ctx.app))
    return found


def recap(ctx):
    w = ctx.world
    year = ctx.q_int("year", 0)
    found = _find(ctx, year)
    if found is None:
        return error(404, "not_found", "There's no recap for that year.")
    if found.get("fail"):
        return error(int(found["fail"]), "recap_failed", "The recap could not be put together.")
    group = group_of(ctx)
    if group is None:
        return error(404, "not_found", "No such circle.")
    kind, ids = group
    with w.lock:
        source = dict(found)
        overlay = source.get("server") if kind == "server" else source.get("solo") if kind == "me" else None
        if isinstance(overlay, dict):
            source.update(overlay)
        people = []
        for p in source.get("people", []):
            uid = int(p.get("user_id", 0))
            if uid in ids and uid in w.users:
                row = {k: v for k, v in p.items() if k != "user_id"}
                row["user"] = user_json(w.users[uid])
                people.append(row)
        body = {k: v for k, v in source.items()
                if k not in ("people", "year", "fail", "server", "solo", "name") and v is not None}
        body.update({"year": year, "people": people,
                     "group": {"kind": kind, "people": [user_json(w.users[u]) for u in ids if u in w.users]}})
        if kind == "me":
            body["group"]["solo"] = True
        if kind == "circle":
            body["group"]["circle_id"] = int(ctx.q("circle"))
    return json_response(body)


def fixtures():
    with open(FIXTURES, "r", encoding="utf-8") as f:
        return json.load(f)


def control(app, b):
    """{"years": {"2028": "full", ...}} puts the named fixtures in the world for those years;
    {"recaps": [...]} puts these; {"demo": true|false} turns the computed recaps on or off."""
    w = app.world
    chosen = None
    if isinstance(b.get("years"), dict):
        named = fixtures()
        chosen = []
        for year, name in b["years"].items():
            if name not in named:
                return error(400, "bad_request", "No recap fixture named %s." % name)
            entry = dict(named[name])
            like = entry.pop("like", None)
            if like is not None:
                entry = dict(named[like], **entry)
            chosen.append(dict(entry, year=int(year)))
    elif isinstance(b.get("recaps"), list):
        chosen = [dict(r) for r in b["recaps"]]
    with w.lock:
        if chosen is not None:
            w.recaps = chosen
        if "demo" in b:
            w.recap_demo = bool(b["demo"])
        years = sorted({int(r["year"]) for r in w.recaps}, reverse=True)
    return json_response({"years": years, "demo": w.recap_demo})


def register(r):
    r.add("GET", "/api/recap/years", recap_years)
    r.add("GET", "/api/recap", recap)
