// Writes data/browser-save.dat anew through the page's cipher: node tests/web/write-browser-fixture.mjs
import { readFileSync, writeFileSync } from 'node:fs';
import * as cipher from '../../platform/backends/web/page/host/cipher.js';

const data = new URL('data/', import.meta.url);
const record = readFileSync(new URL('save-record.json', data), 'utf8').trim();
const key = cipher.sha256(new TextEncoder().encode('9B1F6A2C5E07'));
const sealed = cipher.encrypt('aes-256-cbc', new TextEncoder().encode(record), key);
writeFileSync(new URL('browser-save.dat', data), cipher.base64Encode(sealed));
