"""The public invite page: GET /join/<code> describes an invite to the app before it joins."""

from .http import Response, error, json_response


def preview(ctx, code):
    w = ctx.world
    with w.lock:
        invite = w.invites.get(code)
        invite = dict(invite) if invite else None
    accept = (ctx.headers.get("accept") or "").lower()
    if invite is None:
        return error(404, "invalid_invite", "That invite code doesn't work.")
    if "application/json" not in accept:
        return Response(200, b"<html><body>Open this invite in Ombla.</body></html>",
                        "text/html; charset=utf-8")
    body = {"host": invite.get("host"), "server_name": w.server.get("name"), "server_icon": None}
    if invite.get("expires_at") and not invite.get("used"):
        body["expires_at"] = invite["expires_at"]
    return json_response(body)


def register(r):
    r.add("GET", "/join/<code>", preview)
