#!/usr/bin/env python3
"""Checks the one rule of the house and the order of its libraries.

Every folder of app/ and platform/ is one library (its CMakeLists.txt names it and what it
links). This check fails when
  - a source file includes a header of a folder whose library its own library does not link
    (directly or through what it links): a folder reaching above itself or sideways;
  - two libraries link each other, directly or round a cycle;
  - a library outside the backends, start-up and the test harness links a backend (every
    library of a folder under platform/backends is one);
  - a file outside the web backend and the web start-up calls the browser (EM_JS, EM_ASM,
    an Emscripten header or function): the system is reached only through the drivers;
  - an area's CMakeLists.txt switches on the toolchain or the target system (EMSCRIPTEN,
    ANDROID, CMAKE_SYSTEM_NAME...): which system an area runs on is the backend's to say;
  - a backend's set of drivers (the file that defines its install...Drivers()) leaves out a
    driver that an area declares (a class with a kDriverName), so that the area would find
    none at its first use;
  - a backend's code names the display kinds (DisplayKind): backends draw the frame's draw
    list, which platform/display builds from the tree, and never dispatch on the tree's kinds;
  - tools/cpr-meter reaches beyond the measurement library.
Run from anywhere: tools/check/layering.py [--graph] [CHECKOUT]. Prints one line per fault and
exits 1 when there is any; --graph prints the libraries from the bottom up, each with the
libraries of ours it links directly (ARCHITECTURE.md shows that picture).
"""
import os
import re
import sys

ARGS = [a for a in sys.argv[1:] if not a.startswith('--')]
GRAPH = '--graph' in sys.argv[1:]
ROOT = os.path.abspath(ARGS[0] if ARGS else os.path.join(os.path.dirname(__file__), '..', '..'))
BACKENDS_DIR = os.path.join('platform', 'backends')
# Who may link a backend besides the backends themselves: the start-up that picks one.
START_UP = {'app_trainer'}
# Where the browser may be called: its backend and the browser's own start-up.
BROWSER_MAY_BE_CALLED_IN = (os.path.join(BACKENDS_DIR, 'web') + os.sep,
                            os.path.join('app', 'trainer', 'WebMain.cpp'),
                            os.path.join('app', 'trainer', 'WebRun.cpp'))
BROWSER_CALL = re.compile(r'\b(EM_JS|EM_ASM\w*|EMSCRIPTEN_KEEPALIVE|__EMSCRIPTEN__|emscripten_\w+)\b'
                          r'|#\s*include\s*<emscripten')
# Folders whose build may depend on the toolchain: the backends and the start-up.
MAY_SWITCH_TOOLCHAIN = (BACKENDS_DIR + os.sep, os.path.join('app', 'trainer'))
TOOLCHAIN_SWITCH = re.compile(r'\b(EMSCRIPTEN|ANDROID|IOS|APPLE|WIN32|UNIX|CMAKE_SYSTEM_NAME|'
                              r'CMAKE_CROSSCOMPILING|CMAKE_CXX_COMPILER_ID|PLATFORM_ID)\b')
# What cpr-meter may reach.
CPR_METER_MAY_LINK = {'app_measure'}
OWN_PREFIXES = ('app_', 'platform_', 'cpr_meter')

INCLUDE = re.compile(r'^\s*#\s*include\s+"((?:app|platform)/[^"]+)"', re.M)
DISPLAY_KIND = re.compile(r'\bDisplayKind\b')
LINE_COMMENT = re.compile(r'//.*')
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
    folders = source_folders()
    graph = {}
    library_of_folder = {}
    for folder, libs in folders.items():
        for name, links in libs.items():
            graph[name] = links
        # The folder's own library is the first it adds.
        library_of_folder[folder] = next(iter(libs))
    faults = []

    # Whatever lives in a backend's folder (the backend, its drivers, its build tools) is
    # backend-side, and may use the others.
    backends = set()
    for folder, libs in folders.items():
        if folder.startswith(BACKENDS_DIR + os.sep):
            backends |= set(libs)
    may_link_backend = backends | START_UP
    for name in graph:
        if name in closure(graph, name):
            faults.append(f'{name} links itself round a cycle')
        bad = graph[name] & backends if name not in may_link_backend else set()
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
                for header in INCLUDE.findall(open(path, errors='replace').read()):
                    owner = folder_of_header(header)
                    if not owner or owner == folder:
                        continue
                    if library_of_folder[owner] not in allowed:
                        faults.append(f'{os.path.relpath(path, ROOT)} includes {header}, but '
                                      f'{lib} does not link {library_of_folder[owner]}')

    faults += (browser_calls() + toolchain_switches(folders) + incomplete_driver_sets() +
               kind_dispatches())

    for fault in faults:
        print(f'layering: {fault}')
    if GRAPH and not faults:
        print_graph(graph, folders)
    return 1 if faults else 0


