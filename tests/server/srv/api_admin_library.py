"""Administration of the library: health, scans, titles and artwork, subtitles, collections,
the schedule and media-request decisions."""

from . import api_setup
from .api_admin_state import bad, find, no_content, not_found, state
from .http import json_response

ART_TYPES = ("poster", "backdrop", "logo")
TITLE_KEYS = {"name", "year", "tagline", "overview"}


def _int_id(text):
    try:
        return int(text)
    except (TypeError, ValueError):
        return None


def _parts(ctx):
    return ctx.app.parse_parts(ctx)


def start_scan(ctx):
    b = ctx.json
    if b.get("full") is not False or set(b) - {"full", "accept_removals"}:
        return bad("A scan takes full false and optionally accept_removals.")
    return api_setup.start_scan(ctx, b.get("accept_removals") is True)


# titles ----------------------------------------------------------------------------------------

def _title(ctx, tid):
    return ctx.world.titles.get(_int_id(tid))


def _admin_title(t):
    return {"id": t["id"], "kind": t.get("kind"), "name": t.get("name"), "year": t.get("year"),
            "matched": bool(t.get("tmdb_id")), "locked": t.get("locked", [])}


def titles(ctx):
    match = ctx.q("match", "all")
    page, size = ctx.q_int("page", 1), ctx.q_int("page_size", 60)
    rows = [_admin_title(t) for _, t in sorted(ctx.world.titles.items())]
    if match == "unmatched":
        rows = [r for r in rows if not r["matched"]]
    elif match != "all":
        return bad("match is unmatched or all.")
    start = (page - 1) * size
    return json_response({"items": rows[start:start + size], "total": len(rows), "page": page, "page_size": size})


def title(ctx, tid):
    t = _title(ctx, tid)
    if t is None:
        return not_found("That title")
    return json_response(dict(_admin_title(t), tagline=t.get("tagline"), overview=t.get("overview")))


def patch_title(ctx, tid):
    b = ctx.json
    if not b or set(b) - TITLE_KEYS:
        return bad("Only name, year, tagline and overview can change.")
    with ctx.world.lock:
        t = _title(ctx, tid)
        if t is None:
            return not_found("That title")
        t.update(b)
        t["locked"] = sorted(set(t.get("locked", [])) | set(b))
        return json_response(_admin_title(t))


def unlock_title(ctx, tid):
    fields = ctx.json.get("fields")
    if not isinstance(fields, list) or not all(isinstance(f, str) for f in fields):
        return bad("fields must be a list of names.")
    with ctx.world.lock:
        t = _title(ctx, tid)
        if t is None:
            return not_found("That title")
        t["locked"] = [f for f in t.get("locked", []) if f not in fields]
        return json_response(_admin_title(t))


def refresh_title(ctx, tid):
    t = _title(ctx, tid)
    if t is None:
        return not_found("That title")
    return json_response({"queued": True, "title_id": t["id"]})


def match_title(ctx, tid):
    tmdb = ctx.json.get("tmdb_id")
    if not isinstance(tmdb, int) or isinstance(tmdb, bool):
        return bad("tmdb_id must be a number.")
    with ctx.world.lock:
        t = _title(ctx, tid)
        if t is None:
            return not_found("That title")
        t["tmdb_id"] = tmdb
        return json_response(_admin_title(t))


def tmdb_search(ctx):
    q, kind = ctx.q("q"), ctx.q("kind")
    if not q or kind is None:
        return bad("Send q and kind.")
    return json_response({"items": [{"tmdb_id": 1000 + i, "name": "%s %d" % (q, i + 1), "kind": kind,
                                     "year": 2000 + i} for i in range(2)]})


def title_images(ctx, tid):
    kind = ctx.q("type")
    if kind not in ART_TYPES:
        return bad("type is poster, backdrop or logo.")
    if _title(ctx, tid) is None:
        return not_found("That title")
    base = "http://127.0.0.1/art/candidates/%s/%s" % (tid, kind)
    return json_response({"items": [{"url": base + "/1.jpg", "preview_url": base + "/1-small.jpg",
                                     "language": "en"}]})


def set_title_image(ctx, tid, kind):
    url = ctx.json.get("url")
    if kind not in ART_TYPES or not isinstance(url, str) or not url:
        return bad("Send an artwork type and a url.")
    with ctx.world.lock:
        t = _title(ctx, tid)
        if t is None:
            return not_found("That title")
        t[kind] = url
        return json_response({"id": t["id"], kind: url})


def upload_title_image(ctx, tid, kind):
    files = [p for p in _parts(ctx) if p["name"] == "file" and p["filename"] is not None]
    if kind not in ART_TYPES or len(files) != 1:
        return bad("Send one picture under file.")
    with ctx.world.lock:
        t = _title(ctx, tid)
        if t is None:
            return not_found("That title")
        t[kind] = "/art/uploads/%s/%s/%s" % (t["id"], kind, files[0]["sha256"][:12])
        return json_response({"id": t["id"], kind: t[kind], "size": files[0]["size"]})


# subtitles -------------------------------------------------------------------------------------

def file_subtitles(ctx, fid):
    mid = _int_id(fid)
    if mid not in ctx.world.media:
        return not_found("That file")
    return json_response({"items": [s for s in state(ctx).subtitles if s["media_file_id"] == mid]})


def upload_subtitle(ctx, fid):
    mid = _int_id(fid)
    parts = _parts(ctx)
    fields = {p["name"]: p.get("value") for p in parts if p["filename"] is None}
    files = [p for p in parts if p["name"] == "file" and p["filename"] is not None]
    if len(files) != 1 or fields.get("forced") not in ("true", "false") or fields.get("sdh") not in ("true", "false"):
        return bad("Send one file with language, forced and sdh.")
    if mid not in ctx.world.media:
        return not_found("That file")
    sub = {"id": ctx.world.next_id(), "media_file_id": mid, "language": fields.get("language") or "",
           "forced": fields["forced"] == "true", "sdh": fields["sdh"] == "true", "file_name": files[0]["filename"]}
    with ctx.world.lock:
        state(ctx).subtitles.append(sub)
    return json_response(sub, 201)


