"""The library pages of the admin panel: titles with their match state, folders and locked fields,
artwork candidates on another origin, collections with their order, and the schedule.

Titles, collections and the schedule live in the world itself, so the catalog's own reads
(`/api/titles/<id>`, `/api/collections`, `/api/schedule`) see every admin change.

Tests script it through POST /__test/admin_titles:
  {"titles": {"<id>": {...}}}     fields merged into existing titles, or new titles made from them
                                  (`match_status`, `folder_path`, `folders`, `locked_fields`, ...)
  {"collections": [...]}, {"schedule": [...]}
                                  replace the world's (schedule entries as a fixture gives them)
  {"add_titles": n}               n more films "Extra 1".."Extra n", all unmatched
  {"images": n}                   how many candidates each images answer lists (default 3)
  {"fail_sort_at": n}             the n-th `sort` PATCH from now answers 500 (0: none)
The answer (and GET) names `art_port`, the second listener the candidates point at, which starts
with the first images answer and records its requests like the first one."""

import threading

from .api_admin_library import _int_id
from .api_admin_state import bad, control_ctx, no_content, not_found, state
from .http import error, json_response
from .views import card_json, detail_json

ART_TYPES = ("poster", "backdrop", "logo")
TITLE_KEYS = ("name", "year", "tagline", "overview")


class AdminTitles:
    def __init__(self):
        self.lock = threading.Lock()
        self.art_port = None
        self.reset()

    def reset(self):
        with self.lock:
            self.images = 3
            self.fail_sort_at = 0
            self.sorts = 0


def _state(app):
    st = getattr(app, "_admin_titles", None)
    if st is None:
        st = app._admin_titles = AdminTitles()
    if getattr(st, "generation", None) != app.generation:
        st.reset()
        st.generation = app.generation
    return st


def _title(ctx, tid):
    return ctx.world.titles.get(_int_id(tid))


def _match_status(t):
    return t.get("match_status") or ("matched" if t.get("tmdb_id") else "unmatched")


def _admin_fields(t):
    out = {"match_status": _match_status(t), "folders": t.get("folders", []),
           "locked_fields": t.get("locked_fields", [])}
    if t.get("folder_path"):
        out["folder_path"] = t["folder_path"]
    return out


# titles ----------------------------------------------------------------------------------------

def _lock(t, field):
    """A field set by hand: a metadata refresh leaves it as it is."""
    locked = t.setdefault("locked_fields", [])
    if field not in locked:
        locked.append(field)


def titles(ctx):
    match = ctx.q("match", "all")
    page, size = ctx.q_int("page", 1), ctx.q_int("page_size", 60)
    with ctx.world.lock:
        rows = [dict(card_json(ctx.world, t), **_admin_fields(t)) for _, t in sorted(ctx.world.titles.items())]
    if match == "unmatched":
        rows = [r for r in rows if r["match_status"] == "unmatched"]
    elif match == "all":
        rows.reverse()  # the most recently added first
    else:
        return bad("match is unmatched or all.")
    start = (page - 1) * size
    return json_response({"items": rows[start:start + size], "total": len(rows), "page": page, "page_size": size})


def title(ctx, tid):
    with ctx.world.lock:
        t = _title(ctx, tid)
        if t is None:
            return not_found("That title")
        return json_response(dict(detail_json(ctx.world, t, ctx.user["id"] if ctx.user else None),
                                  **_admin_fields(t)))


def patch_title(ctx, tid):
    b = ctx.json
    if not isinstance(b, dict) or not b or set(b) - set(TITLE_KEYS):
        return bad("Only name, year, tagline and overview can change.")
    with ctx.world.lock:
        t = _title(ctx, tid)
        if t is None:
            return not_found("That title")
        for k, v in b.items():
            if v is None:
                t.pop(k, None)
            else:
                t[k] = v
        for k in b:
            _lock(t, k)
        return json_response(_admin_fields(t))


def unlock_title(ctx, tid):
    fields = ctx.json.get("fields") if isinstance(ctx.json, dict) else None
    if not isinstance(fields, list) or not all(isinstance(f, str) for f in fields):
        return bad("fields must be a list of names.")
    with ctx.world.lock:
        t = _title(ctx, tid)
        if t is None:
            return not_found("That title")
        t["locked_fields"] = [f for f in t.get("locked_fields", []) if f not in fields]
        return json_response(_admin_fields(t))


def match_title(ctx, tid):
    tmdb = ctx.json.get("tmdb_id") if isinstance(ctx.json, dict) else None
    if not isinstance(tmdb, int) or isinstance(tmdb, bool):
        return bad("tmdb_id must be a number.")
    with ctx.world.lock:
        t = _title(ctx, tid)
        if t is None:
            return not_found("That title")
        t["tmdb_id"] = tmdb
        t["match_status"] = "matched"
        return json_response(_admin_fields(t))


