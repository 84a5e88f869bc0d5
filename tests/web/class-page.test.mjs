// The instructor's page of a class (/class/) against a stand-in relay on the site's own server
// (class-relay-fake.mjs), in the three engines: the class and its QR code, each trainee's live
// figures against the guidelines' bands, a name typed reaching the relay, the results table
// and its CSV as the app's result screen and history export write the figures, a trainee who
// left, the relay gone and back, a refused key, and the three languages. The page's words are
// held to the app's language tables where they say the same thing.
import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { enginesFor, launch, openPage, root, serve, stagePageOnly } from './harness.mjs';
import { FakeRelay, KEY, live, result, trainee } from './class-relay-fake.mjs';
import { classCsv, CSV_COLUMNS } from '../../tools/class/page/figures.js';
import { APP_TERMS, deviceLanguageTag, languageFor, LANGUAGES, WORDS } from '../../tools/class/page/words.js';

const tables = Object.fromEntries(
  LANGUAGES.map((l) => [l, JSON.parse(readFileSync(join(root, 'assets/Localization', `${l}.json`), 'utf8')).list]),
);
const fillIn = (pattern, value) => pattern.replace('{}', value);
const ADDRESS = 'https://192.168.1.20:8443/?class=ABCD2345';
// A QR code's SVG with what must never run in the page: a script and an event handler.
const HOSTILE_QR =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4" onload="window.qrRan=1">' +
  '<script>window.qrRan=2</script><rect width="2" height="2"/></svg>';

describe('the page\'s words', () => {
  test('every language has every word, and the app\'s terms as the app\'s tables write them', () => {
    for (const language of LANGUAGES) {
      assert.deepEqual(Object.keys(WORDS[language]).sort(), Object.keys(WORDS.en).sort(), language);
      for (const [word, entry] of Object.entries(APP_TERMS)) {
        assert.equal(WORDS[language][word], tables[language][entry], `${language} ${word} (${entry})`);
      }
    }
  });

  // [the browser's languages, the language chosen]: as the app chooses (language.test.mjs).
  const CASES = [
    [['zh'], 'zh-Hans'],
    [['zh-CN', 'zh'], 'zh-Hans'],
    [['zh-TW'], 'zh-Hant'],
    [['zh-HK', 'zh', 'en'], 'zh-Hant'],
    [['zh-MO'], 'zh-Hant'],
    [['zh-Hant-HK'], 'zh-Hant'],
    [['zh-Hans-SG'], 'zh-Hans'],
    [['en-GB', 'zh-TW'], 'en'],
    [['fr-FR', 'zh-TW'], 'en'],
    [[], 'en'],
  ];
  for (const [browser, expected] of CASES) {
    test(`the browser reports ${browser.join(',') || 'nothing'}: ${expected}`, () => {
      assert.equal(languageFor(deviceLanguageTag(browser)), expected);
    });
  }
  test('an address\'s ?locale= is taken as it is, as the app takes it', () => {
    assert.deepEqual(['zh-CN', 'zh-Hans-CN', 'zh', 'fr-FR', 'zh-Hant'].map(languageFor), ['zh-Hant', 'zh-Hans', 'zh-Hant', 'en', 'zh-Hant']);
  });
});

describe('the class\'s CSV', () => {
  test('names each column with its unit, writes the figures bare, quotes and defuses what a spreadsheet would run', () => {
    const names = ['=HYPERLINK("http://x.example","y")', '+1', '-2', '@SUM(A1)', '\tTab', '\rCR', 'Lee, "Al"', '陳大文', ''];
    const rows = names.map((name, i) => ({ trainee: i + 1, name, result: result(`r${i}`) }));
    rows.push({ trainee: 10, name: 'none', result: result('rn', { span: 30, figures: { rate: null, pause: 0, recoil: null, depth: null, meanDepthCm: 0 }, verdict: { overall: false } }) });
    const lines = classCsv(rows).split('\r\n');
    assert.equal(lines.pop(), '', 'every line ends in CRLF');
    assert.equal(lines[0], CSV_COLUMNS.join(','));
    assert.equal(lines[0], 'trainee (number),name,time (ISO 8601 local),spanSeconds (s),rate (per minute),pauseShare (%),recoilShare (%),correctDepthShare (%),meanDepthCm (cm),verdict');
    const figures = '2027-01-01T20:03:53+08:00,62.4,110,12,85,90,5.4,pass';
    assert.deepEqual(lines.slice(1), [
      `1,"'=HYPERLINK(""http://x.example"",""y"")",${figures}`,
      `2,'+1,${figures}`,
      `3,'-2,${figures}`,
      `4,'@SUM(A1),${figures}`,
      `5,'\tTab,${figures}`,
      `6,"'\rCR",${figures}`,
      `7,"Lee, ""Al""",${figures}`,
      `8,陳大文,${figures}`,
      `9,,${figures}`,
      '10,none,2027-01-01T20:03:53+08:00,30.0,,0,,,0.0,fail',
    ]);
  });
});

