// HTTP through fetch with the desktop's bounds: a time limit, a largest answer, redirects
// followed only within the address's own scheme, host and port (and only when asked), progress
// as the body arrives, and cancellation. The answer's body is handed to the C++ side in
// memory it frees.
import { handIn, handInText, heapBytes, tell, text } from './heap.js';

function sameOrigin(a, b) {
  try {
    return new URL(a, location.href).origin === new URL(b, location.href).origin;
  } catch {
    return false;
  }
}

// An address as it may be shown: any user:password@ as ***@.
export function masked(address) {
  return String(address).replace(/^([a-z][a-z0-9+.-]*:\/\/)[^/?#@]*@/i, '$1***@');
}

export class HttpHost {
  constructor() {
    this.requests = new Map(); // id -> AbortController
  }

  httpStart(id, method, url, headersJson, bodyPtr, bodyLength, timeoutMs, progress, maxBytes = 0, follow = true) {
    const controller = new AbortController();
    this.requests.set(id, controller);
    let timedOut = false;
    const timer =
      timeoutMs > 0
        ? setTimeout(() => {
            timedOut = true;
            controller.abort();
          }, timeoutMs)
        : 0;
    let headers = [];
    try {
      headers = JSON.parse(text(headersJson) || '[]');
    } catch {}
    const verb = (text(method) || 'GET').toUpperCase();
    const following = !!follow && (verb === 'GET' || verb === 'HEAD');
    /** @type {RequestInit & { headers: Headers }} */
    const init = {
      method: verb,
      headers: new Headers(),
      signal: controller.signal,
      redirect: following ? 'follow' : 'manual',
      credentials: 'omit',
    };
    const address = text(url);
    for (const [name, value] of headers) {
      try {
        init.headers.append(name, value);
      } catch {}
    }
    if (bodyLength > 0 && init.method !== 'GET' && init.method !== 'HEAD')
      init.body = heapBytes(bodyPtr, bodyLength).slice();
    const live = () => this.requests.get(id) === controller;
    const done = (status, body, error) => {
      clearTimeout(timer);
      if (!live()) return;
      this.requests.delete(id);
      const bodyAt = handIn(body);
      tell('_cpr_http_done', id, status, bodyAt, body ? body.length : 0, error ? handInText(error) : 0);
    };
    let request;
    try {
      request = fetch(address, init);
    } catch (e) {
      queueMicrotask(() => done(0, null, e.message || 'bad request'));
      return;
    }
    let refused = null;
    request
      .then(async (response) => {
        if (response.type === 'opaqueredirect') {
          refused = `redirect not followed for ${verb}`;
          throw new Error(refused);
        }
        if (response.redirected && !sameOrigin(response.url, address)) {
          refused = `redirect to another scheme, host or port refused: ${masked(response.url)}`;
          throw new Error(refused);
        }
        const total = Number(response.headers.get('Content-Length')) || 0;
        if (maxBytes > 0 && total > maxBytes) {
          refused = `answer larger than ${maxBytes} bytes`;
          throw new Error(refused);
        }
        const chunks = [];
        let received = 0;
        if (response.body) {
          const reader = response.body.getReader();
          for (;;) {
            const { done: ended, value } = await reader.read();
            if (ended) break;
            received += value.length;
            if (maxBytes > 0 && received > maxBytes) {
              refused = `answer larger than ${maxBytes} bytes`;
              reader.cancel().catch(() => {});
              throw new Error(refused);
            }
            chunks.push(value);
            if (progress && live()) tell('_cpr_http_progress', id, received, total);
          }
        }
        const body = new Uint8Array(received);
        let at = 0;
        for (const c of chunks) {
          body.set(c, at);
          at += c.length;
        }
        done(response.status, body, null);
      })
      .catch((e) => {
        controller.abort();
        done(0, null, refused ?? (timedOut ? `timed out after ${timeoutMs} ms` : (e && e.message) || 'no answer'));
      });
  }

  httpCancel(id) {
    const controller = this.requests.get(id);
    if (!controller) return;
    this.requests.delete(id);
    controller.abort();
  }
}
