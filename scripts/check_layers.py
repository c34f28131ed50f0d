#!/usr/bin/env python3
"""Checks that the source folders keep their layers.

The order of the folders of src/ is written in the README's Layout, lowest
first, one folder (or several of one rank, separated by commas) per line of
the block between the markers "<!-- layers -->" and "<!-- /layers -->":

    - `core` — log, files, ...
    - `travel`, `peers` — ...

A file may include headers of its own folder, of lower folders, and of
folders of its own rank as long as the folders of that rank do not include
each other in a circle. The check fails on an include that points to a
higher folder, on a cycle between folders, and on a folder that the README
does not name (any file counts, so a folder of views alone too); a named
folder that does not exist yet is fine. A folder's files are those below
it that no longer named folder claims ("host/common" inside "host").
Includes are resolved as the compiler resolves them: beside the including
file, from src/ or, since every source folder is on the include path, the
one file whose path ends so; angle brackets only from src/. Anything else
is a system, library or generated header.

Usage: check_layers.py [--root DIR] [--readme FILE]
Exit status 0 when the tree keeps its layers, 1 otherwise.
Python standard library only.
"""
import argparse
import os
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)', re.M)
LAYER_LINE = re.compile(r"^\s*[-*]\s+((?:`[^`]+`\s*,?\s*)+)")
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".c")


def read_order(readme):
    text = Path(readme).read_text(encoding="utf-8")
    m = re.search(r"<!-- layers -->(.*?)<!-- /layers -->", text, re.S)
    if not m:
        raise SystemExit(f"{readme}: no <!-- layers --> block")
    ranks = {}
    rank = 0
    for line in m.group(1).splitlines():
        lm = LAYER_LINE.match(line)
        if not lm:
            continue
        for name in re.findall(r"`([^`]+)`", lm.group(1)):
            name = name.strip().strip("/")
            if name in ranks:
                raise SystemExit(f"{readme}: `{name}` is named twice in the layers")
            ranks[name] = rank
        rank += 1
    if not ranks:
        raise SystemExit(f"{readme}: the layers block names no folder")
    return ranks


def folder_of(rel, ranks):
    """The layer folder of a path relative to src/: the longest named prefix."""
    parts = Path(rel).parts
    for n in range(len(parts) - 1, 0, -1):
        candidate = "/".join(parts[:n])
        if candidate in ranks:
            return candidate
    return parts[0] if len(parts) > 1 else ""


def scan(src, ranks):
    files, sources = [], []
    for dirpath, dirnames, names in os.walk(src):
        dirnames[:] = [d for d in dirnames if not d.startswith(".")]
        for name in names:
            path = Path(dirpath) / name
            files.append(path)
            if name.endswith(SOURCE_SUFFIXES):
                sources.append(path)
    by_suffix = {}
    for f in sources:
        parts = f.relative_to(src).parts
        for n in range(1, len(parts) + 1):
            by_suffix.setdefault("/".join(parts[-n:]), []).append(f)

    edges = {}  # (from folder, to folder) -> first "file: include" that makes it
    problems = []
    # Every file in a folder counts, so a folder of views alone must be named too.
    unknown = {folder_of(f.relative_to(src).as_posix(), ranks) for f in files} - set(ranks) - {""}
    for f in sorted(sources):
        rel = f.relative_to(src).as_posix()
        own = folder_of(rel, ranks)
        if own not in ranks:
            continue
        text = f.read_text(encoding="utf-8", errors="replace")
        for quoted, angled in INCLUDE.findall(text):
            target = resolve(src, f, quoted, by_suffix) if quoted else resolve_rooted(src, angled)
            if target is None:
                continue  # a generated, system or library header
            other = folder_of(target.relative_to(src).as_posix(), ranks)
            if other == own or other not in ranks:
                continue
            where = f"{rel}: #include \"{quoted or angled}\""
            edges.setdefault((own, other), where)
            if ranks[other] > ranks[own]:
                problems.append(f"{where} points up, from `{own}` to the higher `{other}`")
    for name in sorted(unknown):
        problems.append(f"`{name}` is not named in the README's layers")
    for cycle in cycles(edges):
        path = " -> ".join(cycle + [cycle[0]])
        detail = "; ".join(edges[(a, b)] for a, b in zip(cycle, cycle[1:] + [cycle[0]]))
        problems.append(f"cycle between folders {path} ({detail})")
    return problems


def inside(src, path):
    path = path.resolve()
    return path if path.is_file() and path.is_relative_to(src) else None


def resolve_rooted(src, inc):
    return inside(src, src / inc)


def resolve(src, including, inc, by_suffix):
    """As the compiler finds it: beside the file, from src/, or below any
    source folder (all are on the include path) when exactly one file fits."""
    found = inside(src, including.parent / inc) or resolve_rooted(src, inc)
    if found:
        return found
    same = by_suffix.get(Path(inc).as_posix(), [])
    return same[0].resolve() if len(same) == 1 else None


def cycles(edges):
    """The strongly connected groups of more than one folder (Tarjan)."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
        graph.setdefault(b, set())
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(order_cycle(sorted(group), graph))

    sys.setrecursionlimit(10000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return found


def order_cycle(group, graph):
    """The shortest closed walk from the group's first folder, for the message."""
    members = set(group)
    start = group[0]
    came_from = {start: None}
    queue = [start]
    while queue:
        v = queue.pop(0)
        for w in sorted(graph[v]):
            if w == start:
                path = [v]
                while came_from[path[-1]] is not None:
                    path.append(came_from[path[-1]])
                return path[::-1]
            if w in members and w not in came_from:
                came_from[w] = v
                queue.append(w)
    return [start]


def main(argv=None):
    here = Path(__file__).resolve().parent.parent
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--root", default=str(here), help="the checkout (holds src/ and README.md)")
    p.add_argument("--readme", help="the README with the layers (default: ROOT/README.md)")
    args = p.parse_args(argv)
    root = Path(args.root).resolve()
    ranks = read_order(args.readme or root / "README.md")
    problems = scan((root / "src").resolve(), ranks)
    if problems:
        print("layers: the tree breaks the README's order of folders:", file=sys.stderr)
        for line in problems:
            print("  " + line, file=sys.stderr)
        return 1
    print(f"layers: {len(ranks)} folders keep their order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
