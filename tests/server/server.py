#!/usr/bin/env python3
"""Ombla test server. Prints PORT=<n> (then TLS_PORT=<n> when asked for) as its first lines.

    python3 tests/server/server.py --port 0 [--tls-port 0] [--fixture FILE | --demo DIR] [--min-app 1.2.0]
    python3 tests/server/server.py --role box --port 0 [--box-key ec|rsa|v1] [--box-id N]
        [--box-name NAME] [--unpaired]
        (prints PORT, TLS_SPKI_SHA256, TLS_CERT, CONTROL_PORT and MDNS_PORT)

See README.md beside this file for the control surface under /__test/.
"""

import argparse
import os
import shutil
import signal
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from srv.app import ServerApp  # noqa: E402
from srv import demo, tls  # noqa: E402

DEFAULT_FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "default.json")


def main(argv=None):
    ap = argparse.ArgumentParser(description="Ombla test server")
    ap.add_argument("--host", default="127.0.0.1", help="address to bind (default 127.0.0.1)")
    ap.add_argument("--port", type=int, default=0, help="HTTP port; 0 picks a free one")
    ap.add_argument("--tls-port", type=int, default=None, help="also listen with TLS (self-signed); 0 picks")
    ap.add_argument("--cert-dir", default=None, help="where to keep the TLS key and certificate")
    ap.add_argument("--fixture", default=None, help="JSON world (default fixtures/default.json)")
    ap.add_argument("--demo", default=None, metavar="DIR", help="generate (once) and serve the demo library in DIR")
    ap.add_argument("--min-app", default=None, help="answer 426 to x-ombla-app versions below this")
    ap.add_argument("--keepalive", type=float, default=15.0, help="seconds between live keep-alive comments")
    ap.add_argument("--verbose", action="store_true", help="log every request to stderr")
    ap.add_argument("--role", choices=("home", "box"), default="home",
                    help="box: the same world as a travel box, over HTTPS only (srv/box.py)")
    ap.add_argument("--box-key", choices=("ec", "rsa", "v1"), default="ec", help="the box's key")
    ap.add_argument("--box-id", type=int, default=None, help="which box of the world to be")
    ap.add_argument("--box-name", default=None, help="the box's name")
    ap.add_argument("--unpaired", action="store_true",
                    help="the box starts unpaired and open for pairing")
    ap.add_argument("--mdns-multicast", default=None, metavar="IFADDR",
                    help="announce the box on the mDNS group on this interface address")
    args = ap.parse_args(argv)

    fixture = args.fixture
    if args.demo:
        try:
            world = demo.ensure(args.demo, log=lambda m: print(m, file=sys.stderr, flush=True))
        except RuntimeError as e:
            print("error: %s" % e, file=sys.stderr)
            return 2
        fixture = fixture or world
    app = ServerApp(fixture_path=fixture or DEFAULT_FIXTURE, min_app=args.min_app,
                    keepalive_s=args.keepalive, verbose=args.verbose)

    done = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: done.set())
    signal.signal(signal.SIGINT, lambda *_: done.set())

    if args.role == "box":
        from srv import box
        try:
            lines, app.box = box.start(app, args.host, args.port, args.box_key, args.box_id,
                                       args.mdns_multicast, args.box_name, args.unpaired)
        except RuntimeError as e:
            print("error: %s" % e, file=sys.stderr)
            return 2
    else:
        port = app.listen("http", args.host, args.port)
        lines = ["PORT=%d" % port]
    if args.tls_port is not None and args.role == "home":
        ctx, facts = tls.make_context(args.cert_dir)
        if ctx is None:
            print("TLS listener skipped: %s" % facts, file=sys.stderr, flush=True)
        else:
            lines.append("TLS_PORT=%d" % app.listen("https", args.host, args.tls_port, ctx))
            lines.append("TLS_CERT=%s" % facts["cert"])
            lines.append("TLS_SPKI_SHA256=%s" % facts["spki_sha256"])
            app.tls_info = facts
    lines.append("READY")
    sys.stdout.write("\n".join(lines) + "\n")
    sys.stdout.flush()
    if args.demo and args.role == "home":
        print("demo library at http://%s:%d  (sign in as olive / ombla-demo)" % (args.host, port),
              file=sys.stderr, flush=True)

    while not done.wait(0.5):
        pass
    app.stop()
    if getattr(app, "box", None) is not None:
        app.box.responder.stop()
        for d in app.box.dirs:
            shutil.rmtree(d, ignore_errors=True)
    if app.tls_info and not args.cert_dir:
        shutil.rmtree(os.path.dirname(app.tls_info["cert"]), ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
