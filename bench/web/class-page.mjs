#!/usr/bin/env node
// What the instructor's page (/class/) costs a laptop's browser with a full class, in headless
// Chromium from the page's sources (no built trainer needed), against the tests' stand-in relay:
//   node bench/web/class-page.mjs [--trainees N] [--seconds S]
// N trainees (60 by default: the relay's most) each send live figures 4 times a second (the
// phones' most) for S seconds (10); the page's main thread busy (CDP's TaskDuration) a second,
// its script, layout and style shares, the layouts made and the heap in use at the end.
import { launch, openPage, serve, stagePageOnly } from '../../tests/web/harness.mjs';
import { FakeRelay, KEY, live, trainee } from '../../tests/web/class-relay-fake.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  const value = i >= 0 ? Number(args[i + 1]) : fallback;
  if (!Number.isFinite(value) || value <= 0) throw new Error(`${name} takes a positive number`);
  return value;
};
const count = option('--trainees', 60);
const seconds = option('--seconds', 10);

const staged = stagePageOnly();
const site = await serve(staged.dir);
const relay = new FakeRelay(site.server, {});
const browser = await launch();
try {
  for (let n = 1; n <= count; ++n) relay.trainees.set(n, trainee(n, { name: `T${n}`, state: 'measuring', live: live() }));
  const context = await browser.browser.createBrowserContext();
  const { page } = await openPage(context, null, { width: 1920, height: 1080 });
  await page.goto(`${site.url}class/#key=${KEY}`);
  await page.waitForFunction((n) => document.querySelectorAll('.tile').length === n, {}, count);
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const start = await metrics();
  const began = Date.now();
  let seq = 0;
  // Varied figures, so that every tile changes every round: rates and depths in and out of
  // their bands, recoil both ways, now and then a pause.
  await new Promise((resolve) => {
    const timer = setInterval(() => {
      ++seq;
      for (let n = 1; n <= count; ++n) {
        const figures = { seq, elapsed: seq / 4, rate: 95 + ((seq + n) % 30), depth: 4.5 + ((seq * n) % 20) / 10,
          recoil: (seq + n) % 3 !== 0, paused: (seq + n) % 17 === 0, pause: 3.2 };
        relay.put(trainee(n, { name: `T${n}`, state: 'measuring', live: live(figures) }));
      }
      if (Date.now() - began >= seconds * 1000) {
        clearInterval(timer);
        resolve();
      }
    }, 250);
  });
  const last = String(Math.floor(seq / 4 / 60)) + ':' + String(Math.floor(seq / 4) % 60).padStart(2, '0');
  await page.waitForFunction((t) => document.querySelector('.tile .elapsed').textContent === t, {}, last);
  const end = await metrics();
  const wall = (Date.now() - began) / 1000;
  const share = (name) => `${((100 * (end[name] - start[name])) / wall).toFixed(1)} %`;
  console.log(`${count} trainees, ${((seq * count) / wall).toFixed(0)} messages a second for ${wall.toFixed(1)} s:`);
  console.log(`  main thread ${share('TaskDuration')} (script ${share('ScriptDuration')}, layout ${share('LayoutDuration')},` +
    ` style ${share('RecalcStyleDuration')}); ${((end.LayoutCount - start.LayoutCount) / wall).toFixed(1)} layouts a second;` +
    ` heap ${(end.JSHeapUsedSize / 1048576).toFixed(1)} MB`);
  await context.close();
} finally {
  await browser.close();
  await relay.close();
  await site.close();
  staged.remove();
}
