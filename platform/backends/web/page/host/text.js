// Texts in the browser's fonts. The app names a family ("DejaVu Sans"); the page asks for
// that family first and then for Chinese fonts, the ones this project's machines carry
// (WenQuanYi Micro Hei) and the phones' own, so that every glyph of the three languages
// finds a font. Which Chinese fonts come first follows the language the app chose for its
// texts (the C++ tells it through `appLanguage` before it measures anything). Measuring and
// the glow rasters use a canvas of their own, never the screen's.
import { heapBytes, text } from './heap.js';

// By the app's full language name; any other language gets the Traditional fonts, Hong Kong
// being the first home of the app.
const CHINESE = {
  'zh-Hant': [
    'WenQuanYi Micro Hei',
    'PingFang TC',
    'PingFang HK',
    'Noto Sans CJK TC',
    'Noto Sans TC',
    'Source Han Sans TC',
    'Microsoft JhengHei',
    'Heiti TC',
  ],
  'zh-Hans': [
    'WenQuanYi Micro Hei',
    'PingFang SC',
    'Noto Sans CJK SC',
    'Noto Sans SC',
    'Source Han Sans SC',
    'Microsoft YaHei',
    'Heiti SC',
  ],
};

const chineseFonts = (language) => CHINESE[language] ?? CHINESE['zh-Hant'];

const quote = (name) => `"${name.replace(/["\\]/g, '')}"`;

export class TextHost {
  constructor(language = null) {
    this.language = null;
    this.chinese = chineseFonts(null);
    this.fonts = new Map(); // family -> [regular Map(size->font), bold Map]
    // Texts asked for before the app named its language (none, if the start-up is in order).
    this.early = 0;
    const canvas =
      typeof OffscreenCanvas === 'function' ? new OffscreenCanvas(64, 64) : document.createElement('canvas');
    this.raster = canvas;
    this.ctx = canvas.getContext('2d', { willReadFrequently: true });
    this.metrics = new Map(); // font -> [ascent, descent, lineHeight]
    this.words = null; // the segmenter, made at its first use
    if (language !== null) this.setLanguage(language);
  }

  // The app's language (its full name, "zh-Hant"): the fonts made so far are forgotten.
  setLanguage(language) {
    this.language = String(language);
    this.chinese = chineseFonts(this.language);
    this.fonts.clear();
    this.metrics.clear();
  }

  stack(family) {
    const names = [family || 'DejaVu Sans', ...this.chinese];
    return `${names.map(quote).join(', ')}, sans-serif`;
  }

  // The CSS font for a family, weight and size, made once.
  font(family, bold, size) {
    if (this.language === null) this.early += 1;
    family = text(family);
    let forms = this.fonts.get(family);
    if (!forms) {
      forms = [new Map(), new Map(), this.stack(family)];
      this.fonts.set(family, forms);
    }
    const bySize = forms[bold ? 1 : 0];
    let font = bySize.get(size);
    if (font === undefined) {
      font = `${bold ? 'bold ' : ''}${size}px ${forms[2]}`;
      bySize.set(size, font);
    }
    return font;
  }

  // The words of a paragraph, in order (HOST.md, "Texts"): the Chinese dictionary also keeps
  // Latin words and numbers whole, so one segmenter serves the three languages.
  wordSegments(value) {
    if (typeof Intl?.Segmenter !== 'function') return null;
    this.words ??= new Intl.Segmenter('zh', { granularity: 'word' });
    return Array.from(this.words.segment(text(value)), (s) => s.segment);
  }

  measureText(value, family, bold, size) {
    this.ctx.font = this.font(family, bold, size);
    return this.ctx.measureText(text(value)).width;
  }

  // [ascent, descent, lineHeight] of the family's own font at that size.
  fontMetrics(family, bold, size) {
    const font = this.font(family, bold, size);
    let m = this.metrics.get(font);
    if (!m) {
      this.ctx.font = font;
      const box = this.ctx.measureText('Hg');
      const ascent = box.fontBoundingBoxAscent ?? size * 0.928;
      const descent = box.fontBoundingBoxDescent ?? size * 0.236;
      m = [ascent, descent, ascent + descent];
      this.metrics.set(font, m);
    }
    return m;
  }

  // Draws one line with its line box's top-left at (x, y) on a context already set up.
  fillText(ctx, value, family, bold, size, x, y, fill) {
    const font = this.font(family, bold, size);
    ctx.font = font;
    ctx.fillStyle = fill;
    ctx.textBaseline = 'alphabetic';
    ctx.fillText(text(value), x, y + this.fontMetrics(family, bold, size)[0]);
  }

  // White text on transparent; its alpha, a byte a pixel, row by row, into the heap.
  rasterText(value, family, bold, size, bufferPtr, width, height) {
    width = Math.max(1, Math.ceil(width));
    height = Math.max(1, Math.ceil(height));
    if (this.raster.width < width || this.raster.height < height) {
      this.raster.width = Math.max(width, this.raster.width);
      this.raster.height = Math.max(height, this.raster.height);
      this.ctx = this.raster.getContext('2d', { willReadFrequently: true });
    }
    const ctx = this.ctx;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, width, height);
    this.fillText(ctx, value, family, bold, size, 0, 0, '#fff');
    const rgba = ctx.getImageData(0, 0, width, height).data;
    const out = heapBytes(bufferPtr, width * height);
    for (let i = 0, j = 3; i < out.length; ++i, j += 4) out[i] = rgba[j];
  }
}
