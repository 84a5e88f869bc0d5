// The canvas's pixels a CSS pixel: the screen's own up to what the eye tells apart, and a
// pixel budget on top for very large windows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { MAX_PIXEL_RATIO, MAX_PIXELS, pixelRatio } from '../../platform/backends/web/page/host/canvas.js';

test('the canvas holds at most two pixels a CSS pixel and the pixel budget', () => {
  const cases = [
    // CSS width, height, the screen's device pixels a CSS pixel, the canvas's
    { what: 'a mid-range phone', css: [851, 393], device: 2.75, ratio: 2 },
    { what: 'a phone at 2', css: [851, 393], device: 2, ratio: 2 },
    { what: 'a laptop', css: [1280, 720], device: 1, ratio: 1 },
    { what: 'a zoomed-out page', css: [1280, 720], device: 0.5, ratio: 0.5 },
    { what: 'a high-DPI desktop', css: [1920, 1080], device: 2, ratio: 2 * Math.sqrt(MAX_PIXELS / (1920 * 1080 * 4)) },
    { what: 'a browser that says no ratio', css: [800, 600], device: 0, ratio: 1 },
  ];
  for (const c of cases) {
    const ratio = pixelRatio(c.css[0], c.css[1], c.device);
    assert.ok(Math.abs(ratio - c.ratio) < 1e-9, `${c.what}: ${ratio}, not ${c.ratio}`);
    assert.ok(ratio <= MAX_PIXEL_RATIO, c.what);
    assert.ok(c.css[0] * c.css[1] * ratio * ratio <= MAX_PIXELS * (1 + 1e-9), c.what);
  }
});
