// HTTP through fetch: redirects followed, a time limit, progress as the body arrives, and
// cancellation. The answer's body is handed to the C++ side in memory it frees.
import { handIn, handInText, heapBytes, tell, text } from './heap.js';

export class HttpHost {
  constructor() {
    this.requests = new Map(); // id -> AbortController
  }

  httpStart(id, method, url, headersJson, bodyPtr, bodyLength, timeoutMs, progress) {
    const controller = new AbortController();
    this.requests.set(id, controller);
    let timedOut = false;
    const timer = timeoutMs > 0 ? setTimeout(() => {
      timedOut = true;
      controller.abort();
    }, timeoutMs) : 0;
    let headers = [];
    try {
      headers = JSON.parse(text(headersJson) || '[]');
    } catch {}
    const init = { method: text(method) || 'GET', headers: new Headers(), signal: controller.signal, redirect: 'follow', credentials: 'omit' };
    for (const [name, value] of headers) {
      try {
        init.headers.append(name, value);
      } catch {}
    }
    if (bodyLength > 0 && init.method !== 'GET' && init.method !== 'HEAD') init.body = heapBytes(bodyPtr, bodyLength).slice();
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
      request = fetch(text(url), init);
    } catch (e) {
      queueMicrotask(() => done(0, null, e.message || 'bad request'));
      return;
    }
    request.then(async (response) => {
      const total = Number(response.headers.get('Content-Length')) || 0;
      const chunks = [];
      let received = 0;
      if (response.body) {
        const reader = response.body.getReader();
        for (;;) {
          const { done: ended, value } = await reader.read();
          if (ended) break;
          chunks.push(value);
          received += value.length;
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
    }).catch((e) => {
      done(0, null, timedOut ? `timed out after ${timeoutMs} ms` : (e && e.message) || 'no answer');
    });
  }

  httpCancel(id) {
    const controller = this.requests.get(id);
    if (!controller) return;
    this.requests.delete(id);
    controller.abort();
  }
}
