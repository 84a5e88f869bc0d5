// Pictures by the C++ side's ids: decoded by the browser from their address or from bytes,
// or made from pixels (the glow snapshots). A tinted picture is drawn from a tinted copy,
// made once per colour and kept with the picture.
import { heapBytes, tell, text } from './heap.js';

const SCALED_BELOW = 0.75; // of a picture's own size, on both axes
const SCALED_AFTER_FRAMES = 3;
// A picture with words, in a language other than English (app/menu/LocalisedPicture).
const WORDED_PICTURE = /^(assets\/Images\/.+)_zh-Han[st](@[\d.]+x)?(\.\w+)$/;

function makeCanvas(width, height) {
  const c = document.createElement('canvas');
  c.width = Math.max(1, width);
  c.height = Math.max(1, height);
  return c;
}

export class ImageHost {
  /** @param {Iterable<string>} webp the addresses of PNGs that the site serves as WebP */
  constructor(webp = []) {
    this.webp = new Set(webp);
    this.images = new Map(); // id -> { source, width, height, tints: Map }
    this.loading = new Map(); // id -> generation, so that a released id reports nothing
    this.generation = 0;
    // A copy at a shown size waits for frames drawn at that size, or has just been made: the
    // screen asks for a whole frame.
    this.copyDue = false;
    this.frame = 0; // frames drawn, counted by the screen
    this.fellBack = new Set(); // worded pictures shown in English instead, said once each
    this.inParts = false; // the frame being drawn keeps the canvas and draws parts of it
  }

  // Whether a copy waits for more frames at its size (and forgets it): the screen then asks
  // for those frames although nothing in them changes.
  takeCopyDue() {
    const due = this.copyDue;
    this.copyDue = false;
    return due;
  }

  get(id) {
    return this.images.get(id);
  }

  ready(id, source, width, height) {
    this.images.set(id, { source, width, height, tints: null, scaledCopy: null, asked: null });
  }

  // A copy of the picture at a shown size in pixels, when that is well below its own size and
  // it has been asked for at that size for a few frames running (not while a tween changes
  // it); null otherwise. One copy a picture, made with the best resampling.
  scaled(image, width, height) {
    if (width <= 0 || height <= 0 || width > SCALED_BELOW * image.width || height > SCALED_BELOW * image.height)
      return null;
    const copy = image.scaledCopy;
    if (copy && copy.width === width && copy.height === height) return copy;
    const asked = image.asked;
    if (!asked || asked.width !== width || asked.height !== height) {
      // A picture shown at two sizes in one frame gets no copy: no frames are asked for it.
      if (asked?.frame !== this.frame) this.copyDue = true;
      image.asked = { width, height, frames: 1, frame: this.frame };
      return null;
    }
    asked.frame = this.frame;
    if (++asked.frames < SCALED_AFTER_FRAMES) {
      this.copyDue = true;
      return null;
    }
    const c = makeCanvas(width, height);
    const x = c.getContext('2d');
    x.imageSmoothingEnabled = true;
    x.imageSmoothingQuality = 'high';
    x.drawImage(image.source, 0, 0, width, height);
    image.scaledCopy = c;
    // From now on the picture is drawn from the copy: a frame drawn in parts leaves the rest of
    // it drawn from the original, so a whole frame follows.
    if (this.inParts) this.copyDue = true;
    return c;
  }

  finish(id, generation, source) {
    if (this.loading.get(id) !== generation) return;
    this.loading.delete(id);
    if (source) {
      const width = source.naturalWidth ?? source.width;
      const height = source.naturalHeight ?? source.height;
      this.ready(id, source, width, height);
      tell('_cpr_image_loaded', id, 1, width, height);
    } else {
      tell('_cpr_image_loaded', id, 0, 0, 0);
    }
  }

  loadImage(id, url) {
    const generation = ++this.generation;
    this.loading.set(id, generation);
    const address = text(url);
    const decoded = (from) => {
      const img = new Image();
      img.decoding = 'async';
      // The same pixels in a smaller file, where the site has one.
      img.src = this.webp.has(from) ? from.replace(/\.png$/, '.webp') : from;
      return img.decode().then(() => img);
    };
    decoded(address)
      .catch(() => {
        // A worded picture of a language the offline copy has not kept yet (a start without a
        // network in another language than the install's): the English one says the same.
        const english = address.replace(WORDED_PICTURE, '$1$2$3');
        if (english === address) return null;
        if (!this.fellBack.has(address)) {
          this.fellBack.add(address);
          console.warn(`[page] ${address} could not be loaded (offline?): its English picture instead`);
        }
        return decoded(english);
      })
      .then(
        (img) => this.finish(id, generation, img),
        () => this.finish(id, generation, null),
      );
  }

  loadImageBytes(id, ptr, length, mime) {
    const generation = ++this.generation;
    this.loading.set(id, generation);
    const blob = new Blob([heapBytes(ptr, length).slice()], { type: text(mime) || 'image/png' });
    const url = URL.createObjectURL(blob);
    const img = new Image();
    img.src = url;
    const done = (ok) => {
      URL.revokeObjectURL(url);
      this.finish(id, generation, ok ? img : null);
    };
    img.decode().then(
      () => done(true),
      () => done(false),
    );
  }

  imageFromPixels(id, ptr, width, height) {
    const c = makeCanvas(width, height);
    if (width > 0 && height > 0) {
      const pixels = new ImageData(new Uint8ClampedArray(heapBytes(ptr, width * height * 4)), width, height);
      c.getContext('2d').putImageData(pixels, 0, 0);
    }
    this.loading.delete(id);
    this.ready(id, c, width, height);
  }

  releaseImage(id) {
    this.loading.delete(id);
    this.images.delete(id);
  }

  // The picture multiplied by a colour, transparency kept.
  tinted(image, r, g, b) {
    const key = (Math.round(r * 255) << 16) | (Math.round(g * 255) << 8) | Math.round(b * 255);
    image.tints ??= new Map();
    let copy = image.tints.get(key);
    if (!copy) {
      copy = makeCanvas(image.width, image.height);
      const x = copy.getContext('2d');
      x.drawImage(image.source, 0, 0);
      x.globalCompositeOperation = 'multiply';
      x.fillStyle = `rgb(${(key >> 16) & 255},${(key >> 8) & 255},${key & 255})`;
      x.fillRect(0, 0, copy.width, copy.height);
      x.globalCompositeOperation = 'destination-in';
      x.drawImage(image.source, 0, 0);
      if (image.tints.size > 8) image.tints.clear();
      image.tints.set(key, copy);
    }
    return copy;
  }

  // RGBA bytes (straight alpha) as a PNG, in Base64.
  encodePng(ptr, width, height) {
    const c = makeCanvas(width, height);
    const pixels = new ImageData(new Uint8ClampedArray(heapBytes(ptr, width * height * 4)), width, height);
    c.getContext('2d').putImageData(pixels, 0, 0);
    const url = c.toDataURL('image/png');
    return url.slice(url.indexOf(',') + 1);
  }
}