def delete_subtitle(ctx, sid):
    st = state(ctx)
    with ctx.world.lock:
        s = find(st.subtitles, _int_id(sid))
        if s is None:
            return not_found("That subtitle")
        st.subtitles.remove(s)
    return no_content()


# collections -----------------------------------------------------------------------------------

def create_collection(ctx):
    b = ctx.json
    if not isinstance(b.get("name"), str) or not isinstance(b.get("note"), str):
        return bad("Send a name and a note.")
    c = {"id": ctx.world.next_id(), "name": b["name"], "note": b["note"], "title_ids": []}
    with ctx.world.lock:
        state(ctx).collections.append(c)
    return json_response(c, 201)


def update_collection(ctx, cid):
    with ctx.world.lock:
        c = find(state(ctx).collections, _int_id(cid))
        if c is None:
            return not_found("That collection")
        c.update({k: v for k, v in ctx.json.items() if k in ("name", "note")})
        return json_response(c)


def set_collection_items(ctx, cid):
    ids = ctx.json.get("title_ids")
    if not isinstance(ids, list) or not all(isinstance(i, int) for i in ids):
        return bad("title_ids must be a list of ids.")
    with ctx.world.lock:
        c = find(state(ctx).collections, _int_id(cid))
        if c is None:
            return not_found("That collection")
        c["title_ids"] = ids
    return no_content()


def delete_collection(ctx, cid):
    st = state(ctx)
    with ctx.world.lock:
        c = find(st.collections, _int_id(cid))
        if c is None:
            return not_found("That collection")
        st.collections.remove(c)
    return no_content()


# schedule --------------------------------------------------------------------------------------

def create_schedule(ctx):
    b = ctx.json
    if not b.get("kind") or not b.get("date"):
        return bad("An entry needs a kind and a date.")
    e = dict(b, id=ctx.world.next_id())
    with ctx.world.lock:
        state(ctx).schedule.append(e)
    return json_response(e, 201)


def update_schedule(ctx, eid):
    with ctx.world.lock:
        e = find(state(ctx).schedule, _int_id(eid))
        if e is None:
            return not_found("That entry")
        e.update({k: v for k, v in ctx.json.items() if k != "id"})
        return json_response(e)


def delete_schedule(ctx, eid):
    st = state(ctx)
    with ctx.world.lock:
        e = find(st.schedule, _int_id(eid))
        if e is None:
            return not_found("That entry")
        st.schedule.remove(e)
    return no_content()


# media requests --------------------------------------------------------------------------------

def _request(ctx, rid):
    return find(state(ctx).requests, _int_id(rid))


def approve_request(ctx, rid):
    if ctx.body.strip() != b"{}":
        return bad("Approve takes an empty object.")
    with ctx.world.lock:
        r = _request(ctx, rid)
        if r is None:
            return not_found("That request")
        r["status"] = "approved"
        return json_response(r)


def decline_request(ctx, rid):
    b = ctx.json
    if b.get("status") != "declined" or not isinstance(b.get("admin_note"), str):
        return bad("Send status declined and an admin_note.")
    with ctx.world.lock:
        r = _request(ctx, rid)
        if r is None:
            return not_found("That request")
        r.update(status="declined", admin_note=b["admin_note"])
        return json_response(r)


def retry_request(ctx, rid):
    with ctx.world.lock:
        r = _request(ctx, rid)
        if r is None:
            return not_found("That request")
        r["status"] = "approved"
        return json_response(r)


def register(r):
    r.add("POST", "/api/admin/scan", start_scan)
    r.add("GET", "/api/admin/titles", titles)
    r.add("GET", "/api/admin/titles/<tid>", title)
    r.add("PATCH", "/api/admin/titles/<tid>", patch_title)
    r.add("POST", "/api/admin/titles/<tid>/unlock", unlock_title)
    r.add("POST", "/api/admin/titles/<tid>/refresh", refresh_title)
    r.add("POST", "/api/admin/titles/<tid>/match", match_title)
    r.add("GET", "/api/admin/tmdb/search", tmdb_search)
    r.add("GET", "/api/admin/titles/<tid>/images", title_images)
    r.add("PUT", "/api/admin/titles/<tid>/images/<kind>", set_title_image)
    r.add("POST", "/api/admin/titles/<tid>/images/<kind>/upload", upload_title_image)
    r.add("GET", "/api/admin/files/<fid>/subtitles", file_subtitles)
    r.add("POST", "/api/admin/files/<fid>/subtitles", upload_subtitle)
    r.add("DELETE", "/api/admin/subtitles/<sid>", delete_subtitle)
    r.add("POST", "/api/admin/collections", create_collection)
    r.add("PATCH", "/api/admin/collections/<cid>", update_collection)
    r.add("PUT", "/api/admin/collections/<cid>/items", set_collection_items)
    r.add("DELETE", "/api/admin/collections/<cid>", delete_collection)
    r.add("POST", "/api/admin/schedule", create_schedule)
    r.add("PATCH", "/api/admin/schedule/<eid>", update_schedule)
    r.add("DELETE", "/api/admin/schedule/<eid>", delete_schedule)
    r.add("POST", "/api/admin/requests/<rid>/approve", approve_request)
    r.add("PATCH", "/api/admin/requests/<rid>", decline_request)
    r.add("POST", "/api/admin/requests/<rid>/retry", retry_request)