def browser_calls():
    """Files of app/, platform/ and tools/ that call the browser where they must not."""
    faults = []
    for top in ('app', 'platform', 'tools'):
        for dirpath, _, files in os.walk(os.path.join(ROOT, top)):
            for f in files:
                if not f.endswith(('.cpp', '.hpp', '.inc', '.h')):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, ROOT)
                if rel.startswith(BROWSER_MAY_BE_CALLED_IN):
                    continue
                text = open(path, errors='replace').read()
                for number, line in enumerate(text.splitlines(), 1):
                    found = BROWSER_CALL.search(line)
                    if found:
                        faults.append(f'{rel}:{number} calls the browser ({found.group(0)}) '
                                      'outside the web backend and start-up')
    return faults


def kind_dispatches():
    """Backend files that name the display kinds: a backend draws the draw list."""
    faults = []
    for dirpath, _, files in os.walk(os.path.join(ROOT, BACKENDS_DIR)):
        for f in sorted(files):
            if not f.endswith(('.cpp', '.hpp', '.inc', '.h')):
                continue
            path = os.path.join(dirpath, f)
            for number, line in enumerate(open(path, errors='replace').read().splitlines(), 1):
                if DISPLAY_KIND.search(LINE_COMMENT.sub('', line)):
                    faults.append(f'{os.path.relpath(path, ROOT)}:{number} dispatches on display '
                                  'kinds (a backend draws the draw list)')
    return faults


def toolchain_switches(folders):
    """Areas' CMakeLists.txt that choose by toolchain or target system."""
    faults = []
    for folder in sorted(folders):
        if (folder + os.sep).startswith(MAY_SWITCH_TOOLCHAIN) or not folder.startswith(
                ('app', 'platform')):
            continue
        path = os.path.join(ROOT, folder, 'CMakeLists.txt')
        text = open(path).read()
        for number, line in enumerate(text.splitlines(), 1):
            found = TOOLCHAIN_SWITCH.search(re.sub(r'#.*', '', line))
            if found:
                faults.append(f'{os.path.relpath(path, ROOT)}:{number} switches on the toolchain '
                              f'({found.group(0)}): an area builds alike everywhere, its '
                              'backend brings the system')
    return faults


DRIVER_NAME = re.compile(r'kDriverName\s*=\s*"(\w+)"')
DRIVER_SET = re.compile(r'^void\s+install\w*Drivers\s*\(\s*\)\s*\{', re.M)
INSTALLED = re.compile(r'installDriver<\s*(\w+)\s*>')


def incomplete_driver_sets():
    """Backends' driver sets that leave out a driver an area declares."""
    declared, sets = set(), {}
    for dirpath, _, files in os.walk(os.path.join(ROOT, 'platform')):
        rel_dir = os.path.relpath(dirpath, ROOT)
        for f in files:
            if not f.endswith(('.cpp', '.hpp')):
                continue
            text = open(os.path.join(dirpath, f), errors='replace').read()
            if not rel_dir.startswith(BACKENDS_DIR):
                declared |= set(DRIVER_NAME.findall(text))
            elif DRIVER_SET.search(text):
                sets[os.path.join(rel_dir, f)] = set(INSTALLED.findall(text))
    faults = []
    for path, installed in sorted(sets.items()):
        for name in sorted(declared - installed):
            faults.append(f'{path} installs no {name}, which an area declares')
    return faults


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