describe('the site', () => {
  test('serves the page at /class/ with the site\'s headers, and keeps it out of the trainee\'s offline copy', async () => {
    const worker = readFileSync(join(staged.dir, 'sw.js'), 'utf8');
    const files = JSON.parse(/const FILES = (\[.*\]);/.exec(worker)[1]).map(([f]) => f);
    assert.ok(files.includes('index.html') && files.length > 10, 'the offline copy lists the trainer');
    assert.deepEqual(files.filter((f) => f.startsWith('class/')), []);
    for (const file of ['index.html', 'class.js', 'class.css', 'figures.js', 'relay.js', 'words.js']) {
      const answer = await fetch(`${site.url}class/${file}`);
      assert.equal(answer.status, 200, file);
      assert.equal(answer.headers.get('content-security-policy'), (await fetch(site.url)).headers.get('content-security-policy'), file);
      await answer.arrayBuffer();
    }
    assert.equal((await fetch(`${site.url}class/tsconfig.json`)).status, 404, 'the checks\' settings stay out of the site');
  });
});

// What a page shows, as functions the page keeps (the page's policy lets no test code be
// compiled from text in it, and each navigation forgets them: openClass installs them).
function installProbes() {
  const q = (t, s) => t.querySelector(s);
  window.probe = {
    tiles: () =>
      [...document.querySelectorAll('.tile')].map((t) => ({
        n: Number(t.dataset.trainee),
        connected: t.dataset.connected,
        paused: t.dataset.paused,
        name: q(t, '.name').value,
        status: q(t, '.status').textContent,
        live: !q(t, '.live').hidden,
        rate: q(t, '.rate .figure-value').textContent,
        rateBand: q(t, '.rate').dataset.band,
        depth: q(t, '.depth .figure-value').textContent,
        depthBand: q(t, '.depth').dataset.band,
        recoil: q(t, '.recoil .foot-value').textContent,
        pause: q(t, '.pause-value').textContent,
        elapsed: q(t, '.elapsed').textContent,
        verdict: q(t, '.done').hidden ? null : q(t, '.verdict').textContent,
        opacity: Number(getComputedStyle(t).opacity),
      })),
    // The results table's cells, a row an array.
    table: () => [...document.querySelectorAll('#result-rows tr')].map((tr) => [...tr.cells].map((c) => c.textContent)),
    phase: () => document.getElementById('link').dataset.phase,
  };
}
const tiles = () => window.probe.tiles();
const table = () => window.probe.table();

let staged;
let site;
let relay;

before(async () => {
  staged = stagePageOnly();
  site = await serve(staged.dir);
  relay = new FakeRelay(site.server, { address: ADDRESS, qr: HOSTILE_QR });
});

after(async () => {
  await relay?.close();
  await site?.close();
  staged?.remove();
});

// The relay's class for the next test, with nothing received yet.
function setClass(...list) {
  relay.refusals = 0;
  relay.received.length = 0;
  relay.faults.length = 0;
  relay.trainees.clear();
  for (const t of list) relay.trainees.set(t.trainee, t);
}

