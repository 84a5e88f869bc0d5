// Pictures at the screen's density: a screen of many pixels fetches the denser file of a
// picture that it shows magnified, and only that one; a screen of few pixels the plain file.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, serve, siteBuilt, siteDir } from './harness.mjs';

const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const skip = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

// The menu's background comes plain, at 2x and at 3x (tools/assets/manifest.json); the canvas
// holds the window's CSS pixels times the page's pixel ratio (the device's, at most 2 and at
// most 2560 x 1440 pixels in all: host/canvas.js), 400 content units high, and the menu shows the
// background at about 0.6 of its size.
// [width, height, pixels a point, the file fetched]
const CASES = [
  [1280, 600, 3, 'Images/Common/mainSceneBg@2x.png'], // held at 2: 3 pixels a unit, 1.8 at that size
  [1280, 600, 1.5, 'Images/Common/mainSceneBg@2x.png'], // 2.25 pixels a unit, 1.35 at that size
  [844, 390, 3, 'Images/Common/mainSceneBg.png'], // held at 2: 1.95, 1.17 at that size
  [640, 360, 1, 'Images/Common/mainSceneBg.png'], // 0.9
];

let site;
let chromium;

describe('pictures at the screen density', { skip }, () => {
  before(async () => {
    assert.ok(siteBuilt(), `no built site in ${siteDir}`);
    site = await serve(siteDir);
    chromium = await launch();
  });

  after(async () => {
    await chromium?.close();
    await site?.close();
  });

  for (const [width, height, scale, expected] of CASES) {
    test(`${width} x ${height} at ${scale} pixels a point draws ${expected}`, async () => {
      const context = await chromium.browser.createBrowserContext();
      try {
        const { page, waitForLine } = await openPage(context, null, { width, height, scale });
        const fetched = [];
        page.on('request', (r) => {
          const at = r.url().indexOf('Images/Common/mainSceneBg');
          if (at >= 0) fetched.push(r.url().slice(at));
        });
        await page.goto(`${site.url}?offline=no&locale=en`, { waitUntil: 'load' });
        await waitForLine('Did Enter MainScene Scene', 30000);
        await page.waitForFunction(
          () => performance.getEntriesByType('resource').some((e) => e.name.includes('mainSceneBg')),
          {
            timeout: 15000,
          },
        );
        // Fetched by the very address that the offline copy keeps the file under (the '@' as
        // it is), so that an offline start finds it.
        // The site may carry the picture as lossless WebP under the same name (scripts/web-build).
        const stem = expected.replace(/\.png$/, '');
        assert.equal(fetched.length, 1, JSON.stringify(fetched));
        assert.ok([`${stem}.png`, `${stem}.webp`].includes(fetched[0]), `${fetched[0]} for ${expected}`);
        const cachedAs = await page.evaluate((name) => new Request(`assets/${name}`).url, fetched[0]);
        assert.ok(cachedAs.endsWith(`assets/${fetched[0]}`), cachedAs);
      } finally {
        await context.close();
      }
    });
  }
});
