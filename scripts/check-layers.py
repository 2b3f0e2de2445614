#!/usr/bin/env python3
"""Holds the folders to the dependency graph declared in CMake.

Every folder with a CMakeLists.txt that defines targets is a node; its
dependencies are the project targets its targets link (skyvue_library DEPS,
skyvue_test_binary DEPS, target_link_libraries). The check fails when the
folder graph has a cycle, or when a file includes a project header from a
folder that is neither its own nor one its folder depends on (directly or
through others). Third-party targets and <...> includes are not looked at.

usage: check-layers.py [--root DIR]   check the tree (default: this repository)
       check-layers.py --self-test    prove the check fails on a planted
                                      upward include and on a cycle
"""
import os
import re
import shutil
import sys
import tempfile

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
SKIPPED_DIRS = {".git", "build", "node_modules"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
DEFINE = re.compile(r"\b(skyvue_library|skyvue_test_binary|add_library|add_executable|skyvue_fuzzer)\s*\(\s*([\w.-]+)")
LINK = re.compile(r"\btarget_link_libraries\s*\(\s*([\w.-]+)([^)]*)\)", re.S)
DEPS = re.compile(r"\b(?:skyvue_library|skyvue_test_binary)\s*\(\s*([\w.-]+)[^)]*?\bDEPS\b([^)]*)\)", re.S)
KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}
# The fuzzers compile the program's sources into themselves instead of linking
# its libraries: they stand above every folder.
TOP_FOLDERS = {"fuzz"}


def strip_comments(text):
    return re.sub(r"#[^\n]*", "", text)


def read_graph(root):
    """folder -> set of folders it depends on; target -> folder."""
    target_folder = {}
    target_deps = {}
    for directory, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS)
        if "CMakeLists.txt" not in files or directory == root:
            continue
        folder = os.path.relpath(directory, root)
        with open(os.path.join(directory, "CMakeLists.txt"), encoding="utf-8") as f:
            text = strip_comments(f.read())
        for match in DEFINE.finditer(text):
            target_folder[match.group(2)] = folder
            target_deps.setdefault(match.group(2), set())
        for match in DEPS.finditer(text):
            target_deps.setdefault(match.group(1), set()).update(match.group(2).split())
        for match in LINK.finditer(text):
            words = [w for w in match.group(2).split() if w not in KEYWORDS]
            target_deps.setdefault(match.group(1), set()).update(words)
    graph = {folder: set() for folder in target_folder.values()}
    for target, deps in target_deps.items():
        if target not in target_folder:
            continue
        for dep in deps:
            if dep in target_folder and target_folder[dep] != target_folder[target]:
                graph[target_folder[target]].add(target_folder[dep])
    return graph


def find_cycle(graph):
    state = {}
    stack = []

    def visit(node):
        state[node] = "open"
        stack.append(node)
        for dep in sorted(graph[node]):
            if state.get(dep) == "open":
                return stack[stack.index(dep):] + [dep]
            if dep not in state:
                cycle = visit(dep)
                if cycle:
                    return cycle
        stack.pop()
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            cycle = visit(node)
            if cycle:
                return cycle
    return None


def closure(graph, folder):
    seen = set()
    todo = [folder]
    while todo:
        for dep in graph[todo.pop()]:
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def owner(folders, path):
    """The deepest graph folder holding `path` (relative to the root)."""
    best = None
    for folder in folders:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def check(root):
    graph = read_graph(root)
    problems = []
    cycle = find_cycle(graph)
    if cycle:
        problems.append("folder cycle: " + " -> ".join(cycle))
        return problems
    allowed = {folder: closure(graph, folder) | {folder} for folder in graph}
    for directory, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS)
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(directory, name), root)
            mine = owner(graph, path)
            if mine is None or mine in TOP_FOLDERS:
                continue
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                if os.path.exists(os.path.join(directory, included)) and "/" not in included:
                    continue  # a neighbour in the same directory
                if not os.path.exists(os.path.join(root, included)):
                    continue  # generated or not ours
                theirs = owner(graph, included)
                if theirs is None or theirs in allowed[mine]:
                    continue
                # Tests may use the shared test helpers of tests/.
                if mine.startswith("tests/") and theirs.startswith("tests/"):
                    continue
                problems.append(f"{path}: includes {included}, but {mine}/ does not depend on {theirs}/")
    return problems


def self_test():
    here = os.path.dirname(os.path.abspath(__file__))
    source = os.path.dirname(here)
    failures = []
    with tempfile.TemporaryDirectory() as temp:
        copy = os.path.join(temp, "tree")
        shutil.copytree(source, copy, ignore=shutil.ignore_patterns(*SKIPPED_DIRS, "*.png", "*.bmp", "*.hdr"))
        if check(copy):
            failures.append("the unchanged tree does not pass")
        # An upward include: the lowest library reaching for the renderer.
        planted = os.path.join(copy, "core", "vec3.cpp")
        with open(planted, "a", encoding="utf-8") as f:
            f.write('\n#include "render/frame_renderer.h"\n')
        found = check(copy)
        if not any("core/vec3.cpp: includes render/frame_renderer.h" in p for p in found):
            failures.append("a planted upward include in core/ is not reported")
        shutil.copy(os.path.join(source, "core", "vec3.cpp"), planted)
        # A cycle declared in CMake: the lowest library linking the image one.
        with open(os.path.join(copy, "core", "CMakeLists.txt"), "a", encoding="utf-8") as f:
            f.write("\ntarget_link_libraries(skyvue_core PUBLIC skyvue_image)\n")
        if not any(p.startswith("folder cycle:") for p in check(copy)):
            failures.append("a declared cycle core -> image -> core is not reported")
    for failure in failures:
        print("check-layers self-test: " + failure, file=sys.stderr)
    if not failures:
        print("check-layers self-test: planted include and cycle are both reported")
    return 1 if failures else 0


def main(argv):
    if "--self-test" in argv:
        return self_test()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if "--root" in argv:
        root = os.path.abspath(argv[argv.index("--root") + 1])
    problems = check(root)
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print(f"check-layers: {len(problems)} include(s) against the layers (docs/architecture.md)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