for (const engine of enginesFor()) {
  describe(`the instructor page in ${engine.title}`, () => {
    let browser;
    // The contexts a test opened, closed after it whatever its end: a page left open would
    // still speak to the relay in the next test.
    const contexts = [];
    before(async () => {
      browser = await launch({ engine });
    });
    afterEach(async () => {
      for (const context of contexts.splice(0)) await context.close().catch(() => {});
    });
    after(async () => {
      await browser?.close();
    });

    // A page of its own storage at /class/ with the key, once it shows the class.
    async function openClass({ language = 'en', key = KEY, trainees = relay.trainees.size } = {}) {
      const context = await browser.browser.createBrowserContext();
      contexts.push(context);
      const opened = await openPage(context, null, { width: 1366, height: 768 });
      await opened.page.goto(`${site.url}class/?locale=${language}#key=${key}`);
      await opened.page.evaluate(installProbes);
      if (key === KEY) {
        await opened.page.waitForFunction(
          (n) => document.getElementById('link').dataset.phase === 'open' && document.querySelectorAll('.tile').length === n,
          { timeout: 20000 },
          trainees,
        );
      }
      return { ...opened, context };
    }

    const tile = async (page, n) => (await page.evaluate(tiles)).find((t) => t.n === n);
    // Waits until trainee n's tile shows what `expected` lists.
    async function untilTile(page, n, expected) {
      try {
        await page.waitForFunction(
          (n, expected) => {
            const shown = window.probe.tiles().find((t) => t.n === n);
            return shown && Object.entries(expected).every(([k, v]) => shown[k] === v);
          },
          { timeout: 10000 },
          n,
          expected,
        );
      } catch (e) {
        assert.deepEqual(await tile(page, n), { ...(await tile(page, n)), ...expected }, `trainee ${n}: ${e.message}`);
      }
    }

    test('shows the class, its QR code as a picture only, and each trainee\'s live figures against their bands', async () => {
      setClass(
        trainee(1, { name: 'Ann', state: 'measuring', live: live({ elapsed: 83.4, rate: 112, depth: 5.4, recoil: true }) }),
        trainee(2, { state: 'measuring', live: live({ elapsed: 41, rate: 94, depth: 4.6, recoil: false }) }),
        trainee(3, { state: 'measuring', live: live({ elapsed: 125, rate: null, depth: 6.4, recoil: null, paused: true, pause: 12.6 }) }),
      );
      const { page, context, errors } = await openClass();
      const header = await page.evaluate(() => ({
        code: document.getElementById('code').textContent,
        address: document.getElementById('address').textContent,
        qr: document.getElementById('qr').getAttribute('src'),
        ran: window.qrRan ?? null,
        svgInPage: document.querySelectorAll('svg, script:not([src])').length,
      }));
      assert.deepEqual(header, {
        code: 'ABCD2345',
        address: ADDRESS,
        qr: `data:image/svg+xml;charset=utf-8,${encodeURIComponent(HOSTILE_QR)}`,
        ran: null,
        svgInPage: 0,
      });
      const shown = await page.evaluate(tiles);
      const pick = ({ n, status, rate, rateBand, depth, depthBand, recoil, pause, paused, elapsed }) =>
        ({ n, status, rate, rateBand, depth, depthBand, recoil, pause, paused, elapsed });
      assert.deepEqual(shown.map(pick), [
        { n: 1, status: 'Measuring', rate: '112', rateBand: 'inside', depth: '5.4', depthBand: 'inside', recoil: 'Full', pause: '', paused: 'no', elapsed: '1:23' },
        { n: 2, status: 'Measuring', rate: '94', rateBand: 'outside', depth: '4.6', depthBand: 'outside', recoil: 'Not full', pause: '', paused: 'no', elapsed: '0:41' },
        { n: 3, status: 'Measuring', rate: '—', rateBand: 'none', depth: '6.4', depthBand: 'outside', recoil: '—', pause: '12.6', paused: 'fault', elapsed: '2:05' },
      ]);
      assert.equal(shown[0].name, 'Ann');

      // The rate counts strictly between 100 and 120, as the trainer judges it; the depth's edges
      // are inside; a pause is a fault only past 10 s.
      const EDGES = [
        [{ rate: 99, depth: 4.9 }, { rate: '99', rateBand: 'outside', depth: '4.9', depthBand: 'outside' }],
        [{ rate: 100, depth: 5 }, { rate: '100', rateBand: 'outside', depth: '5.0', depthBand: 'inside' }],
        [{ rate: 101, depth: 5 }, { rate: '101', rateBand: 'inside', depth: '5.0', depthBand: 'inside' }],
        [{ rate: 119, depth: 6 }, { rate: '119', rateBand: 'inside', depth: '6.0', depthBand: 'inside' }],
        [{ rate: 120, depth: 6 }, { rate: '120', rateBand: 'outside', depth: '6.0', depthBand: 'inside' }],
        [{ rate: 121, depth: 6.1 }, { rate: '121', rateBand: 'outside', depth: '6.1', depthBand: 'outside' }],
        [{ paused: true, pause: 10 }, { pause: '10.0', paused: 'yes' }],
        [{ paused: true, pause: 10.1 }, { pause: '10.1', paused: 'fault' }],
        [{ paused: false, pause: 0, rate: 118, elapsed: 600 }, { pause: '', paused: 'no', rate: '118', elapsed: '10:00' }],
      ];
      for (const [sent, expected] of EDGES) {
        relay.put(trainee(1, { name: 'Ann', state: 'measuring', live: live({ seq: 2, ...sent }) }));
        await untilTile(page, 1, expected);
      }
      // Back on the start page, the last figures the phone sent are no live figures.
      relay.put(trainee(1, { name: 'Ann', state: 'ready', live: live({ rate: 110, depth: 5.5, elapsed: 90 }) }));
      await untilTile(page, 1, { status: 'Ready', rate: '—', depth: '—', elapsed: '' });
      assert.deepEqual(errors, []);
      assert.equal(await page.evaluate(() => String(window.qrRan)), 'undefined');
      await context.close();
    });

    test('a name typed goes to the relay as `name`; names from the relay are only text', async () => {
      setClass(trainee(1), trainee(2), trainee(3));
      const { page, context } = await openClass();
      const type = (n, text) =>
        page.evaluate(
          (n, text) => {
            const input = document.querySelector(`.tile[data-trainee="${n}"] .name`);
            input.focus();
            input.value = text;
            input.dispatchEvent(new Event('input', { bubbles: true }));
            input.dispatchEvent(new Event('change', { bubbles: true }));
            input.blur();
          },
          n,
          text,
        );
      const sent = () => relay.received.filter((m) => m.type === 'name');
      await type(2, 'Dana <b>Wu</b>');
      await relay.until(() => sent().length === 1, 'the name');
      assert.deepEqual(sent()[0], { v: 1, type: 'name', trainee: 2, name: 'Dana <b>Wu</b>' });
      await untilTile(page, 2, { name: 'Dana <b>Wu</b>' });
      // Control characters and spaces go, and the name keeps to the relay's 40 characters.
      await type(3, `  Lee\tMing ${'x'.repeat(50)}  `);
      await relay.until(() => sent().length === 2, 'the second name');
      assert.deepEqual(sent()[1], { v: 1, type: 'name', trainee: 3, name: `Lee Ming ${'x'.repeat(31)}` });
      // Another instructor page's name for trainee 1, with markup in it, on the tile and in the table.
      const hostile = '<img src=x onerror="window.nameRan=1">';
      relay.put(trainee(1, { name: hostile, state: 'result', result: result('h-1'), results: 1 }));
      await untilTile(page, 1, { name: hostile });
      await page.waitForFunction(() => document.querySelectorAll('#result-rows tr').length === 1);
      assert.deepEqual(
        await page.evaluate(() => [window.nameRan ?? null, document.querySelectorAll('main img').length, window.probe.table()[0][1]]),
        [null, 0, hostile],
      );
      assert.deepEqual(relay.faults, []);
      await context.close();
    });

    test('the results table shows each result as the result screen does, once, newest last; its CSV is the figures sent', async () => {
      const first = result('run-1', { time: '2027-01-01T20:03:53+08:00', span: 62.4, figures: { rate: 108, pause: 9, recoil: 92, depth: 88, meanDepthCm: 5.3 } });
      setClass(trainee(1, { name: 'Ann', state: 'result', result: first, results: 1 }), trainee(2, { name: '=1+1' }));
      const { page, context } = await openClass();
      const failed = result('run-2', {
        time: '2027-01-01T20:10:02+08:00',
        span: 120,
        figures: { rate: 131, pause: 27, recoil: 61, depth: 40, meanDepthCm: 4.4 },
        verdict: { rate: false, pause: false, recoil: false, depth: false, overall: false },
      });
      relay.put(trainee(2, { name: '=1+1', state: 'result', result: failed, results: 1 }));
      // A run without compressions has no rate or shares: the screen's dash.
      const empty = result('run-3', { time: '2027-01-01T20:12:00+08:00', span: 8.1, figures: { rate: null, pause: 100, recoil: null, depth: null, meanDepthCm: 0 }, verdict: { overall: false } });
      relay.put(trainee(1, { name: 'Ann', state: 'ready', result: empty, results: 2 }));
      // The same result again (a change of state, a resend): no second row.
      relay.put(trainee(2, { name: '=1+1', state: 'ready', result: failed, results: 1 }));
      await page.waitForFunction(() => document.querySelectorAll('#result-rows tr').length === 3);
      await untilTile(page, 2, { status: 'Ready' });
      const en = tables.en;
      const rate = (v) => fillIn(en.cpr_result_rate_value, v);
      assert.deepEqual(await page.evaluate(table), [
        ['1', 'Ann', '20:03:53', `62.4${en.cpr_second}`, rate(108), '9%', '92%', '88%', '5.3 cm', en.cpr_result_pass],
        ['2', '=1+1', '20:10:02', `120${en.cpr_second}`, rate(131), '27%', '61%', '40%', '4.4 cm', en.cpr_result_fail],
        ['1', 'Ann', '20:12:00', `8.1${en.cpr_second}`, '—', '100%', '—', '—', '0.0 cm', en.cpr_result_fail],
      ]);
      assert.equal((await tile(page, 1)).verdict, en.cpr_result_fail, 'the tile shows the latest verdict');

      // In Chinese, with the app's units and words.
      await page.evaluate(() => {
        const select = document.getElementById('language');
        select.value = 'zh-Hant';
        select.dispatchEvent(new Event('change'));
      });
      await page.waitForFunction(() => document.documentElement.lang === 'zh-Hant' && document.querySelector('#result-rows td:last-child').textContent !== 'Pass');
      const zh = tables['zh-Hant'];
      assert.deepEqual((await page.evaluate(table))[0], [
        '1', 'Ann', '20:03:53', `62.4${zh.cpr_second}`, fillIn(zh.cpr_result_rate_value, 108), '9%', '92%', '88%', `5.3 ${zh.cpr_coach_depth_unit}`, zh.cpr_result_pass,
      ]);

      // The export: made in the page, as the CSV of what the table lists, a name defused.
      const csv = await page.evaluate(async () => {
        const made = [];
        const create = URL.createObjectURL.bind(URL);
        URL.createObjectURL = (blob) => (made.push(blob), create(blob));
        const clicked = [];
        HTMLAnchorElement.prototype.click = function () {
          clicked.push({ href: this.href, download: this.download });
        };
        document.getElementById('export').click();
        const bytes = new Uint8Array(await made[0].arrayBuffer());
        return {
          type: made[0].type,
          bom: [...bytes.slice(0, 3)],
          text: new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes.slice(3)),
          clicked: clicked.map((c) => ({ blob: c.href.startsWith('blob:'), download: c.download })),
        };
      });
      assert.equal(csv.type, 'text/csv;charset=utf-8');
      assert.deepEqual(csv.bom, [0xef, 0xbb, 0xbf], 'a byte order mark, for spreadsheets to read UTF-8');
      assert.equal(csv.clicked.length, 1);
      assert.equal(csv.clicked[0].blob, true);
      assert.match(csv.clicked[0].download, /^cpr-class-\d{4}-\d{2}-\d{2}\.csv$/);
      assert.equal(
        csv.text,
        [
          CSV_COLUMNS.join(','),
          '1,Ann,2027-01-01T20:03:53+08:00,62.4,108,9,92,88,5.3,pass',
          "2,'=1+1,2027-01-01T20:10:02+08:00,120.0,131,27,61,40,4.4,fail",
          '1,Ann,2027-01-01T20:12:00+08:00,8.1,,100,,,0.0,fail',
          '',
        ].join('\r\n'),
      );

      // A reload keeps every row the page saw, though the relay lists only each one's latest;
      // a page that never saw the first says that it is in the class's file.
      await page.reload();
      await page.evaluate(installProbes);
      await page.waitForFunction(() => document.querySelectorAll('#result-rows tr').length === 3, { timeout: 20000 });
      const other = await openClass();
      await other.page.waitForFunction(() => document.querySelectorAll('#result-rows tr').length === 2);
      assert.deepEqual(
        await other.page.evaluate(() => [document.getElementById('earlier').hidden, document.getElementById('earlier').textContent]),
        [false, fillIn(WORDS.en.earlier, 1)],
      );
      await other.context.close();
      await context.close();
    });

    test('a trainee who leaves stays, dimmed; the page keeps what it shows while the relay is gone, and comes back to it', async () => {
      setClass(
        trainee(1, { name: 'Ann', state: 'measuring', live: live({ rate: 110, depth: 5.5, elapsed: 30 }) }),
        trainee(2, { name: 'Bo', state: 'measuring', live: live({ rate: 104, depth: 5.1, elapsed: 12 }) }),
      );
      const { page, context } = await openClass();
      relay.put(trainee(2, { name: 'Bo', connected: false, state: 'away' }));
      await untilTile(page, 2, { connected: 'false', status: 'Left' });
      const left = await tile(page, 2);
      assert.ok(left.opacity < 0.7, `a trainee who left is dimmed (opacity ${left.opacity})`);
      assert.equal(left.name, 'Bo');

      const before = relay.connections;
      relay.drop();
      await page.waitForFunction(() => window.probe.phase() === 'retrying');
      assert.deepEqual(
        (await page.evaluate(tiles)).map(({ n, name, rate, connected }) => ({ n, name, rate, connected })),
        [
          { n: 1, name: 'Ann', rate: '110', connected: 'true' },
          { n: 2, name: 'Bo', rate: '—', connected: 'false' },
        ],
        'the tiles stay as they were',
      );
      // While the relay is gone: trainee 2 comes back and finishes, trainee 3 joins; a name typed
      // on the page waits for the relay.
      relay.trainees.set(2, trainee(2, { name: 'Bo', state: 'result', result: result('bo-1'), results: 1 }));
      relay.trainees.set(3, trainee(3, { state: 'ready' }));
      await page.evaluate(() => {
        const input = document.querySelector('.tile[data-trainee="1"] .name');
        input.value = 'Ann Lee';
        input.dispatchEvent(new Event('change'));
      });
      await page.waitForFunction(
        () => window.probe.phase() === 'open' && document.querySelectorAll('.tile').length === 3,
        { timeout: 20000 },
      );
      assert.ok(relay.connections > before, 'the page connected again');
      await untilTile(page, 2, { connected: 'true', verdict: 'Pass' });
      await relay.until(() => relay.received.some((m) => m.type === 'name' && m.name === 'Ann Lee'), 'the name typed while away');
      await untilTile(page, 1, { name: 'Ann Lee' });
      assert.equal((await page.evaluate(table)).length, 1);
      assert.deepEqual(relay.faults, []);
      await context.close();
    });

    test('a key the relay refuses: the page says so and tries again only when asked; no key: it asks for the address', async () => {
      setClass(trainee(1));
      const before = relay.connections;
      const { page, context } = await openClass({ key: 'W'.repeat(43) });
      await page.waitForFunction(() => window.probe.phase() === 'refused');
      assert.deepEqual(
        await page.evaluate(() => [document.getElementById('problem').textContent, document.getElementById('retry').hidden, document.querySelectorAll('.tile').length]),
        [WORDS.en.wrongKey, false, 0],
      );
      assert.equal(relay.refusals, 1);
      await page.evaluate(() => document.getElementById('retry').click());
      await relay.until(() => relay.refusals === 2, 'the try asked for');
      await context.close();

      const bare = await openClass({ key: '' });
      await bare.page.waitForFunction(() => !document.getElementById('problem').hidden);
      assert.equal(await bare.page.evaluate(() => document.getElementById('problem').textContent), WORDS.en.noKey);
      assert.equal(relay.connections, before + 2, 'no connection without a key');
      assert.deepEqual(relay.received.filter((m) => m.key !== 'W'.repeat(43)), [], 'nothing sent but the refused key');
    });

    test('speaks each of the three languages, by the address\'s locale or the switch, and keeps the choice', async () => {
      setClass(trainee(1, { state: 'measuring', live: live({ rate: 110 }) }), trainee(2, { connected: false }), trainee(3, { state: 'ready', result: result('x'), results: 1 }));
      for (const language of LANGUAGES) {
        const { page, context } = await openClass({ language });
        const w = WORDS[language];
        const t = tables[language];
        const shown = await page.evaluate(() => ({
          lang: document.documentElement.lang,
          label: document.querySelector('.code-block .label').textContent,
          export: document.getElementById('export').textContent,
          link: document.getElementById('link-text').textContent,
          statuses: [...document.querySelectorAll('.tile .status')].map((s) => s.textContent),
          units: [...document.querySelectorAll('.tile[data-trainee="1"] .figure-unit')].map((s) => s.textContent),
          heads: [...document.querySelectorAll('#results-table thead th')].map((th) => th.textContent),
          verdict: document.querySelector('.tile[data-trainee="3"] .verdict').textContent,
        }));
        assert.deepEqual(shown, {
          lang: language,
          label: w.classCode,
          export: w.exportCsv,
          link: w.connected,
          statuses: [w.measuring, w.left, w.ready],
          units: [t.cpr_coach_rate_unit, t.cpr_coach_depth_unit],
          heads: [w.colTrainee, w.colName, w.colTime, w.colDuration, t.cpr_result_detail_rate, t.cpr_result_detail_fraction, t.cpr_result_detail_recoil, t.cpr_result_detail_depth, w.colMeanDepth, w.colVerdict],
          verdict: t.cpr_result_pass,
        }, language);
        await context.close();
      }
      // The switch's choice outlives the page and overrides the address's (?locale=en).
      const { page, context } = await openClass({ language: 'en' });
      await page.evaluate(() => {
        const select = document.getElementById('language');
        select.value = 'zh-Hans';
        select.dispatchEvent(new Event('change'));
      });
      await page.reload();
      await page.evaluate(installProbes);
      await page.waitForFunction((s) => document.documentElement.lang === 'zh-Hans' && document.querySelector('.tile .status')?.textContent === s, {}, WORDS['zh-Hans'].measuring);
      await context.close();
    });
  });
}

