#!/usr/bin/env python3
"""calls_test.py: the files of a library call each other without a loop.

Usage: calls_test.py LIBRARY.a [SOURCES]

From the archive's symbol table (nm): a file calls another when it uses a function (or takes
its address) that the other defines, destructors included. The data (the program's globals,
in session.cpp) is no call and is not counted. Any loop in that graph is printed and fails the
test.

With SOURCES, the directory of the library's files (each room a NAME.cpp and its NAME.h), the
includes must show the same layers: each NAME.cpp includes, of the directory's headers, its own,
session.h (the data) and those of the rooms it calls, no other; and the rooms' includes, headers
and files together (session.h aside), make no loop, so a header of a lower room that includes a
higher room's fails.
"""
import os
import re
import subprocess
import sys


def graph(archive):
    out = subprocess.run(["nm", "-A", archive], check=True, capture_output=True, text=True).stdout
    defined, used = {}, {}
    for line in out.splitlines():
        head, _, rest = line.partition(" ")
        member = head.split(":")[1]
        rest = rest.strip()
        if rest.startswith("U "):
            used.setdefault(member, set()).add(rest[2:])
            continue
        kind, _, symbol = rest.partition(" ")
        if kind == "T":  # functions, strong; weak ones (inline, templates) are everyone's
            defined[symbol] = member
    calls = {m: set() for m in set(used) | set(defined.values())}
    for member, symbols in used.items():
        for s in symbols:
            if s in defined and defined[s] != member:
                calls[member].add(defined[s])
    return calls


def loop(calls):
    state = {}  # 1 on the path, 2 done
    path = []

    def visit(m):
        state[m] = 1
        path.append(m)
        for n in sorted(calls[m]):
            if state.get(n) == 1:
                return path[path.index(n):] + [n]
            if n not in state:
                found = visit(n)
                if found:
                    return found
        path.pop()
        state[m] = 2
        return None

    for m in sorted(calls):
        if m not in state:
            found = visit(m)
            if found:
                return found
    return None


DATA = "session"  # the globals: read by every room, called by none


def includes(sources):
    """Room -> the rooms whose headers its NAME.cpp and NAME.h include; and per NAME.cpp alone."""
    lib = os.path.basename(os.path.normpath(sources))
    pattern = re.compile(r'^#include "' + re.escape(lib) + r'/(\w+)\.h"', re.M)
    by_room, by_file = {}, {}
    for name in sorted(os.listdir(sources)):
        stem, ext = os.path.splitext(name)
        if ext not in (".cpp", ".h"):
            continue
        with open(os.path.join(sources, name)) as f:
            found = set(pattern.findall(f.read())) - {stem}
        by_room.setdefault(stem, set()).update(found)
        if ext == ".cpp":
            by_file[stem] = found
    return by_room, by_file


def layers(calls, sources):
    """The faults of the includes against the calls, as lines; none when they agree."""
    by_room, by_file = includes(sources)
    faults = []
    rooms = {m.removesuffix(".cpp.o"): {c.removesuffix(".cpp.o") for c in cs} for m, cs in calls.items()}
    for room, called in sorted(rooms.items()):
        included = by_file.get(room, set()) - {DATA}
        for r in sorted(called - included):
            faults.append(f"{room}.cpp calls {r} but does not include {r}.h")
        for r in sorted(included - called):
            faults.append(f"{room}.cpp includes {r}.h but calls nothing of it")
    # Everyone includes the data's header: that is no layer.
    found = loop({r: {i for i in inc if i in by_room and i != DATA} for r, inc in by_room.items()})
    if found:
        faults.append("a loop of includes: " + " -> ".join(found))
    return faults


def main():
    calls = graph(sys.argv[1])
    found = loop(calls)
    if found:
        print("a loop of calls: " + " -> ".join(f.removesuffix(".cpp.o") for f in found))
        for m in sorted(calls):
            print(f"  {m.removesuffix('.cpp.o')}: {' '.join(sorted(c.removesuffix('.cpp.o') for c in calls[m]))}")
        return 1
    for m in sorted(calls):
        print(f"{m.removesuffix('.cpp.o')}: {' '.join(sorted(c.removesuffix('.cpp.o') for c in calls[m]))}")
    if len(sys.argv) > 2:
        faults = layers(calls, sys.argv[2])
        for f in faults:
            print(f)
        if faults:
            return 1
        print("the includes show the same layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
