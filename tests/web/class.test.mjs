// The phone's side of a class in the browser: the page's message sockets on WebSocket (open, a
// text each way, the peer's close with its code and reason), and the trainer opened with
// ?class=CODE joining a relay at /class/relay on the page's own origin. The relay here is a
// few lines of the WebSocket protocol, enough to play the class relay's part.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { launch, openPage, serve, siteBuilt, skipUnless, stagePageOnly } from './harness.mjs';

const inChromium = skipUnless('chromium');
const required = process.env.CPR_WEB_REQUIRE_SITE === '1';
const noSite = !required && !siteBuilt() ? 'the site is not built (scripts/web build)' : false;

// Text frames both ways on the server's upgrades to `path`: each connection as it comes to
// `connected({ url, texts, send, close, closed })`.
function relayOn(server, path, connected) {
  server.on('upgrade', (req, socket) => {
    if (!req.url.startsWith(path)) {
      socket.destroy();
      return;
    }
    const accept = createHash('sha1')
      .update(`${req.headers['sec-websocket-key']}258EAFA5-E914-47DA-95CA-C5AB0DC85B11`)
      .digest('base64');
    socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
    const frame = (opcode, payload) => {
      const head = payload.length < 126 ? Buffer.from([0x80 | opcode, payload.length]) : Buffer.from([0x80 | opcode, 126, payload.length >> 8, payload.length & 255]);
      socket.write(Buffer.concat([head, payload]));
    };
    const peer = {
      url: req.url,
      texts: [],
      closed: null,
      waiters: [],
      send: (text) => frame(1, Buffer.from(text)),
      close: (code, reason) => {
        const payload = Buffer.alloc(2 + Buffer.byteLength(reason));
        payload.writeUInt16BE(code, 0);
        payload.write(reason, 2);
        frame(8, payload);
        socket.end();
      },
      // The first text (from now on or already come) that `match` takes.
      text: (match, timeout = 20000) =>
        new Promise((resolve, reject) => {
          const seen = peer.texts.find(match);
          if (seen) return resolve(seen);
          const timer = setTimeout(() => reject(new Error(`no such text within ${timeout} ms: ${peer.texts.join(' | ')}`)), timeout);
          peer.waiters.push({ match, resolve: (t) => (clearTimeout(timer), resolve(t)) });
        }),
    };
    let buffer = Buffer.alloc(0);
    socket.on('data', (data) => {
      buffer = Buffer.concat([buffer, data]);
      for (;;) {
        if (buffer.length < 2) return;
        const opcode = buffer[0] & 15;
        let length = buffer[1] & 127;
        let at = 2;
        if (length === 126) {
          if (buffer.length < 4) return;
          length = buffer.readUInt16BE(2);
          at = 4;
        } else if (length === 127) {
          if (buffer.length < 10) return;
          length = Number(buffer.readBigUInt64BE(2));
          at = 10;
        }
        if (buffer.length < at + 4 + length) return;
        const mask = buffer.subarray(at, at + 4);
        const payload = Buffer.from(buffer.subarray(at + 4, at + 4 + length));
        for (let i = 0; i < payload.length; ++i) payload[i] ^= mask[i % 4];
        buffer = buffer.subarray(at + 4 + length);
        if (opcode === 1) {
          const text = payload.toString('utf8');
          peer.texts.push(text);
          for (const w of [...peer.waiters]) {
            if (w.match(text)) {
              peer.waiters.splice(peer.waiters.indexOf(w), 1);
              w.resolve(text);
            }
          }
        } else if (opcode === 8) {
          peer.closed = payload.length >= 2 ? payload.readUInt16BE(0) : 1005;
          socket.end();
        }
      }
    });
    socket.on('error', () => {});
    connected(peer);
  });
}

