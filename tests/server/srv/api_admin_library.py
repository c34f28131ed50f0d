"""Administration of the library: scans, title refreshes, subtitles and media-request decisions
(titles, artwork, collections and the schedule are in api_admin_titles.py)."""

from . import api_setup
from .api_admin_state import bad, find, no_content, not_found, state
from .http import json_response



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
# The title reads and writes are api_admin_titles.py's; a refresh only queues.

def refresh_title(ctx, tid):
    if ctx.world.titles.get(_int_id(tid)) is None:
        return not_found("That title")
    return json_response({"queued": True, "title_id": int(tid)})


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
           "forced": fields["forced"] == "true", "sdh": fields["sdh"] == "true", "file_name": files[0]["filename"],
           "format": files[0]["filename"].rpartition(".")[2].lower(), "source": "upload"}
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
    r.add("POST", "/api/admin/titles/<tid>/refresh", refresh_title)
    r.add("GET", "/api/admin/files/<fid>/subtitles", file_subtitles)
    r.add("POST", "/api/admin/files/<fid>/subtitles", upload_subtitle)
    r.add("DELETE", "/api/admin/subtitles/<sid>", delete_subtitle)
    r.add("POST", "/api/admin/requests/<rid>/approve", approve_request)
    r.add("PATCH", "/api/admin/requests/<rid>", decline_request)
    r.add("POST", "/api/admin/requests/<rid>/retry", retry_request)
