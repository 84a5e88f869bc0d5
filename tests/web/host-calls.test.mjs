// The C++ side's host calls held against the host's contract (tools/check/host-calls.mjs): a
// name the page does not define, or a name no check can follow, fails; the project's own
// sources call only what the contract holds.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { check } from '../../tools/check/host-calls.mjs';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../../', import.meta.url));
const contract = join(root, 'platform/backends/web/page/host/cpr-host.d.ts');

test('every host call of the C++ side is in the contract', () => {
  const { calls, faults } = check({ contract, dirs: [join(root, 'platform'), join(root, 'app')] });
  assert.deepEqual(faults, []);
  // The scan sees the calls wherever they sit: the drawing, the fonts, the cipher, the start-up.
  for (const name of ['fillRect', 'measureText', 'aesCbcEncrypt', 'appLanguage'])
    assert.ok(
      calls.some((c) => c.name === name),
      `no call of ${name} seen`,
    );
});

test('a call the page does not define, or with other arguments, fails, named by file and line', () => {
  const cases = [
    // [body of an EM_JS function, the faults expected]
    ['cprHost.param(UTF8ToString(name));', []],
    ['return cprHost?.languages();', []],
    ['cprHost["persist"]();', []],
    ['cprHost . wakeLock(!!on);', []],
    ['cprHost.measureTexts(UTF8ToString(t));', ['cprHost.measureTexts is not in CprHost']],
    ["cprHost['noSuchCall']();", ['cprHost.noSuchCall is not in CprHost']],
    ['const f = "save"; cprHost[f]();', ['names a host member by a computed name']],
    // The arguments are counted at the call's own level, past nested calls and strings.
    ['cprHost.fillText(UTF8ToString(t), UTF8ToString(f, n), !!bold, size, x, y, r, g, b, a);', []],
    ['cprHost.consoleLine("a, b (c");', []],
    ['return typeof cprHost.deviceId === "function";', []],
    ['cprHost.httpStart(id, m, u, h, body, length, timeout, progress);', []],
    ['cprHost.fillRect(x, y, w, h, r, g, b);', ['cprHost.fillRect takes 8 arguments, given 7']],
    ['cprHost.param();', ['cprHost.param takes 1 argument, given 0']],
    ['cprHost.httpStart(id, m, u, h, body, length, timeout);', ['cprHost.httpStart takes 8 to 10 arguments, given 7']],
  ];
  const dir = mkdtempSync(join(tmpdir(), 'cpr-host-calls-'));
  try {
    for (const [i, [body, expected]] of cases.entries()) {
      const file = join(dir, `Case${i}.cpp`);
      writeFileSync(file, `#include <emscripten.h>\n\nEM_JS(void, hostCall, (), {\n    ${body}\n});\n`);
      const { calls, faults } = check({ contract, dirs: [dir] });
      rmSync(file);
      assert.equal(calls.length, 1, body);
      assert.equal(faults.length, expected.length, `${body}: ${faults.join('; ')}`);
      for (const [j, fault] of faults.entries()) {
        assert.ok(fault.includes(`Case${i}.cpp:4:`), fault);
        assert.ok(fault.includes(expected[j]), fault);
      }
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