describe('message sockets', { skip: inChromium }, () => {
  let staged;
  let site;
  let chromium;
  const peers = [];
  before(async () => {
    staged = stagePageOnly();
    site = await serve(staged.dir);
    relayOn(site.server, '/class/relay', (peer) => peers.push(peer));
    chromium = await launch();
  });
  after(async () => {
    await chromium?.close();
    await site?.close();
    staged?.remove();
  });

  test('open, a text each way, the peer\'s close with its code and reason; a bad address closes', async () => {
    const { page } = await openPage(chromium.browser, `${site.url}tests/host.html`);
    const relay = `${site.url.replace('http:', 'ws:')}class/relay`;
    await page.evaluate(async (address) => {
      const { SocketHost } = await import('/host/socket.js');
      globalThis.sockets = new SocketHost();
      sockets.socketOpen(1, address);
      await waitCall('_cpr_socket_opened', (c) => c.args[0] === 1);
      const text = 'héllo, relay';
      const bytes = new TextEncoder().encode(text);
      Module.HEAPU8.set(bytes, 4096);
      if (!sockets.socketSend(1, 4096, bytes.length)) throw new Error('not sent');
    }, relay);
    assert.equal(peers.length, 1);
    assert.equal(await peers[0].text(() => true), 'héllo, relay');
    peers[0].send('{"v":1,"type":"welcome","trainee":7}');
    const got = await page.evaluate(async () => {
      const c = await waitCall('_cpr_socket_message', (c) => c.args[0] === 1);
      return new TextDecoder().decode(Module.HEAPU8.subarray(c.args[1], c.args[1] + c.args[2]));
    });
    assert.equal(got, '{"v":1,"type":"welcome","trainee":7}');
    peers[0].close(1008, 'wrong code');
    const closed = await page.evaluate(async () => {
      const c = await waitCall('_cpr_socket_closed', (c) => c.args[0] === 1);
      const sent = sockets.socketSend(1, 4096, 1);
      return { code: c.args[1], reason: new TextDecoder().decode(Module.HEAPU8.subarray(c.args[2], c.args[2] + c.args[3])), sent };
    });
    assert.deepEqual(closed, { code: 1008, reason: 'wrong code', sent: false });
    const refused = await page.evaluate(async () => {
      sockets.socketOpen(2, 'https://example.invalid/relay');
      return (await waitCall('_cpr_socket_closed', (c) => c.args[0] === 2)).args[1];
    });
    assert.equal(refused, 1006);
    await page.close();
  });
});

describe('the trainer in a class', { skip: inChromium || noSite }, () => {
  let site;
  let chromium;
  const peers = [];
  before(async () => {
    site = await serve();
    relayOn(site.server, '/class/relay', (peer) => peers.push(peer));
    chromium = await launch();
  });
  after(async () => {
    await chromium?.close();
    await site?.close();
  });

  test('?class=CODE says hello on the page\'s origin, keeps its number and is the same phone after a reload', async () => {
    const context = await chromium.browser.createBrowserContext();
    const { page, waitForLine } = await openPage(context, `${site.url}?class=K7PQ2XNM&offline=no`);
    const hello = JSON.parse(await (await waitFor(() => peers[0])).text((t) => t.includes('"hello"')));
    assert.equal(peers[0].url, '/class/relay');
    assert.equal(hello.v, 1);
    assert.equal(hello.code, 'K7PQ2XNM');
    assert.match(hello.phone, /^[A-Za-z0-9_-]{16,64}$/);
    assert.ok(['en', 'zh-Hant', 'zh-Hans'].includes(hello.lang));
    peers[0].send('{"v":1,"type":"welcome","trainee":7}');
    await waitForLine('class: trainee 7');
    // The save store keeps the phone's id: a reload is the same trainee.
    await page.evaluate(() => globalThis.cprPage.flushed());
    await page.reload({ waitUntil: 'load' });
    const again = JSON.parse(await (await waitFor(() => peers[1])).text((t) => t.includes('"hello"')));
    assert.equal(again.phone, hello.phone);
    await context.close();
  });

  test('a code that is not a class code opens nothing and says so', async () => {
    const before = peers.length;
    const context = await chromium.browser.createBrowserContext();
    const { waitForLine } = await openPage(context, `${site.url}?class=k7pq0xnm&offline=no`);
    await waitForLine('class: ?class= takes');
    await waitForLine(/Did Enter .*Scene/);
    assert.equal(peers.length, before);
    await context.close();
  });
});

async function waitFor(get, timeout = 30000) {
  const t0 = Date.now();
  for (;;) {
    const value = get();
    if (value) return value;
    if (Date.now() - t0 > timeout) throw new Error(`nothing within ${timeout} ms`);
    await new Promise((r) => setTimeout(r, 20));
  }
}
