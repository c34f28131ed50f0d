"""JSON shapes of the world's records, as the client reads them."""

from .util import drop_none, iso_utc

USER_KEYS = ("id", "username", "display_name", "role", "timezone", "avatar", "timezone_source",
             "created_at", "label", "city", "email")
CARD_KEYS = ("id", "kind", "name", "year", "poster", "backdrop", "logo", "rating", "content_rating",
             "genres", "runtime_min", "overview", "added_at", "critic_scores", "availability")


def user_json(u):
    return drop_none({k: u.get(k) for k in USER_KEYS})


def permissions_json(world, u):
    if isinstance(u.get("permissions"), dict):
        return u["permissions"]
    return {"admin": u.get("role") in ("owner", "admin"), "owner": u.get("role") == "owner"}


def features_json(world, u):
    f = dict(world.default_features)
    f.update(u.get("features", {}))
    return f


def server_json(world):
    owner = next((x for x in world.users.values() if x.get("role") == "owner"), None)
    return drop_none({"name": world.server["name"], "version": world.server["version"],
                      "owner_name": (owner.get("display_name") or owner.get("username")) if owner else None})


def sign_in_json(world, u, token):
    return {"token": token, "user": user_json(u), "permissions": permissions_json(world, u),
            "features": features_json(world, u)}


def me_json(world, u):
    return {"user": user_json(u), "features": features_json(world, u),
            "permissions": permissions_json(world, u),
            "capabilities": list(u.get("capabilities", world.server.get("capabilities", []))),
            "privacy": u.get("privacy", {"place": "connections"}),
            "server": server_json(world)}


def media_json(world, m):
    s = m.spec
    out = {"id": m.id, "title_id": s.get("title_id"), "episode_id": s.get("episode_id"),
           "file_name": s.get("file_name") or ("video-%d.mkv" % m.id),
           "size": m.size() if m.exists() else 0, "etag": m.etag() if m.exists() else "",
           "duration_s": s.get("duration_s"), "quality_label": s.get("quality_label", ""),
           "video": s.get("video"), "audio": s.get("audio", []),
           "embedded_subtitles": s.get("embedded_subtitles", []), "subtitles": s.get("subtitles", [])}
    return drop_none(out)


def watch_json(world, user_id, media_id):
    ws = world.watch_states.get((user_id, media_id))
    return dict(ws) if ws else None


def _title_media_ids(world, t):
    ids = [int(i) for i in t.get("files", [])]
    for _, ep in world.episodes_of(t):
        if ep.get("file") is not None:
            ids.append(int(ep["file"]))
    return ids


def progress_of(world, user_id, t):
    if user_id is None or t.get("kind") == "show":
        return None
    for mid in _title_media_ids(world, t):
        ws = world.watch_states.get((user_id, mid))
        if ws and ws.get("duration_s"):
            return max(0.0, min(1.0, ws.get("position_s", 0) / ws["duration_s"]))
    return None


def card_json(world, t, user_id=None):
    out = {k: t.get(k) for k in CARD_KEYS}
    out["kind"] = t.get("kind", "movie")
    out["genres"] = t.get("genres", [])
    out["overview"] = t.get("overview", "")
    out["availability"] = t.get("availability", "available")
    if out["kind"] == "show":
        out["season_count"] = len(t.get("seasons", []))
    out["progress"] = progress_of(world, user_id, t)
    return drop_none(out)


def episode_json(world, season, ep, user_id, full=True):
    out = {"id": ep["id"], "season_number": season.get("season_number", 0),
           "episode_number": ep.get("episode_number", 0), "name": ep.get("name", ""),
           "still": ep.get("still")}
    if full:
        out["overview"] = ep.get("overview", "")
        out["runtime_min"] = ep.get("runtime_min")
        fid = ep.get("file")
        if fid is not None and int(fid) in world.media:
            out["file"] = media_json(world, world.media[int(fid)])
            out["watch"] = watch_json(world, user_id, int(fid))
    return drop_none(out)


def cast_json(world, t):
    out = []
    for c in t.get("cast", []):
        p = world.people.get(int(c["person_id"])) if "person_id" in c else None
        out.append(drop_none({"name": (p or c).get("name", ""), "character": c.get("character", ""),
                              "profile": (p or c).get("profile")}))
    return out


def next_up_json(world, t, user_id):
    for season, ep in world.episodes_of(t):
        fid = ep.get("file")
        if fid is None:
            continue
        ws = world.watch_states.get((user_id, int(fid)))
        if ws and ws.get("completed"):
            continue
        return {"episode": episode_json(world, season, ep, user_id, full=False),
                "media_file_id": int(fid), "position_s": (ws or {}).get("position_s", 0)}
    return None


def watchlist_users(world, title_id):
    out = []
    for uid, entries in world.watchlist.items():
        if any(e["title_id"] == title_id for e in entries) and uid in world.users:
            out.append(user_json(world.users[uid]))
    return out


def detail_json(world, t, user_id):
    out = card_json(world, t, user_id)
    for k in ("original_name", "tagline", "vote_count", "trailer_youtube_key", "directors", "reviews"):
        if t.get(k) is not None:
            out[k] = t[k]
    out["cast"] = cast_json(world, t)
    out["files"] = [media_json(world, world.media[int(i)]) for i in t.get("files", []) if int(i) in world.media]
    if t.get("kind") == "show":
        out["seasons"] = [drop_none({"id": s["id"], "season_number": s.get("season_number", 0),
                                     "name": s.get("name", ""), "overview": s.get("overview", ""),
                                     "poster": s.get("poster"),
                                     "episodes": [episode_json(world, s, e, user_id) for e in s.get("episodes", [])]})
                          for s in t.get("seasons", [])]
        nu = next_up_json(world, t, user_id)
        if nu:
            out["next_up"] = nu
    elif out["files"]:
        w = watch_json(world, user_id, out["files"][0]["id"])
        if w:
            out["watch"] = w
    genres = set(t.get("genres", []))
    out["similar"] = [card_json(world, o, user_id) for o in world.titles.values()
                      if o["id"] != t["id"] and genres & set(o.get("genres", []))][:6]
    out["watchlist"] = watchlist_users(world, t["id"])
    return out


def watch_state_put(world, user_id, media_id, body):
    ws = {"media_file_id": media_id, "position_s": body.get("position_s", 0),
          "duration_s": body.get("duration_s", 0), "completed": body.get("completed", False),
          "updated_at": iso_utc()}
    world.watch_states[(user_id, media_id)] = ws
    return ws
