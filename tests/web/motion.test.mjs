// The meter in Chromium, measuring synthetic motion events through whole runs: the five
// recordings at 60 (uneven), 100 and 120 events a second, turned axes, intervals in seconds,
// Chromium's own interval, events without gravity, and a run from the offline copy. Each run is
// a page of its own, replayed and held against cpr-meter as motion-replay.mjs says; runs go in
// parallel, a few per core. One run in each engine is on the real clock, the others on the page's
// clock sped up (PAGE_CLOCK_SPEED): a minute's run then takes a quarter of a minute.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { makeHandler } from '../../scripts/web-serve.mjs';
import { enginesFor, launch, serve, siteBuilt, siteDir, skipUnless } from './harness.mjs';
import {
  ENDED, PARALLEL, RUNS, RUN_SCRIPTS, check, cprMeter, en, env, pageAddress, pageRoom, removeWork, replayOf,
  replayingPage, scriptAddress, wholeRun,
} from './motion-replay.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

// Chromium's runs and the other engines' go side by side: each engine's run in real time starts
// first (motion-replay.mjs, pageRoom) and the faster runs fill the cores it leaves.
describe('the meter with motion events', { concurrency: 2 }, () => {
  after(removeWork);

  describe('the meter in Chromium with motion events', { skip: skip || skipUnless('chromium'), concurrency: PARALLEL }, () => {
    before(async () => {
      assert.ok(siteBuilt(), `no built site in ${siteDir}`);
      assert.ok(existsSync(cprMeter), `cpr-meter is missing: ${cprMeter} (scripts/build build)`);
      env.site = await serve(siteDir, RUN_SCRIPTS);
      env.chromium = await launch();
    });
    after(async () => {
      await env.chromium?.close();
      await env.site?.close();
    });

    for (const name of Object.keys(RUNS)) {
      for (const perSecond of [60, 100, 120]) {
        // One run as a phone's page runs, on the wall's clock; the others on a faster page clock.
        const real = name === 'good' && perSecond === 60;
        const how = `${perSecond} events a second${perSecond === 60 ? ' with jitter' : ''}${real ? ', in real time' : ''}`;
        test(`${name}, ${how}: ${RUNS[name].failing ? `fails on ${RUNS[name].failing} only` : 'passes'}`, async (t) => {
          t.diagnostic(await check(name, await wholeRun(name, perSecond, real ? { speed: 1 } : {}), `${name} at ${perSecond}/s`));
        });
      }
    }

    test('axes turned round, and the interval in seconds, measure as the plain run', async (t) => {
      const [turned, seconds] = await Promise.all([
        wholeRun('slow', 60, { axes: 'turned' }),
        wholeRun('slow', 60, { unit: 's' }),
      ]);
      t.diagnostic(await check('slow', turned, 'slow with the axes turned round'));
      t.diagnostic(await check('slow', seconds, 'slow with the interval in seconds'));
    });

    test('as Chromium reports the interval (16 ms, every 16.67 ms), a run measures as the sensor took it', async (t) => {
      t.diagnostic(await check('fast', await wholeRun('fast', 60, { unit: 'chromium', jitterMs: 0 }), 'fast with Chromium\'s interval'));
    });

    test('events without gravity: after START the start page says why the meter cannot measure', async () => {
      const script = [
        'wait 2500', 'tap "Images/Common/cpr_measurement.png"', 'wait 1000', `tap "${en.cpr_start_btn}"`,
        'wait 4000', `expect "${en.cpr_motion_no_gravity}"`, `expect "${en.cpr_start_btn}"`,
        'expect-not "Images/Cpr/play_grid_group.png"',
      ].join('\n');
      const replay = replayOf('good', 60, { gravity: false });
      const leave = await pageRoom(replay.speed);
      const run = await replayingPage(pageAddress(env.site.url, { offline: 'no', script: scriptAddress(script) }), replay).catch((e) => {
        leave();
        throw e;
      });
      try {
        const status = Number(ENDED.exec(await run.waitForLine(ENDED, 60000))[1]);
        assert.equal(status, 0, run.lines.slice(-6).join('\n'));
        const replayed = await run.page.evaluate(() => ({ ...globalThis.motionReplay }));
        assert.ok(replayed.started >= 1 && replayed.sent >= 5, JSON.stringify(replayed));
        assert.equal(replayed.listening, false, 'the page still listens to motion');
        assert.equal(await run.page.evaluate(() => cprPage.wakeLockHeld()), false);
        assert.deepEqual(run.errors, []);
      } finally {
        await run.context.close();
        leave();
      }
    });

    test('after one load, the page starts and a run completes with the site down', async (t) => {
      // After the first load the site's server answers nothing but the run's script (scripts
      // come only from the site's origin): every file of the trainer comes from the offline copy.
      let down = false;
      const files = makeHandler(siteDir);
      const own = await serve(siteDir, {
        ...RUN_SCRIPTS,
        '/': (req, res) => (down ? res.writeHead(503).end() : files(req, res)),
      });
      try {
        const run = await wholeRun('good', 100, {}, {
          base: own.url,
          params: {},
          before: async ({ page, waitForLine }) => {
            await page.goto(`${own.url}?locale=en&trace=scene`, { waitUntil: 'load' });
            await waitForLine('Did Enter MainScene Scene', 30000);
            await page.waitForFunction(() => !!navigator.serviceWorker.controller, { timeout: 60000 });
            down = true;
          },
        });
        t.diagnostic(await check('good', run, 'good from the offline copy'));
      } finally {
        await own.close();
      }
    });

  });

  // In the other engines phones run, a run that passes and one that fails, side by side, each
  // held to the same checks as Chromium's.
  const others = enginesFor('firefox', 'webkit');
  describe(`the meter in ${others.map((e) => e.title).join(' and ')} with motion events`, { skip: skip || (!others.length && 'no engine but Chromium asked for'), concurrency: Math.max(1, 2 * others.length) }, () => {
    const running = new Map();
    let site;
    before(async () => {
      assert.ok(existsSync(cprMeter), `cpr-meter is missing: ${cprMeter} (scripts/build build)`);
      site = await serve(siteDir, RUN_SCRIPTS);
      for (const engine of others) running.set(engine.id, await launch({ engine }));
    });
    after(async () => {
      for (const r of running.values()) await r.close();
      await site?.close();
    });

    for (const engine of others) {
      for (const name of ['good', 'slow']) {
        const real = name === 'good';
        test(`${engine.title}: ${name}, 60 events a second with jitter${real ? ', in real time' : ''}: ${RUNS[name].failing ? `fails on ${RUNS[name].failing} only` : 'passes'}`, async (t) => {
          const run = await wholeRun(name, 60, real ? { speed: 1 } : {}, { base: site.url, running: running.get(engine.id) });
          t.diagnostic(await check(name, run, `${name} in ${engine.title}`));
        });
      }
    }
  });
});
