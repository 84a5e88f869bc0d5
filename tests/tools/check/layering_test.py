#!/usr/bin/env python3
"""The layering check (tools/check/layering.py) against copies of the checkout with one fault
planted each: it must pass the checkout as it is and name every planted fault."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

# The checkout: the first argument when it names a folder, else the one holding this file.
ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 and os.path.isdir(sys.argv[1]) else
                       os.path.join(os.path.dirname(__file__), '..', '..', '..'))
CHECK = os.path.join(ROOT, 'tools', 'check', 'layering.py')

EM_JS_LINE = 'EM_JS(void, hostBeep, (), { cprHost.beep(); });\n'

# (what is planted, file, text appended, what the check must say); None: must stay silent.
PLANTS = [
    ('a browser call in an area', 'platform/media/Audio.cpp', EM_JS_LINE,
     'platform/media/Audio.cpp:'),
    ('an Emscripten header in the app', 'app/ui/GlobalFunction.cpp',
     '#include <emscripten/html5.h>\n', 'calls the browser'),
    ('an inline script in a platform header', 'platform/core/Files.hpp',
     '#define BEEP EM_ASM({ beep(); })\n', 'calls the browser (EM_ASM)'),
    ('a browser switch in the code', 'platform/system/UnhandledError.cpp',
     '#ifdef __EMSCRIPTEN__\n#endif\n', 'calls the browser (__EMSCRIPTEN__)'),
    ('a browser call in the desktop backend', 'platform/backends/desktop/Durable.cpp',
     EM_JS_LINE, 'platform/backends/desktop/Durable.cpp:'),
    ('a browser call in the web backend', 'platform/backends/web/WebDrivers.cpp', EM_JS_LINE,
     None),
    ('a browser call in the web start-up', 'app/trainer/WebRun.cpp', EM_JS_LINE, None),
    ('a toolchain switch in an area', 'platform/net/CMakeLists.txt',
     'if(EMSCRIPTEN)\n  target_sources(platform_net PRIVATE Fetch.cpp)\nendif()\n',
     'platform/net/CMakeLists.txt:5 switches on the toolchain (EMSCRIPTEN)'),
    ('a target-system switch in an app folder', 'app/store/CMakeLists.txt',
     'if(CMAKE_SYSTEM_NAME STREQUAL "Android")\nendif()\n', 'switches on the toolchain'),
    ('a toolchain switch in a backend', 'platform/backends/headless/CMakeLists.txt',
     'if(EMSCRIPTEN)\nendif()\n', None),
    ('a toolchain word in a comment', 'platform/media/CMakeLists.txt',
     '# not built differently under EMSCRIPTEN\n', None),
    ('a driver an area declares and a backend leaves out', 'platform/media/Alerts.hpp',
     'struct ChimeDriver { static constexpr const char* kDriverName = "ChimeDriver"; };\n',
     'platform/backends/web/WebDrivers.cpp installs no ChimeDriver, which an area declares'),
    ('a backend switching on display kinds', 'platform/backends/sdl/Renderer.cpp',
     'static bool rect(int k) { return k == int(plat::DisplayKind::Rect); }\n',
     'platform/backends/sdl/Renderer.cpp:'),
    ('a backend header comparing kinds', 'platform/backends/web/WebRenderer.hpp',
     'inline bool image(const O& o) { return o.kind() == DisplayKind::Image; }\n',
     'dispatches on display kinds'),
    ('display kinds named in a backend comment', 'platform/backends/sdl/Renderer.cpp',
     '// the builder, not we, looks at DisplayKind\n', None),
    ('an area linking the desktop drivers', 'app/ui/CMakeLists.txt',
     'target_link_libraries(app_ui PRIVATE platform_desktop)\n',
     'app_ui links the backend platform_desktop'),
]


def copy_checkout(into):
    for top in ('app', 'platform', 'tools'):
        shutil.copytree(os.path.join(ROOT, top), os.path.join(into, top),
                        ignore=shutil.ignore_patterns('node_modules', '*.png', '*.mp3'))


def run_check(root):
    done = subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)
    return done.returncode, done.stdout


class LayeringCheck(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='layering-')
        copy_checkout(self.dir)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_the_checkout_holds(self):
        self.assertEqual(run_check(self.dir), (0, ''))

    def test_each_planted_fault_is_named(self):
        for what, path, text, expected in PLANTS:
            with self.subTest(what):
                target = os.path.join(self.dir, path)
                original = open(target).read()
                with open(target, 'a') as f:
                    f.write(text)
                try:
                    status, out = run_check(self.dir)
                finally:
                    with open(target, 'w') as f:
                        f.write(original)
                if expected is None:
                    self.assertEqual((status, out), (0, ''))
                else:
                    self.assertEqual(status, 1, out)
                    self.assertIn(expected, out)


if __name__ == '__main__':
    unittest.main()