describe('the instructor page\'s language from the browser, in Chromium', { skip: enginesFor('chromium').length ? false : 'Chromium is not among CPR_WEB_ENGINES' }, () => {
  test('the browser\'s first language chooses, as in the app', async () => {
    setClass(trainee(1));
    const chromium = await launch();
    try {
      for (const [languages, expected] of [[['zh-HK', 'en'], 'zh-Hant'], [['zh-CN'], 'zh-Hans'], [['de-DE', 'zh-TW'], 'en']]) {
        const context = await chromium.browser.createBrowserContext();
        const { page } = await openPage(context, null);
        await page.evaluateOnNewDocument((list) => {
          Object.defineProperty(Navigator.prototype, 'languages', { get: () => Object.freeze([...list]) });
          Object.defineProperty(Navigator.prototype, 'language', { get: () => list[0] });
        }, languages);
        await page.goto(`${site.url}class/#key=${KEY}`);
        await page.waitForFunction(() => document.getElementById('link').dataset.phase === 'open');
        assert.deepEqual(
          await page.evaluate(() => [document.documentElement.lang, document.getElementById('link-text').textContent]),
          [expected, WORDS[expected].connected],
          languages.join(','),
        );
        await context.close();
      }
    } finally {
      await chromium.close();
    }
  });
});
