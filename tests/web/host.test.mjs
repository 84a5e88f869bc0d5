// The page's host on its own, with a stand-in for the trainer's module: in Chromium sound
// durations and end notices, the sound held until the first touch, pictures, texts and HTTP;
// in each engine the store's cipher on the fixtures that the desktop reads.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { enginesFor, launch, openPage, serve, skipUnless, stagePageOnly } from './harness.mjs';

const inChromium = { skip: skipUnless('chromium') };

let staged;
let site;
let other;
let chromium;

// Redirects: /redirect/here to a file of this site, /redirect/away to another port.
function redirects(req, res) {
  const to = req.url.startsWith('/here') ? '/tests/data/save-record.json' : `${other.url}x`;
  res.writeHead(302, { Location: to }).end();
}

before(async () => {
  staged = stagePageOnly();
  other = await new Promise((resolve) => {
    const server = createServer((req, res) => res.writeHead(200, { 'Access-Control-Allow-Origin': '*' }).end('elsewhere'));
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
  site = await serve(staged.dir, { '/redirect/': redirects });
  if (!inChromium.skip) chromium = await launch();
});

after(async () => {
  await chromium?.close();
  await site?.close();
  other?.server.close();
  staged?.remove();
});

async function hostPage(browser = chromium.browser) {
  const opened = await openPage(browser, `${site.url}tests/host.html`);
  return opened.page;
}

describe('sound', inChromium, () => {
  test('decoded durations are the files\' own, gapless (as the desktop reads them)', async () => {
    const page = await hostPage();
    // Samples from the LAME tag of each file: frames x 1152 less the encoder's delay and padding.
    const expected = { 'beat.mp3': 60, 'incorrect_depth.mp3': 162196 / 44.1, '30sec_pass.mp3': 54040 / 44.1 };
    const got = await page.evaluate(async (names) => {
      const { AudioHost } = await import('/host/audio.js');
      const a = new AudioHost();
      names.forEach((n, i) => a.soundLoad(i + 1, `/assets/Sounds/${n}`));
      const out = {};
      for (let i = 0; i < names.length; ++i) out[names[i]] = (await waitCall('_cpr_sound_loaded', (c) => c.args[0] === i + 1)).args[2];
      return out;
    }, Object.keys(expected));
    for (const [name, ms] of Object.entries(expected)) assert.ok(Math.abs(got[name] - ms) < 0.5, `${name}: ${got[name]} ms, not ${ms}`);
    await page.close();
  });

  test('a play ends after its passes; a stopped one says nothing; a pause holds the end back', async () => {
    const page = await hostPage();
    const r = await page.evaluate(async () => {
      const { AudioHost } = await import('/host/audio.js');
      const a = new AudioHost();
      a.soundLoad(1, '/assets/Sounds/30sec_pass.mp3');
      const ms = (await waitCall('_cpr_sound_loaded')).args[2];
      const t0 = performance.now();
      a.soundPlay(2, 1, 1, 0, 1, 77); // two passes
      a.soundPlay(3, 1, 0, 0, 1, 78);
      a.soundStop(3);
      a.soundPlay(4, 1, 0, 0, 1, 79);
      a.soundPause(4);
      await new Promise((r) => setTimeout(r, 500));
      a.soundResume(4);
      const twice = await waitCall('_cpr_sound_ended', (c) => c.args[1] === 77, 6000);
      const paused = await waitCall('_cpr_sound_ended', (c) => c.args[1] === 79, 6000);
      await new Promise((r) => setTimeout(r, 300));
      return { ms, twice: twice.at - t0, paused: paused.at - t0, stopped: calls.some((c) => c.name === '_cpr_sound_ended' && c.args[1] === 78), running: a.ctx.state };
    });
    assert.equal(r.running, 'running');
    assert.equal(r.stopped, false, 'a stopped play gives no end notice');
    assert.ok(Math.abs(r.twice - 2 * r.ms) < 150, `two passes of ${r.ms} ms ended after ${r.twice} ms`);
    assert.ok(Math.abs(r.paused - (r.ms + 500)) < 150, `a play paused 500 ms ended after ${r.paused} ms`);
    await page.close();
  });

  test('before the first touch plays are silent but end on time; the touch starts the music', async () => {
    const locked = await launch();
    try {
      const page = await hostPage(locked.browser);
      const before = await page.evaluate(async () => {
        const { AudioHost } = await import('/host/audio.js');
        const a = new AudioHost();
        globalThis.audio = a;
        // Headless Chromium lets every page sound; a phone's browser holds the context
        // suspended until a gesture, as here.
        if (a.ctx.state === 'running') {
          await a.ctx.suspend();
          a.unlocked = false;
        }
        a.soundLoad(1, '/assets/Sounds/30sec_pass.mp3');
        a.soundLoad(2, '/assets/Sounds/QEL_BG.mp3');
        const ms = (await waitCall('_cpr_sound_loaded', (c) => c.args[0] === 1)).args[2];
        await waitCall('_cpr_sound_loaded', (c) => c.args[0] === 2);
        const t0 = performance.now();
        a.soundPlay(1, 2, -1, 0, 1, 10); // the music, without end
        a.soundPlay(2, 1, 0, 0, 1, 11);
        const ended = await waitCall('_cpr_sound_ended', (c) => c.args[1] === 11, 5000);
        document.addEventListener('pointerdown', () => a.gesture());
        return { ms, after: ended.at - t0, state: a.ctx.state, sounding: !!a.channels.get(1).source };
      });
      assert.notEqual(before.state, 'running');
      assert.equal(before.sounding, false);
      assert.ok(Math.abs(before.after - before.ms) < 150, `a silent play ended after ${before.after} ms, not ${before.ms}`);
      await page.mouse.click(20, 20);
      const afterTouch = await page.evaluate(async () => {
        for (let i = 0; i < 100 && !audio.channels.get(1)?.source; ++i) await new Promise((r) => setTimeout(r, 20));
        return { state: audio.ctx.state, sounding: !!audio.channels.get(1)?.source, unlocked: audio.unlocked };
      });
      assert.deepEqual(afterTouch, { state: 'running', sounding: true, unlocked: true });
    } finally {
      await locked.close();
    }
  });
});

describe('pictures and texts', inChromium, () => {
  test('pictures load with their pixel size; a missing one reports failure', async () => {
    const page = await hostPage();
    const r = await page.evaluate(async () => {
      const { ImageHost } = await import('/host/images.js');
      const im = new ImageHost();
      im.loadImage(1, '/assets/Images/Common/home.png');
      im.loadImage(2, '/assets/Images/Common/no-such.png');
      return [(await waitCall('_cpr_image_loaded', (c) => c.args[0] === 1)).args, (await waitCall('_cpr_image_loaded', (c) => c.args[0] === 2)).args];
    });
    assert.deepEqual(r, [[1, 1, 144, 144], [2, 0, 0, 0]]);
    await page.close();
  });

  test('every character of the three languages\' tables has a glyph', async () => {
    const page = await hostPage();
    const strings = [];
    for (const lang of ['en', 'zh-Hant', 'zh-Hans']) {
      const table = await (await fetch(`${site.url}assets/Localization/${lang}.json`)).json();
      const walk = (v) => (typeof v === 'string' ? strings.push(v) : v && typeof v === 'object' && Object.values(v).forEach(walk));
      walk(table);
    }
    const chars = [...new Set(strings.join('').replace(/\s/g, ''))];
    const missing = await page.evaluate(async (chars) => {
      const { TextHost } = await import('/host/text.js');
      const t = new TextHost('zh-Hant');
      // A character without a glyph in any font of the stack falls to the last-resort box,
      // which is the same for every such character: compare each against a private-use one.
      const ctx = document.createElement('canvas').getContext('2d');
      const shape = (ch) => {
        ctx.canvas.width = 40; ctx.canvas.height = 40;
        ctx.font = t.font('DejaVu Sans', false, 28);
        ctx.fillText(ch, 4, 30);
        return Array.from(ctx.getImageData(0, 0, 40, 40).data.filter((_, i) => i % 4 === 3)).join(',');
      };
      const tofu = shape('\uE000');
      return chars.filter((ch) => shape(ch) === tofu);
    }, chars);
    assert.deepEqual(missing, [], `no glyph for: ${missing.join(' ')}`);
    await page.close();
  });

  test('a text raster holds the text\'s ink where the line box puts it', async () => {
    const page = await hostPage();
    const r = await page.evaluate(async () => {
      const { TextHost } = await import('/host/text.js');
      const t = new TextHost('en');
      const [ascent, descent, line] = t.fontMetrics('DejaVu Sans', false, 20);
      const width = Math.ceil(t.measureText('胸外按壓 CPR', 'DejaVu Sans', true, 20));
      t.rasterText('胸外按壓 CPR', 'DejaVu Sans', true, 20, 1024, width, Math.ceil(line));
      const alpha = Module.HEAPU8.subarray(1024, 1024 + width * Math.ceil(line));
      let ink = 0;
      for (const a of alpha) ink += a > 128;
      return { ascent, descent, line, width, ink, share: ink / alpha.length };
    });
    assert.ok(Math.abs(r.ascent - 20 * 0.928) < 0.5 && Math.abs(r.descent - 20 * 0.236) < 0.5, JSON.stringify(r));
    assert.ok(r.width > 100 && r.share > 0.1 && r.share < 0.7, JSON.stringify(r));
    await page.close();
  });
});

describe('network and store', inChromium, () => {
  test('HTTP answers, failures, time limits and cancellation reach the C++ side', async () => {
    const silent = createServer(() => {});
    await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
    const silentUrl = `http://127.0.0.1:${silent.address().port}/`;
    const page = await hostPage();
    try {
      const r = await page.evaluate(async (silentUrl) => {
        const { HttpHost } = await import('/host/http.js');
        const h = new HttpHost();
        const text = (ptr, len) => new TextDecoder().decode(Module.HEAPU8.subarray(ptr, ptr + len));
        h.httpStart(1, 'GET', '/tests/data/save-record.json', '[["X-Test","1"]]', 0, 0, 5000, true);
        h.httpStart(2, 'GET', '/no-such-file', '[]', 0, 0, 5000, false);
        h.httpStart(3, 'GET', silentUrl, '[]', 0, 0, 300, false);
        h.httpStart(4, 'GET', silentUrl, '[]', 0, 0, 5000, false);
        h.httpCancel(4);
        const ok = (await waitCall('_cpr_http_done', (c) => c.args[0] === 1)).args;
        const missing = (await waitCall('_cpr_http_done', (c) => c.args[0] === 2)).args;
        const late = (await waitCall('_cpr_http_done', (c) => c.args[0] === 3)).args;
        await new Promise((r) => setTimeout(r, 200));
        return {
          ok: [ok[1], JSON.parse(text(ok[2], ok[3])).name],
          progress: calls.some((c) => c.name === '_cpr_http_progress' && c.args[0] === 1),
          missing: missing[1],
          late: [late[1], Module.UTF8ToString(late[4])],
          cancelled: calls.some((c) => c.args[0] === 4),
        };
      }, silentUrl);
      assert.deepEqual(r.ok, [200, 'one record, written by each side']);
      assert.equal(r.progress, true);
      assert.equal(r.missing, 404);
      assert.equal(r.late[0], 0);
      assert.match(r.late[1], /timed out/);
      assert.equal(r.cancelled, false);
    } finally {
      await page.close();
      silent.closeAllConnections?.();
      silent.close();
    }
  });

  test('HTTP keeps the desktop\'s bounds: answer size, redirects only when asked and only at home', async () => {
    const page = await hostPage();
    const r = await page.evaluate(async () => {
      const { HttpHost } = await import('/host/http.js');
      const h = new HttpHost();
      const asked = [
        ['/tests/data/save-record.json', 10, true],
        ['/redirect/here', 0, false],
        ['/redirect/here', 0, true],
        ['/redirect/away', 0, true],
      ];
      asked.forEach(([url, maxBytes, follow], i) => h.httpStart(i + 1, 'GET', url, '[]', 0, 0, 5000, false, maxBytes, follow));
      const out = [];
      for (let i = 1; i <= asked.length; ++i) {
        const a = (await waitCall('_cpr_http_done', (c) => c.args[0] === i)).args;
        out.push([a[1], a[4] ? Module.UTF8ToString(a[4]) : '']);
      }
      return out;
    });
    assert.deepEqual(r[0], [0, 'answer larger than 10 bytes']);
    assert.deepEqual(r[1], [0, 'redirect not followed for GET']);
    assert.deepEqual(r[2], [200, '']);
    assert.equal(r[3][0], 0);
    assert.match(r[3][1], /^redirect to another scheme, host or port refused: http:\/\/127\.0\.0\.1:\d+\/x$/);
    await page.close();
  });

});

// The store's cipher in each engine, both ways: the desktop's save and the page's own read
// back in the page, and what the page writes read by the openssl tool.
for (const engine of enginesFor()) describe(`the store's cipher in ${engine.title}`, () => {
  let running;
  before(async () => {
    running = await launch({ engine });
  });
  after(async () => {
    await running?.close();
  });

  test('reads the desktop\'s save and the page\'s own', async () => {
    const page = await hostPage(running.browser);
    const records = await page.evaluate(async () => {
      const cipher = await import('/host/cipher.js');
      const key = cipher.sha256(new TextEncoder().encode('9B1F6A2C5E07'));
      const out = [];
      for (const name of ['desktop-save.dat', 'browser-save.dat']) {
        const sealed = cipher.base64Decode((await (await fetch(`/tests/data/${name}`)).text()).trim());
        out.push(JSON.parse(new TextDecoder().decode(cipher.decrypt('aes-256-cbc', sealed, key))));
      }
      return out;
    });
    const expected = await (await fetch(`${site.url}tests/data/save-record.json`)).json();
    assert.deepEqual(records, [expected, expected]);
    await page.close();
  });

  test('writes what the openssl tool reads, with a fresh initialisation vector each time', async () => {
    const page = await hostPage(running.browser);
    const record = '{"name":"from the page","values":[1,2.5,"three","\u6e2c\u8a66"]}';
    const { key, sealed } = await page.evaluate(async (record) => {
      const cipher = await import('/host/cipher.js');
      const key = cipher.sha256(new TextEncoder().encode('9B1F6A2C5E07'));
      const hex = (b) => [...b].map((v) => v.toString(16).padStart(2, '0')).join('');
      const seal = () => cipher.base64Encode(cipher.encrypt('aes-256-cbc', new TextEncoder().encode(record), key));
      return { key: hex(key), sealed: [seal(), seal()] };
    }, record);
    await page.close();
    const plain = sealed.map((text) => {
      const bytes = Buffer.from(text, 'base64');
      return execFileSync('openssl', ['enc', '-d', '-aes-256-cbc', '-K', key, '-iv', bytes.subarray(0, 16).toString('hex')],
        { input: bytes.subarray(16) }).toString('utf8');
    });
    assert.deepEqual(plain, [record, record]);
    assert.notEqual(sealed[0].slice(0, 22), sealed[1].slice(0, 22), 'the same initialisation vector twice');
  });
});
