// The page's cipher against the desktop's format: files written by the openssl tool and by the
// desktop store read back, and what the page writes reads with the openssl tool.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import * as cipher from '../../platform/backends/web/page/host/cipher.js';

const root = fileURLToPath(new URL('../../', import.meta.url));
const SHIPPED_KEY = '9B1F6A2C5E07';
const text = (s) => new TextEncoder().encode(s);
const untext = (b) => new TextDecoder().decode(b);
const storeKey = (keyText) => cipher.sha256(text(keyText));

function openStore(content, keyText = SHIPPED_KEY) {
  const sealed = cipher.base64Decode(content.trim());
  assert.ok(sealed, 'the file is Base64');
  const plain = cipher.decrypt('aes-256-cbc', sealed, storeKey(keyText));
  return plain && JSON.parse(untext(plain));
}

test('a file written by the openssl tool opens with the shipped key', () => {
  const content = readFileSync(`${root}tests/measure/data/openssl-cli.dat`, 'utf8');
  assert.deepEqual(openStore(content), { name: 'from the openssl tool', values: [1, 2.5, 'three'] });
});

test('a file written by the desktop store opens with the shipped key', () => {
  const content = readFileSync(`${root}tests/web/data/desktop-save.dat`, 'utf8');
  assert.deepEqual(openStore(content), JSON.parse(readFileSync(`${root}tests/web/data/save-record.json`, 'utf8')));
});

test('what the page writes, the openssl tool reads', () => {
  const record = '{"name":"from the page","values":[1,2.5,"three","\u6e2c\u8a66"]}';
  const key = storeKey(SHIPPED_KEY);
  const sealed = cipher.encrypt('aes-256-cbc', text(record), key);
  const iv = Buffer.from(sealed.subarray(0, 16)).toString('hex');
  const body = Buffer.from(sealed.subarray(16));
  const plain = execFileSync('openssl', ['enc', '-d', '-aes-256-cbc', '-K', Buffer.from(key).toString('hex'), '-iv', iv], { input: body });
  assert.equal(plain.toString('utf8'), record);
});

test('every write draws a fresh initialisation vector', () => {
  const key = storeKey(SHIPPED_KEY);
  const a = cipher.encrypt('aes-256-cbc', text('{}'), key);
  const b = cipher.encrypt('aes-256-cbc', text('{}'), key);
  assert.equal(a.length, 32);
  assert.notDeepEqual(a.subarray(0, 16), b.subarray(0, 16));
});

test('the digest and Base64 agree with known values', () => {
  assert.equal(Buffer.from(cipher.sha256(text('abc'))).toString('hex'),
    'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad');
  for (const [bytes, encoded] of [['', ''], ['f', 'Zg=='], ['fo', 'Zm8='], ['foo', 'Zm9v'], ['\u00ff\u00fe', 'w7/Dvg==']]) {
    assert.equal(cipher.base64Encode(text(bytes)), encoded);
    assert.deepEqual(cipher.base64Decode(encoded), text(bytes));
  }
});

test('damaged input answers nothing', () => {
  const key = storeKey(SHIPPED_KEY);
  const sealed = cipher.encrypt('aes-256-cbc', text('{"a":1}'), key);
  const cases = [
    ['Base64 with a line break', () => cipher.base64Decode('Zm9v\nZm9v')],
    ['Base64 without padding', () => cipher.base64Decode('Zg')],
    ['Base64 outside the alphabet', () => cipher.base64Decode('Zm9-')],
    ['a wrong key', () => cipher.decrypt('aes-256-cbc', sealed, storeKey('another key'))],
    ['a cut ciphertext', () => cipher.decrypt('aes-256-cbc', sealed.subarray(0, 24), key)],
    ['the IV alone', () => cipher.decrypt('aes-256-cbc', sealed.subarray(0, 16), key)],
    ['shorter than the IV', () => cipher.decrypt('aes-256-cbc', sealed.subarray(0, 8), key)],
    ['a short key', () => cipher.encrypt('aes-256-cbc', text('{}'), key.subarray(0, 31))],
    ['an unknown cipher', () => cipher.encrypt('rot13', text('{}'), key)],
  ];
  for (const [what, run] of cases) assert.equal(run(), null, what);
});
