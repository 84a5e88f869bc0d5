// Each engine's line breaks held to the desktop's table (tests/platform/media/line-breaks.tsv,
// which the ICU build passes): the page's word segmentation with the C++ rules on top must
// give the same lines, widths counted in characters as the native test counts them.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { enginesFor, launch, openPage, root, serve, siteBuilt, siteDir } from './harness.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

const cases = readFileSync(join(root, 'tests/platform/media/line-breaks.tsv'), 'utf8')
  .split('\n')
  .filter((row) => row && !row.startsWith('#'))
  .map((row) => {
    const [name, width, paragraph, ...lines] = row.split('\t');
    return { name, width: Number(width), paragraph, lines };
  });

// wrapParagraph's greedy filling, over the pieces the build found.
function wrap(pieces, width) {
  const count = (s) => [...s].length;
  const trimmed = (s) => s.replace(/ +$/, '');
  const fits = (s) => count(trimmed(s)) <= width;
  const lines = [];
  let line = '';
  for (const piece of pieces) {
    if (fits(line + piece)) {
      line += piece;
      continue;
    }
    if (trimmed(line) !== '') {
      lines.push(trimmed(line));
      line = '';
      if (fits(piece)) {
        line = piece;
        continue;
      }
    }
    for (const ch of piece) {
      if (trimmed(line) !== '' && !fits(line + ch)) {
        lines.push(trimmed(line));
        line = '';
      }
      line += ch;
    }
  }
  lines.push(trimmed(line));
  return lines;
}

for (const engine of enginesFor()) describe(`line breaks in ${engine.title}`, { skip }, () => {
  let site;
  let running;
  let page;

  before(async () => {
    site = await serve(siteDir);
    running = await launch({ engine });
    ({ page } = await openPage(running.browser, `${site.url}?offline=no&locale=en`));
    await page.waitForFunction(() => globalThis.Module?.calledRun === true, { timeout: 30000 });
  });

  after(async () => {
    await running?.close();
    await site?.close();
  });

  test('the table of cases breaks as the desktop breaks it', async () => {
    assert.ok(cases.length >= 20, `only ${cases.length} cases read`);
    const pieces = await page.evaluate((paragraphs) => paragraphs.map((p) => Module.ccall('cpr_line_segments', 'string', ['string'], [p]).split('\x1f')), cases.map((c) => c.paragraph));
    const wrong = [];
    cases.forEach((c, i) => {
      assert.equal(pieces[i].join(''), c.paragraph, `${c.name}: the pieces lose characters`);
      const lines = wrap(pieces[i], c.width);
      if (JSON.stringify(lines) !== JSON.stringify(c.lines)) wrong.push(`${c.name}: ${JSON.stringify(lines)}, not ${JSON.stringify(c.lines)} (pieces ${JSON.stringify(pieces[i])})`);
    });
    assert.deepEqual(wrong, []);
  });
});
