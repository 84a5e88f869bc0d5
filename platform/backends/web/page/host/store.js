// The saved documents in IndexedDB (Emscripten's IDBFS under /data), and the store's cipher,
// digest, random bytes and Base64 on the C++ side's memory.
import * as cipher from './cipher.js';
import { handIn, heapBytes, tell, text } from './heap.js';

export const DATA_DIR = '/data';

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

// The saves of every tab of the trainer meet in one IndexedDB database. A tab's flush writes
// only what it changed and removes only what it removed; what other tabs stored since it last
// looked is first taken into its own files, so that a record another tab stored (a crash's log)
// is neither deleted nor overwritten with an older copy. One tab meets the database at a time (a
// Web Lock), and each tells the others what it wrote (a BroadcastChannel), so that they take it
// at once, before their own next change of the same file.
//
// A meeting spans many turns of the event loop, and the app goes on writing files meanwhile:
// what this tab knows as met (`synced`) is therefore only ever what the meeting itself wrote or
// read, entry by entry, never a look at the files afterwards, which would count a change made
// during the meeting as met and keep it from every later flush. For the same reason a file is
// taken or removed here only if it is still as it was when the meeting began.
const LOCK_NAME = 'cpr-trainer-saves';
const CHANNEL_NAME = 'cpr-trainer-saves';
const RETRY_MS = [200, 1000, 3000];

const time = (entry) => entry?.timestamp?.getTime?.() ?? null;

export class StoreHost {
  constructor() {
    this.flushing = false;
    this.again = false;
    this.failures = 0;
    this.waiters = [];
    this.lastError = null;
    this.FS = null;
    this.IDBFS = null;
    this.mountNode = null;
    // What the files were when this tab last met the database: path -> { local, remote } times.
    this.synced = new Map();
    this.removed = new Set(); // paths this tab removed since its last flush
    this.channel = null;
    this.turn = Promise.resolve(); // this tab's meetings, one after another
  }

  // Brings the saved files back into memory before the app starts.
  mount(FS, IDBFS) {
    keepLookupsTrue(FS);
    this.FS = FS;
    this.IDBFS = IDBFS;
    FS.mkdir(DATA_DIR);
    FS.mount(IDBFS, {}, DATA_DIR);
    this.mountNode = FS.lookupPath(DATA_DIR).node.mount;
    this.watchRemovals();
    // Listening first: another tab's word that comes while this one reads is not missed.
    this.listen();
    return this.run(() => this.sync({ push: false })).catch((error) => {
      console.error(`[page] the saved files could not be read: ${error}`);
    });
  }

  // Removals under /data, so that a flush removes from the database only what this tab removed.
  watchRemovals() {
    const FS = this.FS;
    const note = (path) => {
      const full = FS.analyzePath(path).path ?? path;
      if (full.startsWith(`${DATA_DIR}/`)) this.removed.add(full);
    };
    for (const name of ['unlink', 'rmdir']) {
      const original = FS[name];
      FS[name] = (path) => {
        note(path);
        return original(path);
      };
    }
    const rename = FS.rename;
    FS.rename = (from, to) => {
      note(from);
      const result = rename(from, to);
      this.removed.delete(FS.analyzePath(to).path ?? to);
      return result;
    };
  }

  listen() {
    if (typeof BroadcastChannel !== 'function') return;
    this.channel = new BroadcastChannel(CHANNEL_NAME);
    this.channel.onmessage = () =>
      this.run(() => this.sync({ push: false })).catch((e) =>
        console.error(`[page] another tab's saves could not be read: ${e}`),
      );
  }

  // `work` alone among the trainer's tabs where the browser can say so, and always alone in
  // this tab.
  run(work) {
    const alone = () => (navigator.locks?.request ? navigator.locks.request(LOCK_NAME, work) : work());
    const done = this.turn.then(alone, alone);
    this.turn = done.catch(() => {});
    return done;
  }

  async sets() {
    const local = await new Promise((resolve, reject) =>
      this.IDBFS.getLocalSet(this.mountNode, (e, set) => (e ? reject(e) : resolve(set))),
    );
    const remote = await new Promise((resolve, reject) =>
      this.IDBFS.getRemoteSet(this.mountNode, (e, set) => (e ? reject(e) : resolve(set))),
    );
    return { local: local.entries, remote: remote.entries, db: remote.db };
  }

