"""A small multicast DNS responder for "_ombla._tcp.local" (standard library only).

It answers PTR, TXT, SRV and A questions from a list of services, always by
unicast to the asker's address and port (a one-shot querier asks from a port
of its own, RFC 6762 section 6.7). Bound to 127.0.0.1 it serves the unicast
tests; with `multicast` it binds port 5353 and joins 224.0.0.251 on one
interface address, for runs inside a network namespace.

A service is a dict: instance ("Olive's box._ombla._tcp.local"), srv (a list
of {"target", "port"}), addrs (target name -> list of IPv4 texts) and txt (a
list of strings). `flood` adds that many extra PTR answers per question, each
naming an instance that answers nothing.

Run alone for tests:  python3 srv/mdns.py --services JSON [--flood N]
                      [--multicast IFADDR]   (prints PORT=<n>, then READY)
"""

import argparse
import json
import socket
import struct
import sys
import threading

SERVICE = "_ombla._tcp.local"
GROUP = "224.0.0.251"
A, PTR, TXT, SRV = 1, 12, 16, 33


def _name(text):
    out = b""
    for label in text.split("."):
        if label:
            raw = label.encode("utf-8")
            out += bytes([len(raw)]) + raw
    return out + b"\0"


def _read_name(data, at):
    labels = []
    jumps = 0
    end = None
    while True:
        n = data[at]
        if n & 0xC0 == 0xC0:
            if end is None:
                end = at + 2
            at = ((n & 0x3F) << 8) | data[at + 1]
            jumps += 1
            if jumps > 16:
                raise ValueError("loop")
            continue
        if n == 0:
            return ".".join(labels), (end if end is not None else at + 1)
        labels.append(data[at + 1:at + 1 + n].decode("utf-8", "replace"))
        at += 1 + n


def _rr(name, rtype, rdata, ttl=120):
    return _name(name) + struct.pack("!HHIH", rtype, 0x8001, ttl, len(rdata)) + rdata


def parse_question(data):
    """(id, name, type) of the first question; raises on anything odd."""
    ident, flags, qd = struct.unpack("!HHH", data[:6])
    if flags & 0x8000 or qd < 1:
        raise ValueError("not a query")
    name, at = _read_name(data, 12)
    qtype, _ = struct.unpack("!HH", data[at:at + 4])
    return ident, name, qtype


class Responder:
    def __init__(self, services, host="127.0.0.1", port=0, multicast_if=None, flood=0):
        # services: a list, or a function giving the list at each question
        self._services = services if callable(services) else (lambda: services)
        self.flood = flood
        self.asked = []  # (name, type) of every question, in arrival order
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if multicast_if:
            self.sock.bind(("0.0.0.0", 5353))
            mreq = socket.inet_aton(GROUP) + socket.inet_aton(multicast_if)
            self.sock.setsockopt(socket.IPPROTO_IP, socket.IP_ADD_MEMBERSHIP, mreq)
        else:
            self.sock.bind((host, port))
        self.port = self.sock.getsockname()[1]
        self._stop = False
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def answers(self, name, qtype):
        lname = name.lower()
        out = []
        services = self._services()
        if qtype == PTR and lname == SERVICE:
            for s in services:
                out.append(_rr(SERVICE, PTR, _name(s["instance"])))
            for i in range(self.flood):
                out.append(_rr(SERVICE, PTR, _name("flood-%d.%s" % (i, SERVICE))))
        for s in services:
            if s["instance"].lower() == lname:
                if qtype == TXT:
                    rdata = b"".join(bytes([len(t.encode())]) + t.encode() for t in s.get("txt", []))
                    out.append(_rr(s["instance"], TXT, rdata or b"\0"))
                elif qtype == SRV:
                    for target in s.get("srv", []):
                        rdata = struct.pack("!HHH", 0, 0, target["port"]) + _name(target["target"])
                        out.append(_rr(s["instance"], SRV, rdata))
            if qtype == A:
                for target, addrs in s.get("addrs", {}).items():
                    if target.lower() == lname:
                        for a in addrs:
                            out.append(_rr(target, A, socket.inet_aton(a)))
        return out

    def _serve(self):
        while not self._stop:
            try:
                data, peer = self.sock.recvfrom(9000)
            except OSError:
                return
            try:
                ident, name, qtype = parse_question(data)
            except Exception:
                continue
            self.asked.append((name, qtype))
            records = self.answers(name, qtype)
            if not records:
                continue
            # Legacy unicast: the question's id, no question section.
            packet = struct.pack("!HHHHHH", ident, 0x8400, 0, len(records), 0, 0) + b"".join(records)
            try:
                self.sock.sendto(packet, peer)
            except OSError:
                pass

    def stop(self):
        self._stop = True
        try:
            self.sock.close()
        except OSError:
            pass


def main(argv=None):
    ap = argparse.ArgumentParser(description="mDNS responder for tests")
    ap.add_argument("--services", required=True, help="JSON list of services")
    ap.add_argument("--flood", type=int, default=0)
    ap.add_argument("--multicast", default=None, metavar="IFADDR")
    args = ap.parse_args(argv)
    r = Responder(json.loads(args.services), multicast_if=args.multicast, flood=args.flood)
    sys.stdout.write("PORT=%d\nREADY\n" % r.port)
    sys.stdout.flush()
    try:
        for line in sys.stdin:
            if line.strip() == "asked":
                sys.stdout.write(json.dumps(r.asked) + "\n")
                sys.stdout.flush()
    except KeyboardInterrupt:
        pass
    r.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
