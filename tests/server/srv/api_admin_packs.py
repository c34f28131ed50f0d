"""Administration of packs, avatar packs and reaction trays (server-wide and per circle).

Pack and item identifiers are read from the path percent-decoded, so an identifier holding "/" or
"?" names one pack when the app encodes it as one segment. Uploaded files are kept with their
bytes and served under /api/packs/files/<item id> (api_packs.py), as the pictures and clips of
the items they made."""

import secrets
from urllib.parse import unquote

from .api_admin_state import bad, find, no_content, not_found, state
from .http import json_response

KINDS = ("sounds", "emoji", "reactions", "avatars")
ITEM_KEYS = {"name", "shortcode", "emoji_icon", "sort"}


def _pack(ctx, pid):
    return state(ctx).packs.get(unquote(pid))


def _item(p, item_id):
    item_id = unquote(item_id)
    return find(p["items"], int(item_id)) if p and item_id.isdigit() else None


def create_pack(ctx):
    b = ctx.json
    if b.get("kind") not in KINDS or not isinstance(b.get("name"), str) or not b["name"]:
        return bad("A pack needs a kind and a name.")
    pid = "pk-" + secrets.token_hex(4)
    p = {"id": pid, "kind": b["kind"], "name": b["name"], "items": []}
    with ctx.world.lock:
        state(ctx).packs[pid] = p
    return json_response(p, 201)


def rename_pack(ctx, pid):
    name = ctx.json.get("name")
    if not isinstance(name, str) or not name:
        return bad("Send a name.")
    with ctx.world.lock:
        p = _pack(ctx, pid)
        if p is None:
            return not_found("That pack")
        p["name"] = name
        return json_response(p)


def delete_pack(ctx, pid):
    with ctx.world.lock:
        if state(ctx).packs.pop(unquote(pid), None) is None:
            return not_found("That pack")
    return no_content()


def upload_items(ctx, pid):
    parts = ctx.app.parse_parts(ctx, keep_data=True)
    files = [p for p in parts if p["filename"] is not None]
    if not files or any(p["name"] != "files" for p in parts):
        return bad("Send the files under files.")
    with ctx.world.lock:
        p = _pack(ctx, pid)
        if p is None:
            return not_found("That pack")
        added = []
        for f in files:
            stem = f["filename"].rsplit(".", 1)[0]
            item = {"id": ctx.world.next_id(), "name": stem, "shortcode": stem.lower(), "sort": len(p["items"]),
                    "content_type": f["content_type"], "size": f["size"]}
            state(ctx).pack_files[item["id"]] = (f["content_type"], f.get("data") or b"")
            p["items"].append(item)
            added.append(item)
        return json_response({"pack": p, "added": added}, 201)


def update_item(ctx, pid, item_id):
    b = ctx.json
    if not b or set(b) - ITEM_KEYS:
        return bad("Only name, shortcode and sort can change.")
    if "sort" in b and (not isinstance(b["sort"], int) or isinstance(b["sort"], bool)):
        return bad("sort is a number.")
    with ctx.world.lock:
        item = _item(_pack(ctx, pid), item_id)
        if item is None:
            return not_found("That item")
        item.update(b)
        return json_response(item)


def delete_item(ctx, pid, item_id):
    with ctx.world.lock:
        p = _pack(ctx, pid)
        item = _item(p, item_id)
        if item is None:
            return not_found("That item")
        p["items"].remove(item)
    return no_content()


# avatar packs ----------------------------------------------------------------------------------

def create_avatar_pack(ctx):
    parts = ctx.app.parse_parts(ctx)
    if not parts or parts[0]["name"] != "name" or parts[0]["filename"] is not None:
        return bad("The name field comes first.")
    if any(p["name"] != "files" or p["filename"] is None for p in parts[1:]):
        return bad("Pictures go under files.")
    name = parts[0].get("value") or ""
    if not name:
        return bad("Name the pack.")
    pid = "ap-" + secrets.token_hex(4)
    pack = {"id": pid, "name": name,
            "avatars": [{"id": "av-" + secrets.token_hex(4), "file_name": p["filename"],
                         "content_type": p["content_type"], "size": p["size"]} for p in parts[1:]]}
    with ctx.world.lock:
        state(ctx).avatar_packs[pid] = pack
    return json_response(pack, 201)


def rename_avatar_pack(ctx, pid):
    name = ctx.json.get("name")
    if not isinstance(name, str) or not name:
        return bad("Send a name.")
    with ctx.world.lock:
        p = state(ctx).avatar_packs.get(unquote(pid))
        if p is None:
            return not_found("That avatar pack")
        p["name"] = name
        return json_response(p)


def delete_avatar_pack(ctx, pid):
    with ctx.world.lock:
        if state(ctx).avatar_packs.pop(unquote(pid), None) is None:
            return not_found("That avatar pack")
    return no_content()


def delete_avatar(ctx, pid, aid):
    with ctx.world.lock:
        p = state(ctx).avatar_packs.get(unquote(pid))
        a = find(p["avatars"], unquote(aid)) if p else None
        if a is None:
            return not_found("That avatar")
        p["avatars"].remove(a)
    return no_content()


# reaction trays --------------------------------------------------------------------------------

def _tray(ctx):
    items = ctx.json.get("items")
    if not isinstance(items, list) or not all(isinstance(i, str) for i in items):
        return None
    return items


def put_tray(ctx):
    items = _tray(ctx)
    if items is None:
        return bad("items must be a list of texts.")
    with ctx.world.lock:
        state(ctx).tray = items
    return no_content()


def put_circle_tray(ctx, cid):
    items = _tray(ctx)
    if items is None:
        return bad("items must be a list of texts.")
    with ctx.world.lock:
        state(ctx).circle_trays[cid] = items
    return no_content()


def register(r):
    r.add("POST", "/api/admin/packs", create_pack)
    r.add("PATCH", "/api/admin/packs/<pid>", rename_pack)
    r.add("DELETE", "/api/admin/packs/<pid>", delete_pack)
    r.add("POST", "/api/admin/packs/<pid>/items", upload_items)
    r.add("PATCH", "/api/admin/packs/<pid>/items/<item_id>", update_item)
    r.add("DELETE", "/api/admin/packs/<pid>/items/<item_id>", delete_item)
    r.add("POST", "/api/admin/avatar-packs", create_avatar_pack)
    r.add("PATCH", "/api/admin/avatar-packs/<pid>", rename_avatar_pack)
    r.add("DELETE", "/api/admin/avatar-packs/<pid>", delete_avatar_pack)
    r.add("DELETE", "/api/admin/avatar-packs/<pid>/avatars/<aid>", delete_avatar)
    r.add("PUT", "/api/admin/reactions", put_tray)
    r.add("PUT", "/api/circles/<cid>/reactions", put_circle_tray)