def tmdb_search(ctx):
    q, kind = ctx.q("q"), ctx.q("kind")
    if q is None or kind not in ("movie", "show"):
        return bad("Send q and a kind of movie or show.")
    items = [{"tmdb_id": 1000 + i, "name": "%s %d" % (q.strip() or "Film", i + 1), "kind": kind,
              "year": 2000 + i, "overview": "Candidate %d for %s." % (i + 1, q)} for i in range(2)]
    items.append({"tmdb_id": 1099, "name": q.strip() or "Untitled"})
    return json_response({"items": items})


def title_images(ctx, tid):
    kind = ctx.q("type")
    if kind not in ART_TYPES:
        return bad("type is poster, backdrop or logo.")
    if _title(ctx, tid) is None:
        return not_found("That title")
    st = _state(ctx.app)
    with st.lock:
        if st.art_port is None:
            st.art_port = ctx.app.listen("art", "127.0.0.1", 0)
        port, n = st.art_port, st.images
    t = _title(ctx, tid)
    # The title's own picture stands in for every candidate, so the demo shows real ones; the
    # sixth has no preview, the seventh no language.
    own = t.get(kind) or t.get("poster") or "/art/none.jpg"
    base = "http://127.0.0.1:%d" % port
    items = []
    for i in range(n):
        c = {"url": "%s%s?type=%s&candidate=%d" % (base, own, kind, i), "language": ["en", "fr", "th"][i % 3]}
        if i != 5:
            c["preview_url"] = "%s%s?type=%s&preview=%d" % (base, own, kind, i)
        if i == 6:
            del c["language"]
        items.append(c)
    return json_response({"items": items})


def set_title_image(ctx, tid, kind):
    url = ctx.json.get("url") if isinstance(ctx.json, dict) else None
    if kind not in ART_TYPES or not isinstance(url, str) or not url:
        return bad("Send an artwork type and a url.")
    with ctx.world.lock:
        t = _title(ctx, tid)
        if t is None:
            return not_found("That title")
        t[kind] = url
        _lock(t, kind)
        return json_response({"id": t["id"], kind: url})


def upload_title_image(ctx, tid, kind):
    files = [p for p in ctx.app.parse_parts(ctx) if p["name"] == "file" and p["filename"] is not None]
    if kind not in ART_TYPES or len(files) != 1:
        return bad("Send one picture under file.")
    with ctx.world.lock:
        t = _title(ctx, tid)
        if t is None:
            return not_found("That title")
        t[kind] = "/art/uploads/%s/%s/%s" % (t["id"], kind, files[0]["sha256"][:12])
        _lock(t, kind)
        return json_response({"id": t["id"], kind: t[kind], "size": files[0]["size"]})


# collections -----------------------------------------------------------------------------------

def _collection(ctx, cid):
    state(ctx)  # the seeded collection joins the world first
    return next((c for c in ctx.world.collections if c.get("id") == _int_id(cid)), None)


def create_collection(ctx):
    b = ctx.json if isinstance(ctx.json, dict) else {}
    if not isinstance(b.get("name"), str) or not b["name"] or not isinstance(b.get("note"), str):
        return bad("Send a name and a note.")
    state(ctx)
    w = ctx.world
    with w.lock:
        c = {"id": w.next_id(), "name": b["name"], "note": b["note"],
             "sort": max([x.get("sort", 0) for x in w.collections] + [-1]) + 1, "title_ids": []}
        w.collections.append(c)
    return json_response(c, 201)


def update_collection(ctx, cid):
    b = ctx.json if isinstance(ctx.json, dict) else {}
    if not b or set(b) - {"name", "note", "sort"} or ("sort" in b and len(b) != 1):
        return bad("Change name and note, or sort alone.")
    if "sort" in b:
        if not isinstance(b["sort"], int) or isinstance(b["sort"], bool):
            return bad("sort is a number.")
        st = _state(ctx.app)
        with st.lock:
            st.sorts += 1
            failing = st.sorts == st.fail_sort_at
        if failing:
            return error(500, "server_error", "The order could not be saved.")
    with ctx.world.lock:
        c = _collection(ctx, cid)
        if c is None:
            return not_found("That collection")
        c.update(b)
        return json_response(c)


def set_collection_items(ctx, cid):
    ids = ctx.json.get("title_ids") if isinstance(ctx.json, dict) else None
    if not isinstance(ids, list) or not all(isinstance(i, int) and not isinstance(i, bool) for i in ids):
        return bad("title_ids must be a list of ids.")
    with ctx.world.lock:
        c = _collection(ctx, cid)
        if c is None:
            return not_found("That collection")
        c["title_ids"] = ids
    return no_content()


