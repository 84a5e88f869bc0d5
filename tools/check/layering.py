#!/usr/bin/env python3
"""Checks the one rule of the house and the order of its libraries.

Every folder of app/ and platform/ is one library (its CMakeLists.txt names it and what it
links). This check fails when
  - a source file includes a header of a folder whose library its own library does not link
    (directly or through what it links): a folder reaching above itself or sideways;
  - two libraries link each other, directly or round a cycle;
  - a library outside the backends, start-up and the test harness links a backend;
  - tools/cpr-meter reaches beyond the measurement library;
  - a backend's code names the display kinds (DisplayKind): backends draw the frame's draw
    list, which platform/display builds from the tree, and never dispatch on the tree's kinds.
Run from anywhere: tools/check/layering.py [--graph] [CHECKOUT]. Prints one line per fault and
exits 1 when there is any; --graph prints the libraries from the bottom up, each with the
libraries of ours it links directly (ARCHITECTURE.md shows that picture). --self-test plants
each fault in a small checkout of its own and fails unless every one is found.
"""
import os
import re
import sys
import tempfile

ARGS = [a for a in sys.argv[1:] if not a.startswith('--')]
GRAPH = '--graph' in sys.argv[1:]
ROOT = os.path.abspath(ARGS[0] if ARGS else os.path.join(os.path.dirname(__file__), '..', '..'))
SELF_TEST = '--self-test' in sys.argv[1:]
BACKENDS = {'platform_headless', 'platform_sdl', 'platform_web'}
# Who may link a backend: the backends themselves and the start-up that picks one.
MAY_LINK_BACKEND = BACKENDS | {'app_trainer'}
# What cpr-meter may reach.
CPR_METER_MAY_LINK = {'app_measure'}
OWN_PREFIXES = ('app_', 'platform_', 'cpr_meter')

INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:app|platform)/[^"]+)"', re.M)
DISPLAY_KIND = re.compile(r'\bDisplayKind\b')
LINE_COMMENT = re.compile(r'//.*')
BACKENDS_FOLDER = os.path.join('platform', 'backends')
ADD_LIBRARY = re.compile(r'add_library\(\s*([\w-]+)')
LINKS = re.compile(r'target_link_libraries\(\s*([\w-]+)(.*?)\)', re.S)


def libraries_of(folder):
    """The libraries a folder's CMakeLists.txt adds, and what each links."""
    path = os.path.join(ROOT, folder, 'CMakeLists.txt')
    if not os.path.exists(path):
        return {}
    text = re.sub(r'#.*', '', open(path).read())
    libs = {name: set() for name in ADD_LIBRARY.findall(text)}
    for target, body in LINKS.findall(text):
        if target in libs:
            words = re.findall(r'[\w:-]+', body)
            libs[target] |= {w for w in words if w.startswith(OWN_PREFIXES)}
    return libs


def source_folders():
    """Every folder under app/ and platform/ (and tools/cpr-meter) that holds a library."""
    found = {}
    for top in ('app', 'platform', 'tools'):
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            if 'CMakeLists.txt' not in files:
                continue
            rel = os.path.relpath(dirpath, ROOT)
            libs = libraries_of(rel)
            if libs:
                found[rel] = libs
    return found


def closure(graph, start):
    seen, todo = set(), [start]
    while todo:
        for nxt in graph.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen


def main():
    if SELF_TEST:
        return self_test()
    faults = check()
    for fault in faults:
        print(f'layering: {fault}')
    if GRAPH and not faults:
        print_graph(*library_graph())
    return 1 if faults else 0


def library_graph():
    folders = source_folders()
    graph = {}
    for libs in folders.values():
        for name, links in libs.items():
            graph[name] = links
    return graph, folders


def check():
    """Every fault of the checkout at ROOT, one line each."""
    folders = source_folders()
    graph = {}
    library_of_folder = {}
    for folder, libs in folders.items():
        for name, links in libs.items():
            graph[name] = links
        # The folder's own library is the first it adds.
        library_of_folder[folder] = next(iter(libs))
    faults = []

    # Whatever lives in a backend's folder (the backend, its build tools) may use backends.
    may_link_backend = set(MAY_LINK_BACKEND)
    for folder, libs in folders.items():
        if folder.startswith(BACKENDS_FOLDER):
            may_link_backend |= set(libs)
    for name in graph:
        if name in closure(graph, name):
            faults.append(f'{name} links itself round a cycle')
        bad = graph[name] & BACKENDS if name not in may_link_backend else set()
        for backend in sorted(bad):
            faults.append(f'{name} links the backend {backend}')

    if 'cpr_meter_lib' in graph:
        reach = closure(graph, 'cpr_meter_lib')
        for lib in sorted(reach - CPR_METER_MAY_LINK - closure(graph, 'app_measure')):
            faults.append(f'cpr-meter reaches {lib}')

    def folder_of_header(header):
        d = os.path.dirname(header)
        while d and d not in library_of_folder:
            d = os.path.dirname(d)
        return d

    for folder, lib in library_of_folder.items():
        allowed = closure(graph, lib) | {lib}
        for lib_name in folders[folder]:
            allowed |= closure(graph, lib_name) | {lib_name}
        for dirpath, dirs, files in os.walk(os.path.join(ROOT, folder)):
            rel_dir = os.path.relpath(dirpath, ROOT)
            if rel_dir != folder and rel_dir in library_of_folder:
                dirs[:] = []
                continue
            for f in files:
                if not f.endswith(('.cpp', '.hpp', '.inc', '.h')):
                    continue
                path = os.path.join(dirpath, f)
                text = open(path, errors='replace').read()
                if folder.startswith(BACKENDS_FOLDER):
                    for number, line in enumerate(text.splitlines(), 1):
                        if DISPLAY_KIND.search(LINE_COMMENT.sub('', line)):
                            faults.append(f'{os.path.relpath(path, ROOT)}:{number} dispatches on '
                                          'display kinds (a backend draws the draw list)')
                for header in INCLUDE.findall(text):
                    owner = folder_of_header(header)
                    if not owner or owner == folder:
                        continue
                    if library_of_folder[owner] not in allowed:
                        faults.append(f'{os.path.relpath(path, ROOT)} includes {header}, but '
                                      f'{lib} does not link {library_of_folder[owner]}')

    return faults


# A checkout of three libraries that holds to every rule, and the faults planted in it one at
# a time: (what, file, text, the fault's start).
SELF_TEST_TREE = {
    'platform/core/CMakeLists.txt': 'add_library(platform_core Core.cpp)\n',
    'platform/core/Core.hpp': '#pragma once\nenum class DisplayKind { Rect };\n',
    'platform/display/CMakeLists.txt':
        'add_library(platform_display Tree.cpp)\n'
        'target_link_libraries(platform_display PUBLIC platform_core)\n',
    'platform/display/Tree.cpp':
        '#include "platform/core/Core.hpp"\nint kind() { return int(DisplayKind::Rect); }\n',
    'platform/backends/sdl/CMakeLists.txt':
        'add_library(platform_sdl Draw.cpp)\n'
        'target_link_libraries(platform_sdl PUBLIC platform_display)\n',
    'platform/backends/sdl/Draw.cpp':
        '#include "platform/display/Tree.hpp"\n// Kinds (DisplayKind) are the builder\'s.\n',
}
SELF_TEST_FAULTS = [
    ('a backend switching on kinds', 'platform/backends/sdl/Draw.cpp',
     'void f(int k) { switch (k) { case int(DisplayKind::Rect): break; } }\n',
     'platform/backends/sdl/Draw.cpp:3 dispatches on display kinds'),
    ('a backend comparing kinds', 'platform/backends/sdl/Kinds.hpp',
     'bool image(const O& o) { return o.kind() == DisplayKind::Image; }\n',
     'platform/backends/sdl/Kinds.hpp:1 dispatches on display kinds'),
    ('an include upward', 'platform/core/Up.cpp', '#include "platform/display/Tree.hpp"\n',
     'platform/core/Up.cpp includes platform/display/Tree.hpp'),
    ('a library linking a backend', 'platform/display/CMakeLists.txt',
     'target_link_libraries(platform_display PUBLIC platform_sdl)\n',
     'platform_display links'),
]


def self_test():
    """Runs the check on a clean small checkout, then on each planted fault."""
    global ROOT
    failures = []
    for planted in [None] + SELF_TEST_FAULTS:
        with tempfile.TemporaryDirectory() as root:
            for name, text in SELF_TEST_TREE.items():
                os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                with open(os.path.join(root, name), 'w') as f:
                    f.write(text)
            if planted:
                with open(os.path.join(root, planted[1]), 'a') as f:
                    f.write(planted[2])
            ROOT = root
            faults = check()
        if planted is None and faults:
            failures.append(f'the clean checkout fails: {faults}')
        elif planted and not any(f.startswith(planted[3]) for f in faults):
            failures.append(f'{planted[0]} is not found (found: {faults})')
    for failure in failures:
        print(f'layering self-test: {failure}')
    if not failures:
        print(f'layering self-test: the clean checkout passes and all {len(SELF_TEST_FAULTS)} '
              'planted faults are found')
    return 1 if failures else 0


def print_graph(graph, folders):
    """Libraries by depth (what links nothing of ours first), each with its direct links."""
    folder_of = {lib: folder for folder, libs in folders.items() for lib in libs}
    depth = {}

    def depth_of(lib):
        if lib not in depth:
            depth[lib] = 1 + max((depth_of(d) for d in graph.get(lib, ()) if d in graph),
                                 default=-1)
        return depth[lib]

    for lib in sorted(graph, key=lambda l: (depth_of(l), l)):
        links = sorted(d for d in graph[lib] if d in graph)
        where = folder_of.get(lib, '')
        print(f'{lib:<20} {where:<26} -> {", ".join(links) if links else "(nothing of ours)"}')


if __name__ == '__main__':
    sys.exit(main())
