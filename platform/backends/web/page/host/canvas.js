// The screen: one canvas filling the window, its pixels the window's size in device pixels
// up to what the eye tells apart (MAX_PIXEL_RATIO a CSS pixel, and at most MAX_PIXELS in all:
// beyond them a phone's browser spends its frames rasterising detail nobody sees); the C++
// side draws on it in those pixels through these calls. A frame that would draw what the
// canvas shows already is not drawn (the C++ side compares the frames): the page asks for the
// next one to be drawn when the canvas has lost its picture or a picture's smaller copy is due.
import { css } from './colour.js';
import { module as heap, tell } from './heap.js';

export const MAX_PIXEL_RATIO = 2;
export const MAX_PIXELS = 2560 * 1440;

// Canvas pixels a CSS pixel for a canvas of that CSS size on a screen of that density.
export function pixelRatio(cssWidth, cssHeight, deviceRatio) {
  const ratio = Math.min(deviceRatio || 1, MAX_PIXEL_RATIO);
  const pixels = cssWidth * cssHeight * ratio * ratio;
  return pixels > MAX_PIXELS ? ratio * Math.sqrt(MAX_PIXELS / pixels) : ratio;
}

export class Screen {
  constructor(canvas, images, texts) {
    this.canvas = canvas;
    this.images = images;
    this.texts = texts;
    this.ctx = canvas.getContext('2d', { alpha: false });
    this.size = [1, 1, 1];
    // The transform's linear part, kept beside the context's to know a picture's shown size.
    // Both kept in arrays of their own, reused frame after frame: drawing makes no garbage.
    this.m = [1, 0, 0, 1];
    this.stack = [];
    this.depth = 0;
    this.fit();
    // A 2D context can be lost (the GPU process restarting, memory pressure on a phone) and
    // comes back blank.
    canvas.addEventListener('contextrestored', () => tell('_cpr_redraw'));
  }

  // Matches the canvas's pixels to its shown size; true when they changed.
  fit() {
    const rect = this.canvas.getBoundingClientRect();
    const cssWidth = Math.max(1, rect.width || window.innerWidth);
    const cssHeight = Math.max(1, rect.height || window.innerHeight);
    const ratio = pixelRatio(cssWidth, cssHeight, window.devicePixelRatio || 1);
    const width = Math.max(1, Math.round(cssWidth * ratio));
    const height = Math.max(1, Math.round(cssHeight * ratio));
    const changed =
      this.canvas.width !== width ||
      this.canvas.height !== height ||
      this.size[0] !== cssWidth ||
      this.size[1] !== cssHeight ||
      this.size[2] !== ratio;
    if (this.canvas.width !== width) this.canvas.width = width;
    if (this.canvas.height !== height) this.canvas.height = height;
    this.size = [cssWidth, cssHeight, ratio];
    return changed;
  }

  canvasSize() {
    return this.size;
  }

