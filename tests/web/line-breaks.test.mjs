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

// wrapParagraph's filling, over the pieces the build found, and its balancing of a Latin
// paragraph that filling leaves with a lone short word (LineBreaks.hpp).
const LONE_WORD_SHARE = 0.5;

function wrap(pieces, width) {
  const count = (s) => [...s].length;
  const trimmed = (s) => s.replace(/ +$/, '');
  const fits = (s) => count(trimmed(s)) <= width;
  const lines = [];
  const piecesPerLine = [];
  let line = '';
  let onLine = 0;
  let cut = false;
  for (const piece of pieces) {
    if (fits(line + piece)) {
      line += piece;
      onLine += 1;
      continue;
    }
    if (trimmed(line) !== '') {
      lines.push(trimmed(line));
      piecesPerLine.push(onLine);
      line = '';
      onLine = 0;
      if (fits(piece)) {
        line = piece;
        onLine = 1;
        continue;
      }
    }
    cut = true;
    for (const ch of piece) {
      if (trimmed(line) !== '' && !fits(line + ch)) {
        lines.push(trimmed(line));
        line = '';
      }
      line += ch;
    }
  }
  lines.push(trimmed(line));
  const paragraph = pieces.join('');
  if (cut || lines.length < 2 || [...paragraph].some((ch) => ch.codePointAt(0) >= 0x2e80)) return lines;
  piecesPerLine.push(onLine);
  const lone = lines.filter((l, k) => piecesPerLine[k] === 1 && count(l) < LONE_WORD_SHARE * width).length;
  if (lone === 0) return lines;
  return balanced(pieces, lines.length, lone, width, (s) => count(trimmed(s))) ?? lines;
}

function balanced(pieces, lineCount, lone, width, measure) {
  const n = pieces.length;
  const lonePenalty = width * width * (lineCount + 1);
  const best = Array.from({ length: lineCount + 1 }, () => Array.from({ length: n + 1 }, () => ({ cost: Infinity, from: 0, lone: 0 })));
  best[0][0].cost = 0;
  for (let i = 0; i < n; i += 1) {
    let line = '';
    for (let j = i + 1; j <= n; j += 1) {
      line += pieces[j - 1];
      const w = measure(line);
      if (w > width) break;
      const isLone = j - i === 1 && w < LONE_WORD_SHARE * width;
      const cost = (width - w) ** 2 + (isLone ? lonePenalty : 0);
      for (let l = 1; l <= lineCount; l += 1) {
        const before = best[l - 1][i];
        if (before.cost === Infinity) continue;
        if (before.cost + cost < best[l][j].cost) best[l][j] = { cost: before.cost + cost, from: i, lone: before.lone + (isLone ? 1 : 0) };
      }
    }
  }
  const last = best[lineCount][n];
  if (last.cost === Infinity || last.lone >= lone) return null;
  const lines = [];
  for (let l = lineCount, j = n; l > 0; l -= 1) {
    const { from } = best[l][j];
    lines.unshift(pieces.slice(from, j).join('').replace(/ +$/, ''));
    j = from;
  }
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