  // The time of the file at `path` in memory now, or null when there is none.
  localTime(path) {
    try {
      return this.FS.stat(path).mtime.getTime();
    } catch {
      return null;
    }
  }

  isFolder(path) {
    try {
      return this.FS.isDir(this.FS.stat(path).mode);
    } catch {
      return false;
    }
  }

  // One meeting with the database: take what others stored (unless this tab changed or removed
  // it since), then, with `push`, write what this tab changed and remove what it removed. The
  // names of the files written, or null when nothing was.
  async sync({ push }) {
    const { local, remote, db } = await this.sets();
    // Removals noted from here on belong to the next flush.
    const removed = new Set(this.removed);
    const changedHere = (path) => time(local[path]) !== (this.synced.get(path)?.local ?? null);
    const changedThere = (path) => time(remote[path]) !== (this.synced.get(path)?.remote ?? null);
    // A file this tab removed that another tab has changed since this tab last saw it: the
    // removal was made without that change, so the other tab's copy stays and comes back here.
    const keptThere = (path) => removed.has(path) && !local[path] && remote[path] && changedThere(path);
    const take = Object.keys(remote)
      .filter((p) => (!removed.has(p) || keptThere(p)) && changedThere(p) && (!local[p] || !changedHere(p)))
      .sort();
    const give = push
      ? Object.keys(local)
          .filter((p) => changedHere(p) || !remote[p])
          .sort()
      : [];
    const drop = push
      ? [...removed]
          .filter((p) => remote[p] && !local[p] && !keptThere(p))
          .sort()
          .reverse()
      : [];
    // What another tab removed and this tab did not change since: it goes here too.
    const gone = Object.keys(local)
      .filter((p) => !remote[p] && this.synced.get(p)?.remote != null && !changedHere(p))
      .sort()
      .reverse();
    const done = () => {
      if (push) for (const p of removed) this.removed.delete(p);
    };
    if (!take.length && !give.length && !drop.length && !gone.length) {
      done();
      return null;
    }
    // Files both tabs changed since they last met: this tab's copy is the newer change.
    const both = give.filter((p) => remote[p] && changedThere(p) && !this.isFolder(p));
    // What this meeting met, entry by entry.
    const met = new Map();
    const unmet = new Set();
    // Still as it was when the meeting began: a change since then is the app's newer word. A
    // folder holds no data of its own (its time moves with what it holds): it only has to be
    // there, or to be empty before it goes.
    const unchanged = (path) => this.isFolder(path) || this.localTime(path) === time(local[path]);
    const empty = (path) => !this.isFolder(path) || this.FS.readdir(path).length <= 2;
    await new Promise((resolve, reject) => {
      let failed = false;
      const fail = (error) => {
        if (failed) return;
        failed = true;
        reject(error ?? new Error('the transaction was aborted'));
      };
      let tx;
      try {
        tx = db.transaction([this.IDBFS.DB_STORE_NAME], 'readwrite');
      } catch (e) {
        fail(e);
        return;
      }
      const store = tx.objectStore(this.IDBFS.DB_STORE_NAME);
      tx.oncomplete = () => (failed ? undefined : resolve());
      tx.onerror = (e) => {
        e.preventDefault();
        fail(tx.error ?? e.target?.error);
      };
      tx.onabort = () => fail(tx.error);
      const step = (e) => {
        if (e) {
          fail(e);
          try {
            tx.abort();
          } catch {}
        }
      };
      for (const path of take) {
        this.IDBFS.loadRemoteEntry(store, path, (e, entry) => {
          if (e || !entry) return step(e);
          if (!unchanged(path)) {
            unmet.add(path);
            return;
          }
          this.IDBFS.storeLocalEntry(path, entry, (stored) => {
            if (stored) return step(stored);
            met.set(path, { local: this.localTime(path), remote: time(entry) });
            // Taking a file removes nothing of this tab's own.
            this.removed.delete(path);
            removed.delete(path);
          });
        });
      }
      for (const path of gone) {
        if (!unchanged(path) || !empty(path)) continue;
        this.IDBFS.removeLocalEntry(path, (e) => {
          if (e) return step(e);
          met.set(path, null);
          this.removed.delete(path);
        });
      }
      for (const path of give) {
        // Removed since the meeting began: the next flush removes it.
        if (this.localTime(path) === null) continue;
        this.IDBFS.loadLocalEntry(path, (e, entry) => {
          if (e) return step(e);
          this.IDBFS.storeRemoteEntry(store, path, entry, (stored) => {
            if (stored) return step(stored);
            met.set(path, { local: time(entry), remote: time(entry) });
          });
        });
      }
      for (const path of drop) {
        this.IDBFS.removeRemoteEntry(store, path, (e) => {
          if (e) return step(e);
          met.set(path, null);
        });
      }
    });
    done();
    for (const [path, times] of met) {
      if (!times) this.synced.delete(path);
      else if (this.isFolder(path)) this.synced.set(path, { ...times, local: this.localTime(path) });
      else this.synced.set(path, times);
    }
    for (const path of both) {
      if (met.has(path))
        console.warn(`[page] WARNING: ${path} was changed in this tab and in another: this tab's copy is kept`);
    }
    const took = take.filter((p) => met.has(p));
    if (took.length) console.debug(`[page] took ${took.length} saved file(s) from another tab: ${took.join(' ')}`);
    if (unmet.size) console.debug(`[page] kept this tab's newer copy of: ${[...unmet].join(' ')}`);
    const wrote = [...give, ...drop].filter((p) => met.has(p));
    return wrote.length ? wrote : null;
  }