  // The whole canvas cleared, or `kept` as the last frame left it, to be drawn again in parts.
  beginFrame(kept = false) {
    this.images.frame += 1;
    this.images.inParts = kept;
    const ctx = this.ctx;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    this.keep(1, 0, 0, 1);
    this.depth = 0;
    ctx.globalAlpha = 1;
    ctx.globalCompositeOperation = 'source-over';
    if (kept) return;
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, this.canvas.width, this.canvas.height);
  }

  // A part of a kept frame, in device pixels: cleared, and the drawing until endPart clipped
  // to it.
  beginPart(x0, y0, x1, y1) {
    this.save();
    this.setTransform(1, 0, 0, 1, 0, 0);
    this.setAlpha(1);
    this.clipRect(x0, y0, x1 - x0, y1 - y0);
    this.ctx.fillStyle = '#000';
    this.ctx.fillRect(x0, y0, x1 - x0, y1 - y0);
  }

  endPart() {
    this.restore();
  }

  endFrame() {
    if (this.images.takeCopyDue()) tell('_cpr_redraw');
  }

  keep(a, b, c, d) {
    const m = this.m;
    m[0] = a;
    m[1] = b;
    m[2] = c;
    m[3] = d;
  }

  save() {
    this.ctx.save();
    const saved = (this.stack[this.depth] ??= [1, 0, 0, 1]);
    this.depth += 1;
    for (let i = 0; i < 4; ++i) saved[i] = this.m[i];
  }

  restore() {
    this.ctx.restore();
    if (this.depth === 0) return;
    this.depth -= 1;
    const saved = this.stack[this.depth];
    this.keep(saved[0], saved[1], saved[2], saved[3]);
  }

  setTransform(a, b, c, d, e, f) {
    this.ctx.setTransform(a, b, c, d, e, f);
    this.keep(a, b, c, d);
  }

  setAlpha(a) {
    this.ctx.globalAlpha = a;
  }

  clipRect(x, y, w, h) {
    const ctx = this.ctx;
    ctx.beginPath();
    ctx.rect(x, y, w, h);
    ctx.clip();
  }

  fillRect(x, y, w, h, r, g, b, a) {
    this.ctx.fillStyle = css(r, g, b, a);
    this.ctx.fillRect(x, y, w, h);
  }

  strokeRect(x, y, w, h, lineWidth, r, g, b, a) {
    const ctx = this.ctx;
    ctx.lineWidth = lineWidth;
    ctx.lineJoin = 'miter';
    ctx.strokeStyle = css(r, g, b, a);
    ctx.strokeRect(x, y, w, h);
  }

  roundRectPath(x, y, w, h, radius) {
    const ctx = this.ctx;
    const rr = Math.max(0, Math.min(radius, Math.abs(w) / 2, Math.abs(h) / 2));
    ctx.beginPath();
    if (ctx.roundRect) {
      ctx.roundRect(x, y, w, h, rr);
    } else {
      ctx.moveTo(x + rr, y);
      ctx.arcTo(x + w, y, x + w, y + h, rr);
      ctx.arcTo(x + w, y + h, x, y + h, rr);
      ctx.arcTo(x, y + h, x, y, rr);
      ctx.arcTo(x, y, x + w, y, rr);
      ctx.closePath();
    }
  }

  fillRoundRect(x, y, w, h, radius, r, g, b, a) {
    this.roundRectPath(x, y, w, h, radius);
    this.ctx.fillStyle = css(r, g, b, a);
    this.ctx.fill();
  }

  strokeRoundRect(x, y, w, h, radius, lineWidth, r, g, b, a) {
    this.roundRectPath(x, y, w, h, radius);
    this.ctx.lineWidth = lineWidth;
    this.ctx.strokeStyle = css(r, g, b, a);
    this.ctx.stroke();
  }

  fillCircle(cx, cy, radius, r, g, b, a) {
    const ctx = this.ctx;
    ctx.beginPath();
    ctx.arc(cx, cy, Math.max(0, radius), 0, 2 * Math.PI);
    ctx.fillStyle = css(r, g, b, a);
    ctx.fill();
  }

  strokeCircle(cx, cy, radius, lineWidth, r, g, b, a) {
    const ctx = this.ctx;
    ctx.beginPath();
    ctx.arc(cx, cy, Math.max(0, radius), 0, 2 * Math.PI);
    ctx.lineWidth = lineWidth;
    ctx.strokeStyle = css(r, g, b, a);
    ctx.stroke();
  }

  polyline(pointsPtr, count, lineWidth, r, g, b, a) {
    if (count < 2) return;
    const p = heap().HEAPF64;
    const first = pointsPtr >>> 3;
    const ctx = this.ctx;
    ctx.beginPath();
    ctx.moveTo(p[first], p[first + 1]);
    for (let i = first + 2, end = first + count * 2; i < end; i += 2) ctx.lineTo(p[i], p[i + 1]);
    ctx.lineWidth = lineWidth;
    ctx.lineJoin = 'round';
    ctx.lineCap = 'round';
    ctx.strokeStyle = css(r, g, b, a);
    ctx.stroke();
  }

  drawImage(id, sx, sy, sw, sh, dx, dy, dw, dh, r, g, b) {
    const image = this.images.get(id);
    if (!image || sw <= 0 || sh <= 0) return;
    const plain = r >= 1 && g >= 1 && b >= 1;
    const ctx = this.ctx;
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'medium';
    // A whole picture shown well below its size, unturned, is drawn from a copy made once at
    // the size it is shown: resampling it anew every frame is most of a frame's cost.
    const m = this.m;
    const a = m[0];
    const b2 = m[1];
    const c = m[2];
    const d = m[3];
    if (plain && b2 === 0 && c === 0 && sx === 0 && sy === 0 && sw === image.width && sh === image.height) {
      const scaled = this.images.scaled(image, Math.round(Math.abs(dw * a)), Math.round(Math.abs(dh * d)));
      if (scaled) {
        ctx.drawImage(scaled, dx, dy, dw, dh);
        return;
      }
    }
    ctx.drawImage(plain ? image.source : this.images.tinted(image, r, g, b), sx, sy, sw, sh, dx, dy, dw, dh);
  }

  fillText(value, family, bold, size, x, y, r, g, b, a) {
    this.texts.fillText(this.ctx, value, family, bold, size, x, y, css(r, g, b, a));
  }
}
