// The saved documents in IndexedDB (Emscripten's IDBFS under /data), and the store's cipher,
// digest, random bytes and Base64 on the C++ side's memory.
import * as cipher from './cipher.js';
import { heapBytes, text } from './heap.js';

export const DATA_DIR = '/data';
const MAX_FLUSH_TRIES = 4;

// Emscripten's file system keeps a file that a rename replaces in its look-up table: once the
// renamed file is removed, a look-up by name finds the replaced one again (a deleted save would
// come back with an old content). The store's atomic writes rename over the file they replace,
// so the replaced file is removed first; both steps run in memory in one call, before any
// flush to IndexedDB, so nothing in between is ever saved.
function keepLookupsTrue(FS) {
  const rename = FS.rename;
  FS.rename = (from, to) => {
    const target = FS.analyzePath(to);
    if (target.exists && target.object && FS.isFile(target.object.mode) && FS.analyzePath(from).exists) FS.unlink(to);
    return rename(from, to);
  };
}

export class StoreHost {
  constructor() {
    this.flushing = false;
    this.again = false;
    this.failures = 0;
    this.waiters = [];
    this.lastError = null;
  }

  // Brings the saved files back into memory before the app starts.
  mount(FS, IDBFS) {
    keepLookupsTrue(FS);
    FS.mkdir(DATA_DIR);
    FS.mount(IDBFS, {}, DATA_DIR);
    return new Promise((resolve) => {
      FS.syncfs(true, (error) => {
        if (error) console.error(`[page] the saved files could not be read: ${error}`);
        resolve();
      });
    });
  }

  // After every atomic write, removal or new folder. A request during a flush is folded into
  // one more flush after it, so the last state always reaches IndexedDB. A flush fails when a
  // file it lists is renamed away before it is read (the next atomic write): then it runs
  // again on the files as they are now.
  persist() {
    if (this.flushing) {
      this.again = true;
      return;
    }
    this.flushing = true;
    globalThis.Module.FS.syncfs(false, (error) => {
      if (error) {
        this.failures += 1;
        this.lastError = String(error);
        if (this.failures < MAX_FLUSH_TRIES) this.again = true;
        else console.error(`[page] the files could not be saved: ${error}`);
      } else {
        this.failures = 0;
        this.lastError = null;
      }
      this.flushing = false;
      if (this.again) {
        this.again = false;
        this.persist();
      } else {
        const waiters = this.waiters;
        this.waiters = [];
        for (const w of waiters) w();
      }
    });
  }

  // Settles when every requested flush has reached IndexedDB.
  flushed() {
    if (!this.flushing) return Promise.resolve();
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  sha256(ptr, length, outPtr) {
    const digest = cipher.sha256(heapBytes(ptr, length).slice());
    heapBytes(outPtr, digest.length).set(digest);
  }

  aesCbcEncrypt(keyPtr, keyLength, ivPtr, plainPtr, plainLength, outPtr) {
    const sealed = cipher.aesCbc(true, heapBytes(keyPtr, keyLength).slice(), heapBytes(ivPtr, 16).slice(),
      heapBytes(plainPtr, plainLength).slice());
    if (!sealed) return -1;
    heapBytes(outPtr, sealed.length).set(sealed);
    return sealed.length;
  }

  aesCbcDecrypt(keyPtr, keyLength, ivPtr, dataPtr, dataLength, outPtr) {
    const plain = cipher.aesCbc(false, heapBytes(keyPtr, keyLength).slice(), heapBytes(ivPtr, 16).slice(),
      heapBytes(dataPtr, dataLength).slice());
    if (!plain) return -1;
    heapBytes(outPtr, plain.length).set(plain);
    return plain.length;
  }

  randomBytes(ptr, length) {
    const out = heapBytes(ptr, length);
    for (let at = 0; at < length; at += 65536) crypto.getRandomValues(out.subarray(at, Math.min(length, at + 65536)));
  }

  base64Encode(ptr, length) {
    return cipher.base64Encode(heapBytes(ptr, length));
  }

  base64Decode(value, outPtr) {
    const bytes = cipher.base64Decode(text(value));
    if (!bytes) return -1;
    heapBytes(outPtr, bytes.length).set(bytes);
    return bytes.length;
  }
}
