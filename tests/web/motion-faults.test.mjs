// The meter in Chromium when the events come as real phones and busy pages send them: in pairs
// and in batches without an interval, with events without values at the start and mid-run,
// with main-thread stalls whose events Chromium drops, with one absurd interval, and around a
// 12-s pause. Each run's figures are cpr-meter's on the motion the page was given (the rows
// where the page had no readings left out), and a good run still passes. The page's address
// cannot make the browser a simulator or another platform.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { launch, serve, siteBuilt, siteDir, skipUnless } from './harness.mjs';
import { PARALLEL, RUN_SCRIPTS, check, cprMeter, env, removeWork, wholeRun } from './motion-replay.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

// Events at 60 a second: 30 s in is event 1800.
const MID_RUN = 1800;

describe('the meter in Chromium with faulty motion events', { skip: skip || skipUnless('chromium'), concurrency: PARALLEL }, () => {
  before(async () => {
    assert.ok(siteBuilt(), `no built site in ${siteDir}`);
    assert.ok(existsSync(cprMeter), `cpr-meter is missing: ${cprMeter} (scripts/build build)`);
    env.site = await serve(siteDir, RUN_SCRIPTS);
    env.chromium = await launch();
  });
  after(async () => {
    await env.chromium?.close();
    await env.site?.close();
    removeWork();
  });

  // A sensor takes its readings evenly; the page gets them in groups. (Without an interval or
  // stamps of their own, how unevenly the events of one group were taken cannot be known.)
  const passing = [
    ['events in pairs without an interval', { group: [2, 2], interval: 'none', jitterMs: 0 }, true],
    ['events in batches of 5 to 10 without an interval', { group: [5, 10], interval: 'none', jitterMs: 0 }, true],
    ['6 events without values at the start and 40 mid-run', { empty: [[0, 6], [MID_RUN, 40]] }, false],
    ['40 events without values at the start and 6 mid-run', { empty: [[0, 40], [MID_RUN, 6]] }, false],
  ];
  for (const [label, delivery, reminders] of passing) {
    test(`${label}: the good run passes with cpr-meter's figures`, async (t) => {
      const run = await wholeRun('good', 60, delivery);
      t.diagnostic(await check('good', run, label, { reminders }));
    });
  }

  // (On the slow run: the good one, five seconds short of compressions, lies at 100 a minute,
  // where one compression more or less turns the verdict.)
  test('five 1-s main-thread stalls with Chromium\'s interval: the gaps are measured', async (t) => {
    const run = await wholeRun('slow', 60, {
      unit: 'chromium', jitterMs: 0, stalls: { at: [10000, 20000, 30000, 40000, 50000], ms: 1000 },
    });
    assert.equal(run.replayed.stalled, 5, JSON.stringify(run.replayed));
    assert.equal(run.replayed.gaps.length, 5, JSON.stringify(run.replayed.gaps));
    // Each gap restarts the chain's integration, which cpr-meter, reading the rows at their own
    // rate, does a little otherwise: a compression or so at each gap may fall on the other side
    // of the depth or recoil bounds.
    t.diagnostic(await check('slow', run, 'five stalls', { failing: 'cpr-meter', within: 5 }));
  });

  test('one absurd interval, and an address that asks for the simulator on another platform', async (t) => {
    const run = await wholeRun('good', 60, { absurdAt: MID_RUN }, {
      params: { offline: 'no', environment: 'simulator', platform: 'windows' },
    });
    const said = (re) => run.lines.some((l) => re.test(l));
    assert.ok(said(/\?environment= is not a page parameter/), run.lines.slice(0, 8).join('\n'));
    assert.ok(said(/\?platform= takes android or ios; this browser's own \(android\) is used/));
    // The simulator would have replayed its own recording: the figures are the events'.
    t.diagnostic(await check('good', run, 'an absurd interval'));
  });

  test('a 12-s pause is measured as a pause', async (t) => {
    const run = await wholeRun('paused', 60);
    t.diagnostic(await check('paused', run, 'a 12-s pause'));
    assert.ok(run.result.badges.pause.value >= 15, JSON.stringify(run.result.badges));
  });
});
