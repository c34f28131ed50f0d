"""The sealed games of a watch-together session: predictions with their verdicts, and the
sealed star rating.

Both belong to one session and one episode of it (a film has the episode None), so the next
episode of a series starts with fresh predictions and ratings. Predictions are sealed: until the
reveal every participant sees the others' entries without their text. The lock comes with the
first play of that episode; from then on nothing can be sealed or changed.

A control (POST /__test/together/hold) holds one user's next answer of either route at a gate:
the call counts at once (pushes included), its answer waits until the gate opens. A held rate
then fails with 503, as when the connection drops after the server took the rating; a held
prediction answers normally, only late."""

from .http import error, json_response
from .live import frame
from .views import user_json

PREDICTION_MAX = 200     # UTF-16 code units, as the app counts them
NOTE_MAX = 140
VERDICTS = ("right", "partly", "wrong")
_SCORE = {"right": 2, "partly": 1, "wrong": 0}


def _units(text):
    return len(text.encode("utf-16-le")) // 2


def _key(s):
    return (s["id"], s["episode_id"])


def _joined(s):
    return [uid for uid, p in s["people"].items() if p["state"] == "joined"]


def _locked(s):
    """Locked once this episode of the session first played (the session clock marks it)."""
    return s["status"] in ("playing", "paused") or s["episode_id"] in s.get("played", ())


def _game(t, s):
    return t.predictions.setdefault(_key(s), {"items": {}, "verdicts": {}, "revealed": False})


def _overall(verdicts):
    """The group's verdict: the mean of right 2, partly 1, wrong 0, rounded half up."""
    mean = sum(_SCORE[v] for v in verdicts) / float(len(verdicts))
    return "right" if mean >= 1.5 else "partly" if mean >= 0.5 else "wrong"


def predictions_view(app, t, s, viewer):
    """What one participant sees: their own text always, the others' only after the reveal;
    an overall verdict once every other joined participant judged it, and winner and leaders
    once all predictions have one."""
    w = app.world
    g = _game(t, s)
    locked = _locked(s)
    joined = _joined(s)
    items, overall = [], {}
    for uid, p in g["items"].items():
        given = g["verdicts"].get(p["id"], {})
        judges = [j for j in joined if j != uid]
        entry = {"id": p["id"], "user": user_json(w.users[uid]), "locked": locked,
                 "verdicts": [{"user": user_json(w.users[j]), "verdict": v}
                              for j, v in given.items() if j in w.users]}
        if g["revealed"] or uid == viewer:
            entry["text"] = p["text"]
        if g["revealed"] and judges and all(j in given for j in judges):
            overall[uid] = _overall([given[j] for j in judges])
            entry["verdict"] = overall[uid]
        items.append(entry)
    out = {"session_id": s["id"], "episode_id": s["episode_id"], "items": items,
           "revealed": g["revealed"], "locked": locked}
    if g["revealed"] and items and len(overall) == len(items):
        best = max(_SCORE[v] for v in overall.values())
        leaders = [uid for uid, v in overall.items() if best > 0 and _SCORE[v] == best]
        out["leaders"] = [user_json(w.users[uid]) for uid in leaders]
        out["winner"] = user_json(w.users[leaders[0]]) if len(leaders) == 1 else None
    return out


def _push_predictions(app, t, s):
    for uid in s["people"]:
        app.hub.push(frame("predictions", predictions_view(app, t, s, uid)), user_id=uid)


def _held(ctx, t, route):
    """The gate this user's next answer of the route waits at, taken off the list."""
    return t.answer_holds.pop((route, ctx.user["id"]), None)


def _wait(ctx, gate):
    app = ctx.app
    gen = app.generation
    app.gates.wait(gate, lambda: app.stopping.is_set() or app.generation != gen)


def _session(ctx, sid):
    """(sessions, session) of a participant, or an error answer."""
    from .api_together import _session_for
    got, err = _session_for(ctx, sid)
    if err:
        return None, err
    return got[:2], None


def get_predictions(ctx, sid):
    t = ctx.app.together
    with t.lock:
        got, err = _session(ctx, sid)
        if err:
            return err
        _, s = got
        return json_response(predictions_view(ctx.app, t, s, ctx.user["id"]))


def put_prediction(ctx, sid):
    """PUT /api/together/<sid>/prediction {text}: seals mine (a new text replaces it, keeping
    its place); 409 once the episode has played."""
    t = ctx.app.together
    with t.lock:
        got, err = _session(ctx, sid)
        if err:
            return err
        _, s = got
        text = (ctx.json or {}).get("text")
        text = text.strip() if isinstance(text, str) else ""
        if not text or _units(text) > PREDICTION_MAX:
            return error(400, "bad_request", "Keep it under 200 characters.")
        if _locked(s):
            return error(409, "locked", "Predictions are locked now.")
        g = _game(t, s)
        uid = ctx.user["id"]
        if uid in g["items"]:
            g["items"][uid]["text"] = text
        else:
            g["items"][uid] = {"id": t.next_id("p"), "text": text}
        _push_predictions(ctx.app, t, s)
        gate = _held(ctx, t, "prediction")
    if gate is not None:
        _wait(ctx, gate)
    with t.lock:
        return json_response(predictions_view(ctx.app, t, s, ctx.user["id"]))


