"""The library scan as a young server runs it: started by POST /api/admin/scan, followed through the
"scan" part of GET /api/admin/overview.

A scan walks one media file of the world per overview read, so a client that polls sees it run
and stop after as many reads as there are files, without any clock. A second start while one
runs answers 409, as the real server does.
"""

from .api_admin_state import stamp, state
from .http import error, json_response


def _idle():
    return {"running": False, "phase": "", "done": 0, "total": 0, "added": 0, "updated": 0, "removed": 0}


def _scan(ctx):
    st = state(ctx)
    if not hasattr(st, "scan") or "total" not in st.scan:
        st.scan = dict(_idle(), **getattr(st, "scan", {}))
    return st.scan


def start_scan(ctx, accept_removals):
    with ctx.world.lock:
        scan = _scan(ctx)
        if scan["running"]:
            return error(409, "scan_running", "A scan is already running.")
        scan.clear()
        scan.update(_idle(), running=True, phase="walking", total=len(ctx.world.media),
                    started_at=stamp(), accept_removals=accept_removals)
        scan.pop("last_error", None)
        # The answer is the scan status itself; "started" and "scan" stay for older readers.
        return json_response(dict(scan, started=True, scan=dict(scan)), 202)


def overview_scan(ctx):
    """The scan as the overview shows it; each read moves a running scan on by one file, unless a
    test set it to stand still."""
    with ctx.world.lock:
        scan = _scan(ctx)
        if scan["running"] and not scan.get("frozen"):
            scan["done"] = min(scan["total"], scan["done"] + 1)
            if scan["done"] >= scan["total"]:
                scan.update(running=False, phase="", added=len(ctx.world.titles),
                            last_finished=stamp())
        return peek_scan(ctx)


def peek_scan(ctx):
    """The scan as it stands, without moving it on."""
    with ctx.world.lock:
        from .api_admin_overview import timed
        return timed({k: v for k, v in _scan(ctx).items() if k != "frozen"})


def set_scan(ctx, fields):
    """A scan state of a test (POST /__test/admin {"scan"}): it stands still while running."""
    with ctx.world.lock:
        scan = _scan(ctx)
        scan.clear()
        scan.update(_idle(), **fields)
        scan["frozen"] = True
