// The web view: a frame over the canvas with the address, a link that opens it in a tab of
// its own (many sites refuse to be framed) and a close button. Only web addresses are shown.
import { tell, text } from './heap.js';

export function webAddress(value) {
  try {
    const url = new URL(text(value), location.href);
    return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
  } catch {
    return null;
  }
}

export class WebViewHost {
  constructor(canvas, closeLabel) {
    this.canvas = canvas;
    this.closeLabel = closeLabel;
    this.panel = null;
  }

  webViewOpen(url, x, y, w, h) {
    this.webViewClose();
    const address = webAddress(url);
    const panel = document.createElement('div');
    panel.className = 'webview';
    const header = document.createElement('header');
    const shown = document.createElement('span');
    shown.className = 'address';
    shown.textContent = address ?? text(url);
    header.append(shown);
    if (address) {
      const link = document.createElement('a');
      link.href = address;
      link.target = '_blank';
      link.rel = 'noopener noreferrer';
      link.textContent = '\u2197';
      link.title = address;
      header.append(link);
    }
    const close = document.createElement('button');
    close.type = 'button';
    close.textContent = this.closeLabel;
    close.addEventListener('click', () => {
      this.webViewClose();
      tell('_cpr_webview_closed');
    });
    header.append(close);
    panel.append(header);
    if (address) {
      const frame = document.createElement('iframe');
      frame.src = address;
      frame.referrerPolicy = 'no-referrer';
      frame.sandbox = 'allow-scripts allow-same-origin allow-popups allow-forms';
      panel.append(frame);
    }
    document.body.append(panel);
    this.panel = panel;
    this.webViewMove(x, y, w, h);
  }

  webViewMove(x, y, w, h) {
    if (!this.panel) return;
    const rect = this.canvas.getBoundingClientRect();
    Object.assign(this.panel.style, {
      left: `${rect.left + x}px`,
      top: `${rect.top + y}px`,
      width: `${Math.max(0, w)}px`,
      height: `${Math.max(0, h)}px`,
    });
  }

  webViewClose() {
    this.panel?.remove();
    this.panel = null;
  }

  openAddress(url) {
    const address = webAddress(url);
    if (address) window.open(address, '_blank', 'noopener,noreferrer');
  }
}