def reveal_predictions(ctx, sid):
    """POST /api/together/<sid>/predictions/reveal: opens every text (once; again is a no-op)."""
    t = ctx.app.together
    with t.lock:
        got, err = _session(ctx, sid)
        if err:
            return err
        _, s = got
        g = _game(t, s)
        if not g["revealed"]:
            g["revealed"] = True
            _push_predictions(ctx.app, t, s)
        return json_response(predictions_view(ctx.app, t, s, ctx.user["id"]))


def verdict(ctx, sid, pid):
    """POST /api/together/<sid>/predictions/<pid>/verdict {verdict}: my judgement of someone
    else's revealed prediction (a new one replaces mine)."""
    t = ctx.app.together
    with t.lock:
        got, err = _session(ctx, sid)
        if err:
            return err
        _, s = got
        v = (ctx.json or {}).get("verdict")
        if v not in VERDICTS:
            return error(400, "bad_request", "Say right, partly or wrong.")
        g = _game(t, s)
        author = next((uid for uid, p in g["items"].items() if p["id"] == pid), None)
        if author is None:
            return error(404, "not_found", "No such prediction.")
        if not g["revealed"]:
            return error(409, "sealed", "The predictions are still sealed.")
        if author == ctx.user["id"]:
            return error(403, "forbidden", "Judge the others' predictions.")
        g["verdicts"].setdefault(pid, {})[ctx.user["id"]] = v
        _push_predictions(ctx.app, t, s)
        return json_response(predictions_view(ctx.app, t, s, ctx.user["id"]))


def _rating_reveal(app, t, s):
    """The rating_reveal once every joined participant has rated, once per session and episode:
    every joined rating and the top raters as leaders."""
    key = _key(s)
    given = t.ratings.get(key, {})
    joined = _joined(s)
    if not joined or any(uid not in given for uid in joined) or key in t.rating_reveals:
        return None
    w = app.world
    rows = []
    for uid, r in given.items():
        if uid in joined:
            row = {"user": user_json(w.users[uid]), "stars": r["stars"]}
            if r["note"]:
                row["note"] = r["note"]
            rows.append(row)
    best = max(r["stars"] for r in rows)
    reveal = {"session_id": s["id"], "title_id": s["title_id"], "ratings": rows,
              "leaders": [r["user"]["id"] for r in rows if r["stars"] == best]}
    t.rating_reveals[key] = reveal
    return reveal


def rate(ctx, sid):
    """POST /api/together/<sid>/rate {stars, note}: my sealed rating in half stars from 0.5 to 5
    (a new one replaces mine); the last missing rating of the joined sends rating_reveal to all."""
    t = ctx.app.together
    with t.lock:
        got, err = _session(ctx, sid)
        if err:
            return err
        _, s = got
        b = ctx.json or {}
        stars, note = b.get("stars"), b.get("note")
        if isinstance(stars, bool) or not isinstance(stars, (int, float)) or \
                not 0.5 <= stars <= 5 or (stars * 2) != int(stars * 2):
            return error(400, "bad_request", "Rate from half a star to five stars.")
        if note is not None and (not isinstance(note, str) or len(note) > NOTE_MAX):
            return error(400, "bad_request", "Keep the note to one short line.")
        uid = ctx.user["id"]
        t.ratings.setdefault(_key(s), {})[uid] = {"stars": float(stars),
                                                  "note": (note or "").strip() or None}
        reveal = _rating_reveal(ctx.app, t, s)
        if reveal is not None:
            for p in s["people"]:
                ctx.app.hub.push(frame("rating_reveal", reveal), user_id=p)
        gate = _held(ctx, t, "rate")
    if gate is None:
        return json_response({"ok": True, "stars": float(stars)})
    _wait(ctx, gate)
    return error(503, "unavailable", "The rating could not be saved.")


def register(r):
    r.add("GET", "/api/together/<sid>/predictions", get_predictions)
    r.add("PUT", "/api/together/<sid>/prediction", put_prediction)
    r.add("POST", "/api/together/<sid>/predictions/reveal", reveal_predictions)
    r.add("POST", "/api/together/<sid>/predictions/<pid>/verdict", verdict)
    r.add("POST", "/api/together/<sid>/rate", rate)


def control_hold(app, b):
    """POST /__test/together/hold {user, route: "rate" or "prediction", gate}: that user's next
    answer of the route waits until POST /__test/gate opens the gate (a rate then fails)."""
    t = app.together
    route = b.get("route")
    if route not in ("rate", "prediction"):
        return error(400, "bad_request", "Hold rate or prediction.")
    u = app.world.user_by_name(b["user"]) if isinstance(b.get("user"), str) else \
        app.world.users.get(int(b.get("user", 0)))
    if u is None:
        return error(404, "not_found", "No such user.")
    with t.lock:
        t.answer_holds[(route, u["id"])] = str(b.get("gate", route))
        return json_response({"held": sorted("%s:%d" % k for k in t.answer_holds)})
