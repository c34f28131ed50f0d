"""A crash-report intake: takes report events as the app's crash client sends them."""

from .http import json_response, error


def reports(ctx, project):
    if not (ctx.headers.get("x-report-key") or ""):
        return error(401, "unauthorized", "No report key.")
    return json_response({"id": "r%d" % len(ctx.body)}, status=202)


def register(router):
    router.add("POST", "/intake/<project>/reports", reports)
