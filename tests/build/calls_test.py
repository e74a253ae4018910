#!/usr/bin/env python3
"""calls_test.py: the files of a library call each other without a loop.

Usage: calls_test.py LIBRARY.a

From the archive's symbol table (nm): a file calls another when it uses a function (or takes
its address) that the other defines, destructors included. The data (the program's globals,
in session.cpp) is no call and is not counted. Any loop in that graph is printed and fails the
test.
"""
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
    return 0


if __name__ == "__main__":
    sys.exit(main())
