// Copies of the built site with other deployment settings, for the tests of what the settings
// switch (crash reports, scripted runs). The settings travel in the trainer's preloaded
// package: they are rewritten in place, padded with spaces to their length, and the page is
// staged again for them (the offline copy's digests, the headers that name the hosts).
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { root, siteDir } from './harness.mjs';

export const shippedSettings = () => JSON.parse(readFileSync(join(root, 'assets/GeneralSetting.json'), 'utf8'));

// A new folder with the site built with the shipped settings changed by `changes`.
export function siteWithSettings(changes) {
  const dir = mkdtempSync(join(tmpdir(), 'cpr-site-'));
  cpSync(siteDir, dir, { recursive: true });
  const packageFile = join(dir, 'cpr-trainer.data');
  const data = readFileSync(packageFile);
  const original = readFileSync(join(root, 'assets/GeneralSetting.json'));
  const at = data.indexOf(original);
  assert.ok(at >= 0 && data.indexOf(original, at + 1) < 0, 'the settings file is in the package once');
  const text = Buffer.from(JSON.stringify({ ...shippedSettings(), ...changes }));
  assert.ok(text.length <= original.length, 'the changed settings fit in place');
  data.fill(0x20, at, at + original.length);
  text.copy(data, at);
  writeFileSync(packageFile, data);
  const settingsFile = `${dir}-settings.json`;
  writeFileSync(settingsFile, text);
  try {
    execFileSync(process.execPath, [join(root, 'platform/backends/web/page/stage.mjs'), dir, '--settings', settingsFile], { stdio: 'ignore' });
  } finally {
    rmSync(settingsFile);
  }
  return dir;
}
