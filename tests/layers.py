#!/usr/bin/env python3
"""Folder layering of src/: no folder includes cli/ but cli itself, core
includes no other folder, and the include graph between folders has no
cycle. Prints the graph; exits 1 with the offending edges otherwise."""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
graph = {}
for folder, _, files in os.walk(root):
    rel = os.path.relpath(folder, root)
    if rel == ".":
        continue
    top = rel.split(os.sep)[0]
    for name in files:
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
            for m in re.finditer(r'^\s*#\s*include\s+"([A-Za-z0-9_]+)/', f.read(), re.M):
                if m.group(1) != top:
                    graph.setdefault(top, set()).add(m.group(1))

faults = []
for a, targets in sorted(graph.items()):
    print(a, "->", " ".join(sorted(targets)))
    if "cli" in targets:
        faults.append(f"{a} includes cli")
    if a == "core":
        faults.append("core includes " + " ".join(sorted(targets)))

state = {}


def visit(node, path):
    state[node] = 1
    for nxt in sorted(graph.get(node, ())):
        if state.get(nxt) == 1:
            faults.append("cycle: " + " -> ".join(path[path.index(nxt):] + [node, nxt]))
        elif nxt not in state:
            visit(nxt, path + [node])
    state[node] = 2


for node in sorted(graph):
    if node not in state:
        visit(node, [])
for f in faults:
    print("layering fault:", f)
sys.exit(1 if faults else 0)
