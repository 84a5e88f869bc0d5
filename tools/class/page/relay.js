// The instructor page's connection to the class relay: a WebSocket to the page's own origin at
// /class/relay that introduces itself with the instructor key and, when the connection drops
// (the relay restarted, the tablet's network came and went), connects again by itself, waiting
// longer after each failed try (with some jitter, so that several open pages do not knock at
// once) up to RETRY_MAX_MS. A relay that refuses the key ends the trying: the same key would be
// refused again.
export const PROTOCOL_VERSION = 1;
export const RELAY_PATH = '/class/relay';
const RETRY_FIRST_MS = 500;
export const RETRY_MAX_MS = 10000;

/**
 * The relay's address for a page at `location`: wss: beside https:, ws: beside http:.
 * @param {{ protocol: string, host: string }} where
 */
export function relayAddress(where) {
  return `${where.protocol === 'https:' ? 'wss:' : 'ws:'}//${where.host}${RELAY_PATH}`;
}

/**
 * The instructor key from the address's fragment (#key=…), or null.
 * @param {string} hash
 */
export function keyFromFragment(hash) {
  const key = new URLSearchParams(hash.replace(/^#/, '')).get('key');
  return key && /^[A-Za-z0-9_-]{16,128}$/.test(key) ? key : null;
}

/**
 * The wait before the try after `failures` failed ones, jittered by up to a fifth either way.
 * @param {number} failures
 * @param {() => number} random
 */
export function retryDelay(failures, random = Math.random) {
  const base = Math.min(RETRY_MAX_MS, RETRY_FIRST_MS * 2 ** Math.max(0, failures));
  return Math.round(base * (0.8 + 0.4 * random()));
}

/**
 * @typedef {{ phase: 'connecting' } | { phase: 'open' } | { phase: 'retrying', at: number }
 *   | { phase: 'refused', reason: string }} LinkStatus
 */

export class RelayLink {
  /**
   * @param {{ address: string, key: string, onMessage: (message: Record<string, any>) => void,
   *   onStatus: (status: LinkStatus) => void, onOpen?: () => void }} options
   */
  constructor({ address, key, onMessage, onStatus, onOpen }) {
    this.address = address;
    this.key = key;
    this.onMessage = onMessage;
    this.onStatus = onStatus;
    this.onOpen = onOpen ?? (() => {});
    /** @type {WebSocket | null} */
    this.socket = null;
    this.failures = 0;
    /** @type {ReturnType<typeof setTimeout> | null} */
    this.timer = null;
    this.stopped = false;
    // The relay took the key on the open connection: what the page sends from now on is read.
    this.ready = false;
  }

  start() {
    this.stopped = false;
    this.connect();
  }

  // Connects again at once (the page's "try again", or the network back).
  retryNow() {
    if (this.socket || this.stopped) return;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.connect();
  }

  connect() {
    this.timer = null;
    this.onStatus({ phase: 'connecting' });
    let socket;
    try {
      socket = new WebSocket(this.address);
    } catch (e) {
      this.scheduleRetry();
      return;
    }
    this.socket = socket;
    this.ready = false;
    socket.addEventListener('open', () => {
      socket.send(JSON.stringify({ v: PROTOCOL_VERSION, type: 'instructor', key: this.key }));
    });
    socket.addEventListener('message', (event) => {
      if (typeof event.data !== 'string') return;
      let message;
      try {
        message = JSON.parse(event.data);
      } catch {
        console.warn('class relay: a frame that is not JSON was left aside');
        return;
      }
      if (!message || typeof message !== 'object' || message.v !== PROTOCOL_VERSION) return;
      if (!this.ready && message.type === 'class') {
        // Only a relay that took the key counts as reached: a refusal comes after the open.
        this.ready = true;
        this.failures = 0;
        this.onStatus({ phase: 'open' });
        this.onMessage(message);
        this.onOpen();
        return;
      }
      this.onMessage(message);
    });
    socket.addEventListener('close', (event) => {
      if (this.socket !== socket) return;
      this.socket = null;
      this.ready = false;
      if (event.code === 1008 && event.reason === 'wrong key') {
        this.stopped = true;
        this.onStatus({ phase: 'refused', reason: event.reason });
        return;
      }
      if (!this.stopped) this.scheduleRetry();
    });
  }

  scheduleRetry() {
    const wait = retryDelay(this.failures++);
    this.onStatus({ phase: 'retrying', at: Date.now() + wait });
    this.timer = setTimeout(() => this.connect(), wait);
  }

  /**
   * Sends a message now; false when there is no open connection to take it.
   * @param {Record<string, unknown>} message
   */
  send(message) {
    if (!this.ready || this.socket?.readyState !== WebSocket.OPEN) return false;
    this.socket.send(JSON.stringify({ v: PROTOCOL_VERSION, ...message }));
    return true;
  }
}
