#!/usr/bin/env python3
"""Prints the include graph of reporter/ and fails on a cycle.

A module is a .h/.cpp pair (or either alone); platform/ counts as one module.
Module A depends on module B when A's header or source includes B's header.
The modules are printed in layers: a module's layer is one above the highest
layer it includes, so every module includes only modules of lower layers.

  include-graph.py [--root DIR] [--check-doc FILE]

Exits 1 on a cycle, and with --check-doc when FILE's layer list (a
"## Layer N" heading, then a line "- `module`: ..." per module) is not the
graph's.
"""

import argparse
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
PLATFORM = "platform"


def module_files(root):
    """Each module and its files. version.h comes from version.h.in."""
    modules = {}
    for path in sorted(root.iterdir()):
        if not path.is_file():
            continue
        name = path.name
        if name.endswith(".h.in"):
            stem = name[: -len(".h.in")]
        elif path.suffix in (".h", ".cpp"):
            stem = path.stem
        else:
            continue
        modules.setdefault(stem, []).append(path)
    platform_dir = root / PLATFORM
    if platform_dir.is_dir():
        files = sorted(p for p in platform_dir.iterdir() if p.suffix in (".h", ".cpp"))
        modules.setdefault(PLATFORM, []).extend(files)
    return modules


def dependencies(modules):
    """module -> the set of modules whose headers it includes."""
    header_owner = {}
    for module, files in modules.items():
        for path in files:
            header = path.name[: -len(".in")] if path.name.endswith(".in") else path.name
            if header.endswith(".h"):
                header_owner[header] = module
    graph = {}
    for module, files in modules.items():
        deps = set()
        for path in files:
            for included in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                owner = header_owner.get(pathlib.PurePosixPath(included).name)
                if owner is not None and owner != module:
                    deps.add(owner)
        graph[module] = deps
    return graph


def cycles(graph):
    """The strongly connected components of more than one module (Tarjan)."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for dep in sorted(graph[node]):
            if dep not in index:
                visit(dep)
                low[node] = min(low[node], low[dep])
            elif dep in on_stack:
                low[node] = min(low[node], index[dep])
        if low[node] == index[node]:
            component = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.append(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(sorted(component))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def cycle_path(graph, component):
    """One cycle through the first module of a component, as a list of names."""
    members = set(component)
    start = component[0]
    paths = {start: [start]}
    queue = [start]
    while queue:
        node = queue.pop(0)
        for dep in sorted(graph[node] & members):
            if dep == start:
                return paths[node] + [start]
            if dep not in paths:
                paths[dep] = paths[node] + [dep]
                queue.append(dep)
    return component


def layers(graph):
    """module -> layer, for a graph without cycles."""
    layer = {}

    def depth(node):
        if node not in layer:
            layer[node] = 1 + max((depth(dep) for dep in graph[node]), default=-1)
        return layer[node]

    for node in graph:
        depth(node)
    return layer


def doc_layers(text):
    """module -> layer as a document lists them."""
    listed = {}
    current = None
    for line in text.splitlines():
        heading = re.match(r"^##\s+Layer\s+(\d+)", line)
        if heading:
            current = int(heading.group(1))
            continue
        if line.startswith("#"):
            current = None
            continue
        item = re.match(r"^-\s+`([^`]+)`", line)
        if item and current is not None:
            listed[item.group(1)] = current
    return listed


def main():
    here = pathlib.Path(__file__).resolve().parent
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path, default=here.parent / "reporter")
    parser.add_argument("--check-doc", type=pathlib.Path)
    args = parser.parse_args()

    graph = dependencies(module_files(args.root))
    width = max(len(m) for m in graph)
    print(f"Include graph of {args.root.name}/ (module: the modules it includes)")
    for module in sorted(graph):
        print(f"  {module:<{width}} : {' '.join(sorted(graph[module])) or '-'}")

    found = cycles(graph)
    if found:
        for component in found:
            print(f"cycle among {', '.join(component)}: " + " -> ".join(cycle_path(graph, component)))
        return 1

    layer = layers(graph)
    print("Layers (each module includes only modules of lower layers)")
    for level in range(max(layer.values()) + 1):
        print(f"  {level}: {' '.join(sorted(m for m in layer if layer[m] == level))}")

    if args.check_doc:
        listed = doc_layers(args.check_doc.read_text(encoding="utf-8"))
        wrong = []
        for module in sorted(set(layer) | set(listed)):
            if module not in listed:
                wrong.append(f"{module} is not listed (layer {layer[module]})")
            elif module not in layer:
                wrong.append(f"{module} is listed but is no module")
            elif listed[module] != layer[module]:
                wrong.append(f"{module} is listed in layer {listed[module]}, is in layer {layer[module]}")
        for line in wrong:
            print(f"{args.check_doc}: {line}")
        if wrong:
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