def delete_collection(ctx, cid):
    w = ctx.world
    with w.lock:
        c = _collection(ctx, cid)
        if c is None:
            return not_found("That collection")
        w.collections.remove(c)
    return no_content()


# schedule --------------------------------------------------------------------------------------

SCHEDULE_KEYS = {"kind", "date", "note", "title_id", "display_name", "auto_queue"}


def _entry(ctx, eid):
    state(ctx)
    return next((e for e in ctx.world.schedule if e.get("id") == _int_id(eid)), None)


def _apply_entry(world, e, b):
    for k, v in b.items():
        if k == "title_id":
            t = world.titles.get(v) if isinstance(v, int) else None
            if t is None:
                e.pop("title", None)
            else:
                e["title"] = {k2: t[k2] for k2 in ("id", "kind", "name", "year", "poster", "backdrop") if k2 in t}
        else:
            e[k] = v


def create_schedule(ctx):
    b = ctx.json if isinstance(ctx.json, dict) else {}
    if set(b) - SCHEDULE_KEYS or not b.get("kind") or not isinstance(b.get("date"), str):
        return bad("An entry needs a kind and a date, and takes only the entry's keys.")
    state(ctx)
    w = ctx.world
    with w.lock:
        e = {"id": w.next_id()}
        _apply_entry(w, e, b)
        w.schedule.append(e)
    return json_response(e, 201)


def update_schedule(ctx, eid):
    b = ctx.json if isinstance(ctx.json, dict) else None
    if b is None or set(b) - SCHEDULE_KEYS:
        return bad("Send the entry's changed keys.")
    w = ctx.world
    with w.lock:
        e = _entry(ctx, eid)
        if e is None:
            return not_found("That entry")
        _apply_entry(w, e, b)
        return json_response(e)


def delete_schedule(ctx, eid):
    w = ctx.world
    with w.lock:
        e = _entry(ctx, eid)
        if e is None:
            return not_found("That entry")
        w.schedule.remove(e)
    return no_content()


# control ---------------------------------------------------------------------------------------

def control(app, b):
    st = _state(app)
    w = app.world
    state(control_ctx(app))  # the seeded records join the world before a test replaces them
    with w.lock:
        for key, fields in (b.get("titles") or {}).items():
            tid = int(key)
            t = w.titles.setdefault(tid, {"id": tid, "kind": "movie", "name": "Title %d" % tid})
            t.update(fields)
        if "collections" in b:
            w.collections[:] = b["collections"]
        if "schedule" in b:
            w.schedule[:] = [w._schedule_entry(e) for e in b["schedule"]]
        if "subtitles" in b:
            state(control_ctx(app)).subtitles[:] = b["subtitles"]
        for i in range(int(b.get("add_titles", 0))):
            tid = max(w.titles) + 1
            w.titles[tid] = {"id": tid, "kind": "movie", "name": "Extra %d" % (i + 1), "year": 2020,
                             "match_status": "unmatched"}
    with st.lock:
        if "images" in b:
            st.images = int(b["images"])
        if "fail_sort_at" in b:
            st.fail_sort_at, st.sorts = int(b["fail_sort_at"]), 0
        return json_response({"images": st.images, "fail_sort_at": st.fail_sort_at, "art_port": st.art_port})


def register(r):
    r.add("GET", "/api/admin/titles", titles)
    r.add("GET", "/api/admin/titles/<tid>", title)
    r.add("PATCH", "/api/admin/titles/<tid>", patch_title)
    r.add("POST", "/api/admin/titles/<tid>/unlock", unlock_title)
    r.add("POST", "/api/admin/titles/<tid>/match", match_title)
    r.add("GET", "/api/admin/tmdb/search", tmdb_search)
    r.add("GET", "/api/admin/titles/<tid>/images", title_images)
    r.add("PUT", "/api/admin/titles/<tid>/images/<kind>", set_title_image)
    r.add("POST", "/api/admin/titles/<tid>/images/<kind>/upload", upload_title_image)
    r.add("POST", "/api/admin/collections", create_collection)
    r.add("PATCH", "/api/admin/collections/<cid>", update_collection)
    r.add("PUT", "/api/admin/collections/<cid>/items", set_collection_items)
    r.add("DELETE", "/api/admin/collections/<cid>", delete_collection)
    r.add("POST", "/api/admin/schedule", create_schedule)
    r.add("PATCH", "/api/admin/schedule/<eid>", update_schedule)
    r.add("DELETE", "/api/admin/schedule/<eid>", delete_schedule)
