// Message sockets on the browser's WebSocket: text frames only, reported to the C++ side as
// they come (opened, a text, closed with its code and reason). A send is queued by the browser
// and never waits; a binary frame from the peer is not the app's and closes the socket (1003).
import { handIn, heapBytes, tell, text } from './heap.js';

const decoder = new TextDecoder();
const encoder = new TextEncoder();

export class SocketHost {
  constructor() {
    /** @type {Map<number, WebSocket>} */
    this.sockets = new Map();
  }

  socketOpen(id, url) {
    const address = text(url);
    let socket;
    try {
      if (!/^wss?:\/\//i.test(address)) throw new Error('not a ws or wss address');
      socket = new WebSocket(address);
    } catch (e) {
      // The C++ side hears of it from a task, never inside its own call.
      setTimeout(() => tell('_cpr_socket_closed', id, 1006, ...reason(e?.message || 'cannot open')), 0);
      return;
    }
    this.sockets.set(id, socket);
    const live = () => this.sockets.get(id) === socket;
    socket.onopen = () => {
      if (live()) tell('_cpr_socket_opened', id);
    };
    socket.onmessage = (event) => {
      if (!live()) return;
      if (typeof event.data !== 'string') {
        this.sockets.delete(id);
        socket.close(1003, 'text only');
        tell('_cpr_socket_closed', id, 1003, ...reason('text only'));
        return;
      }
      const bytes = encoder.encode(event.data);
      tell('_cpr_socket_message', id, handIn(bytes), bytes.length);
    };
    socket.onclose = (event) => {
      if (!live()) return;
      this.sockets.delete(id);
      tell('_cpr_socket_closed', id, event.code || 1006, ...reason(event.reason || ''));
    };
    // An error is always followed by a close, which reports it.
    socket.onerror = () => {};
  }

  socketSend(id, textPtr, length) {
    const socket = this.sockets.get(id);
    if (!socket || socket.readyState !== WebSocket.OPEN) return false;
    socket.send(decoder.decode(heapBytes(textPtr, length)));
    return true;
  }

  socketClose(id, code, why) {
    const socket = this.sockets.get(id);
    if (!socket) return;
    this.sockets.delete(id);
    try {
      // The browser takes only 1000 and 3000-4999 from a page.
      socket.close(code === 1000 || (code >= 3000 && code <= 4999) ? code : 1000, text(why).slice(0, 120));
    } catch {
      socket.close();
    }
  }
}

// A reason as the C++ side takes it: bytes in its memory and their length.
function reason(value) {
  const bytes = encoder.encode(String(value));
  return [handIn(bytes), bytes.length];
}