  // After every atomic write, removal or new folder. A request during a flush is folded into
  // one more flush after it, so the last state always reaches IndexedDB. A flush that fails (a
  // file renamed away while it is read, an aborted transaction: a full quota) is tried again
  // after a pause; after the last try the page says so, and the next change tries afresh.
  persist() {
    if (this.flushing) {
      this.again = true;
      return;
    }
    this.flushing = true;
    this.run(() => this.sync({ push: true })).then(
      (written) => {
        this.failures = 0;
        this.lastError = null;
        if (written) this.channel?.postMessage({ written: written.length });
        this.settle(false);
      },
      (error) => {
        this.failures += 1;
        this.lastError = String(error?.message ?? error);
        if (this.failures <= RETRY_MS.length) {
          setTimeout(() => this.settle(true), RETRY_MS[this.failures - 1]);
          return;
        }
        console.error(
          `[page] WARNING: the saved files could not be written to the browser's storage after ${this.failures} tries: ${this.lastError}`,
        );
        const reason = new TextEncoder().encode(`${this.failures} tries: ${this.lastError}`);
        tell('_cpr_saves_failed', handIn(reason), reason.length);
        this.failures = 0;
        this.settle(false);
      },
    );
  }

  settle(retry) {
    this.flushing = false;
    if (retry || this.again) {
      this.again = false;
      this.persist();
      return;
    }
    const waiters = this.waiters;
    this.waiters = [];
    for (const w of waiters) w();
  }

  // Settles when every requested flush has reached IndexedDB (or has been given up).
  flushed() {
    if (!this.flushing) return Promise.resolve();
    return new Promise((resolve) => this.waiters.push(resolve));
  }

  sha256(ptr, length, outPtr) {
    const digest = cipher.sha256(heapBytes(ptr, length).slice());
    heapBytes(outPtr, digest.length).set(digest);
  }

  // A file the user asked for (the history's CSV), offered as a download; false when the page
  // cannot offer one.
  download(name, ptr, length) {
    try {
      const fileName = text(name);
      const type = fileName.endsWith('.csv') ? 'text/csv;charset=utf-8' : 'application/octet-stream';
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([heapBytes(ptr, length).slice()], { type }));
      link.download = fileName;
      link.hidden = true;
      document.body.append(link);
      link.click();
      link.remove();
      // The browser has taken the file once the click is handled; the address goes later.
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
      return true;
    } catch {
      return false;
    }
  }

  aesCbcEncrypt(keyPtr, keyLength, ivPtr, plainPtr, plainLength, outPtr) {
    const sealed = cipher.aesCbc(
      true,
      heapBytes(keyPtr, keyLength).slice(),
      heapBytes(ivPtr, 16).slice(),
      heapBytes(plainPtr, plainLength).slice(),
    );
    if (!sealed) return -1;
    heapBytes(outPtr, sealed.length).set(sealed);
    return sealed.length;
  }

  aesCbcDecrypt(keyPtr, keyLength, ivPtr, dataPtr, dataLength, outPtr) {
    const plain = cipher.aesCbc(
      false,
      heapBytes(keyPtr, keyLength).slice(),
      heapBytes(ivPtr, 16).slice(),
      heapBytes(dataPtr, dataLength).slice(),
    );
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
