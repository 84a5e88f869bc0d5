// The store's cipher, digest and Base64 in the browser, byte for byte the desktop's format:
// the ciphertext is the random initialisation vector followed by AES-CBC with PKCS#7 padding,
// and the store keys it with the SHA-256 digest of its key text. AES and SHA-256 come from the
// audited noble libraries; Base64 is the browser's own (atob/btoa) behind the desktop's strict
// form check: the standard alphabet with its padding, no blanks or line breaks.
import { cbc } from '@noble/ciphers/aes.js';
import { randomBytes } from '@noble/ciphers/utils.js';
import { sha256 as nobleSha256 } from '@noble/hashes/sha2.js';

// The block ciphers the store may be configured with, by OpenSSL's names.
const CIPHERS = new Map([
  ['aes-128-cbc', { keyLength: 16, ivLength: 16 }],
  ['aes-192-cbc', { keyLength: 24, ivLength: 16 }],
  ['aes-256-cbc', { keyLength: 32, ivLength: 16 }],
]);

// Whether the text is Base64 in its strict form: whole quads of the alphabet, padding only at
// the end. A loop, not a pattern: the engines' regular expressions give up on texts of a few
// megabytes (a stored log that large would stop every start).
function strictBase64(text) {
  const n = text.length;
  if (n % 4 !== 0) return false;
  const padding = n === 0 ? 0 : text.endsWith('==') ? 2 : text.endsWith('=') ? 1 : 0;
  for (let i = 0; i < n - padding; ++i) {
    const c = text.charCodeAt(i);
    const alphabet = (c >= 65 && c <= 90) || (c >= 97 && c <= 122) || (c >= 48 && c <= 57) || c === 43 || c === 47;
    if (!alphabet) return false;
  }
  return true;
}

// Answers { keyLength, ivLength } or null for a cipher this side does not offer.
export function cipherInfo(name) {
  const info = CIPHERS.get(String(name).toLowerCase());
  return info ? { ...info } : null;
}

export function sha256(bytes) {
  return nobleSha256(bytes);
}

export function base64Encode(bytes) {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

// Null for anything but the strict form.
export function base64Decode(text) {
  if (typeof text !== 'string' || !strictBase64(text)) return null;
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) out[i] = binary.charCodeAt(i);
  return out;
}

// One whole AES-CBC pass with PKCS#7 padding under a 16, 24 or 32 byte key and a 16 byte IV,
// as the C++ side's cipher asks for it; null for another key size, bad data or bad padding.
export function aesCbc(encrypting, key, iv, data) {
  if (![16, 24, 32].includes(key.length) || iv.length !== 16) return null;
  try {
    const c = cbc(key, iv);
    return encrypting ? c.encrypt(data) : c.decrypt(data);
  } catch {
    return null;
  }
}

// Key material must hold at least the key length; longer material is cut, as on the desktop.
function keyFor(info, key) {
  if (!info || key.length < info.keyLength) return null;
  return key.subarray(0, info.keyLength);
}

// IV + ciphertext, or null when the cipher or the key is unusable.
export function encrypt(name, plain, key) {
  const info = cipherInfo(name);
  const k = keyFor(info, key);
  if (!k) return null;
  const iv = randomBytes(info.ivLength);
  const body = aesCbc(true, k, iv, plain);
  const out = new Uint8Array(iv.length + body.length);
  out.set(iv, 0);
  out.set(body, iv.length);
  return out;
}

// The plain bytes, or null for damaged data, bad padding or a wrong key.
export function decrypt(name, data, key) {
  const info = cipherInfo(name);
  const k = keyFor(info, key);
  if (!k || data.length < info.ivLength) return null;
  const iv = data.subarray(0, info.ivLength);
  const body = data.subarray(info.ivLength);
  return aesCbc(false, k, iv, body);
}
