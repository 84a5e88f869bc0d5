#!/usr/bin/env node
// Puts the page into a built site: node platform/backends/web/page/stage.mjs SITE_DIR [--settings FILE]
//
// Run last, when SITE_DIR holds the trainer's .js, .wasm and assets: it copies the page (html,
// css, the host's modules, the manifest, the service worker), the instructor page of a class
// (tools/class/page, as class/), the licence and third-party notices, and the noble cipher and hash modules (from node_modules, as npm installed them
// from the lock file), writes into the page its own words from the app's language tables,
// then writes into the service worker the build's name and every file of the site with its
// SHA-256 digest, and the headers every response should carry (`_headers`, from the page and
// the settings the trainer was built with: headers.mjs).
import { createHash } from 'node:crypto';
import { cpSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { headersFile, siteHeaders } from './headers.mjs';
import { PAGE_WORD_KEYS } from './host/words.js';

const page = dirname(fileURLToPath(import.meta.url));
const root = join(page, '..', '..', '..', '..');
const PAGE_FILES = ['page.css', 'manifest.webmanifest'];
// The project's licence and the notices of what the site carries, from the checkout's top.
const NOTICE_FILES = ['LICENSE', 'THIRD-PARTY-NOTICES'];
// The noble modules that host/cipher.js imports; the modules they import come along.
/** @type {[pkg: string, folder: string, entries: string[]][]} */
const VENDOR = [
  ['@noble/ciphers', 'noble-ciphers', ['aes.js', 'utils.js']],
  ['@noble/hashes', 'noble-hashes', ['sha2.js']],
];
// The instructor's page: served beside the trainer, no part of it.
const CLASS_PAGE = join(root, 'tools', 'class', 'page');
const CLASS_DIR = 'class';
// Files of the site that are no part of what the trainer loads: the worker itself, the
// headers for the web host, the instructor's page (a trainee's offline copy has no use for
// it, and it only works beside a running relay), and hidden files.
const NOT_CACHED = new Set(['sw.js', '_headers']);
const notCached = (f) =>
  NOT_CACHED.has(f) || f.startsWith(`${CLASS_DIR}/`) || f.split('/').some((part) => part.startsWith('.'));

// A picture with words in it, in a language other than English: "name_LANG[@Nx].ext".
const WORDED_PICTURE = /^(assets\/Images\/.+)_([a-z]{2,3}(?:-[A-Za-z]{2,8})*)(@[\d.]+x)?(\.\w+)$/;

// The language of each worded picture among `files` (its English one under the plain name, as
// app/menu/LocalisedPicture names them), so that the offline install takes only one language's.
function pictureLanguages(files) {
  const present = new Set(files);
  const languages = new Map();
  for (const f of files) {
    const m = WORDED_PICTURE.exec(f);
    if (!m) continue;
    const english = `${m[1]}${m[3] ?? ''}${m[4]}`;
    if (!present.has(english)) continue;
    languages.set(f, m[2]);
    languages.set(english, 'en');
  }
  return languages;
}

function fail(message) {
  console.error(`stage: ${message}`);
  process.exit(1);
}

function filesBelow(dir, base = dir) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    if (name.startsWith('.')) continue;
    const full = join(dir, name);
    if (statSync(full).isDirectory()) out.push(...filesBelow(full, base));
    else out.push(relative(base, full).split(sep).join('/'));
  }
  return out;
}

function copyVendor(site) {
  for (const [pkg, folder, entries] of VENDOR) {
    const from = join(root, 'node_modules', pkg);
    if (!existsSync(join(from, 'package.json'))) fail(`${pkg} is missing: run npm ci in ${root}`);
    const to = join(site, 'vendor', folder);
    rmSync(to, { recursive: true, force: true });
    mkdirSync(to, { recursive: true });
    cpSync(join(from, 'LICENSE'), join(to, 'LICENSE'));
    const wanted = [...entries];
    const copied = new Set();
    while (wanted.length) {
      const name = wanted.pop();
      if (copied.has(name)) continue;
      copied.add(name);
      const body = readFileSync(join(from, name), 'utf8');
      writeFileSync(join(to, name), body);
      for (const m of body.matchAll(/\bfrom\s+['"]\.\/([\w.-]+\.js)['"]/g)) wanted.push(m[1]);
    }
  }
}

// The deployment settings the trainer was built with: --settings FILE, or those that
// scripts/web-build staged beside the site, or the shipped ones.
function buildSettings(site, given) {
  const staged = join(`${site.replace(/\/+$/, '')}-tree`, 'preload', 'GeneralSetting.json');
  const file = given ?? (existsSync(staged) ? staged : join(root, 'assets', 'GeneralSetting.json'));
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch (e) {
    fail(`the settings ${file} are not JSON: ${e.message}`);
  }
}

// The `page_` entries of each listed language table, by full name, in the list's order; a table
// that lacks one fails the staging, so that the page never shows an empty hint.
function pageWords(assets = join(root, 'assets')) {
  const dir = join(assets, 'Localization');
  const listed = JSON.parse(readFileSync(join(dir, 'Setting.json'), 'utf8')).supportedLanguage;
  if (!Array.isArray(listed) || !listed.length) fail(`${dir}/Setting.json lists no language`);
  const words = {};
  for (const language of listed) {
    const table = JSON.parse(readFileSync(join(dir, `${language}.json`), 'utf8')).list ?? {};
    const missing = PAGE_WORD_KEYS.filter((key) => typeof table[key] !== 'string' || !table[key]);
    if (missing.length) fail(`the language table ${language} lacks ${missing.join(', ')}`);
    words[language] = Object.fromEntries(PAGE_WORD_KEYS.map((key) => [key, table[key]]));
  }
  return words;
}

const WORDS_PLACEHOLDER = '<script type="application/json" id="page-words">{}</script>';
const PRELOADS_PLACEHOLDER = '<!-- @PRELOADS@ -->';
const WEBP_PLACEHOLDER = '<script type="application/json" id="page-webp">[]</script>';

// The pictures that the web build turned into WebP (scripts/web-build), as the addresses the
// trainer asks for: the PNG's.
function webpPictures(site) {
  const images = join(site, 'assets', 'Images');
  if (!existsSync(images)) return [];
  return filesBelow(images)
    .filter((f) => f.endsWith('.webp') && !existsSync(join(images, f.replace(/\.webp$/, '.png'))))
    .map((f) => `assets/Images/${f.replace(/\.webp$/, '.png')}`);
}
// The trainer's script (a classic script, as main.js adds it), its wasm (fetched by the
// script) and its preloaded data (an XMLHttpRequest); a fetch's preload must match its
// request's mode, hence crossorigin: both are same-origin CORS requests.
const TRAINER_PRELOADS = [
  '<link rel="preload" href="cpr-trainer.wasm" as="fetch" type="application/wasm" crossorigin>',
  '<link rel="preload" href="cpr-trainer.js" as="script">',
  '<link rel="preload" href="cpr-trainer.data" as="fetch" crossorigin>',
];

// Every module that the page's entry imports, directly or through others, as site paths:
// static imports only, bare names through the page's import map.
function moduleGraph(html, site, entry) {
  const map = /<script type="importmap">([\s\S]*?)<\/script>/.exec(html);
  const imports = map ? (JSON.parse(map[1]).imports ?? {}) : {};
  const resolve = (from, name) => {
    if (name.startsWith('./') || name.startsWith('../')) return join(dirname(from), name).split(sep).join('/');
    const prefix = Object.keys(imports).find((p) => name.startsWith(p));
    if (!prefix) fail(`${from} imports ${name}, which the import map does not name`);
    return join(imports[prefix], name.slice(prefix.length)).split(sep).join('/');
  };
  const found = [];
  const wanted = [entry];
  while (wanted.length) {
    const file = wanted.shift();
    if (found.includes(file)) continue;
    if (!existsSync(join(site, file))) fail(`the page's module ${file} is not in the site`);
    found.push(file);
    const body = readFileSync(join(site, file), 'utf8');
    for (const m of body.matchAll(/^\s*(?:import|export)\s+(?:[\w*{}\s,$]+\s+from\s+)?['"]([^'"]+)['"]/gm))
      wanted.push(resolve(file, m[1]));
  }
  return found;
}

function writePage(site) {
  const html = readFileSync(join(page, 'index.html'), 'utf8');
  if (!html.includes(WORDS_PLACEHOLDER)) fail('index.html has no place for the page words');
  if (!html.includes(PRELOADS_PLACEHOLDER)) fail('index.html has no place for the preloads');
  if (!html.includes(WEBP_PLACEHOLDER)) fail('index.html has no place for the WebP pictures');
  // Inside a script element nothing may close it: "<" goes as its JSON escape.
  const words = JSON.stringify(pageWords()).replace(/</g, '\\u003c');
  const entry = /<script type="module" src="([^"]+)"><\/script>/.exec(html);
  if (!entry) fail('index.html has no module script');
  const modules = moduleGraph(html, site, entry[1]).map((f) => `<link rel="modulepreload" href="${f}">`);
  // The splash's pictures, in every language (the trainer decides which it shows; the offline
  // copy takes the others from the HTTP cache): in memory when the first frames ask for them.
  const splash = join(site, 'assets', 'Images', 'Splash');
  const pictures = existsSync(splash)
    ? filesBelow(splash).map((f) => `<link rel="preload" href="assets/Images/Splash/${f}" as="image">`)
    : [];
  writeFileSync(
    join(site, 'index.html'),
    html
      .replace(WORDS_PLACEHOLDER, () => WORDS_PLACEHOLDER.replace('{}', words))
      .replace(PRELOADS_PLACEHOLDER, () => [...TRAINER_PRELOADS, ...modules, ...pictures].join('\n'))
      .replace(WEBP_PLACEHOLDER, () =>
        WEBP_PLACEHOLDER.replace('[]', JSON.stringify(webpPictures(site)).replace(/</g, '\\u003c')),
      ),
  );
}

function main() {
  const [site, option, settingsFile] = process.argv.slice(2);
  if (!site || (option !== undefined && (option !== '--settings' || !settingsFile)))
    fail('usage: stage.mjs SITE_DIR [--settings FILE]');
  if (!existsSync(site)) fail(`${site} does not exist`);
  for (const name of PAGE_FILES) cpSync(join(page, name), join(site, name));
  for (const name of NOTICE_FILES) cpSync(join(root, name), join(site, name));
  rmSync(join(site, 'host'), { recursive: true, force: true });
  // The contract's types are for the checks, not for the browser.
  cpSync(join(page, 'host'), join(site, 'host'), { recursive: true, filter: (f) => !f.endsWith('.d.ts') });
  copyVendor(site);
  rmSync(join(site, CLASS_DIR), { recursive: true, force: true });
  // Its type-check settings are for the checks, not for the browser.
  cpSync(CLASS_PAGE, join(site, CLASS_DIR), { recursive: true, filter: (f) => !f.endsWith('tsconfig.json') });
  // After the modules, whose imports it lists.
  writePage(site);
  const headers = siteHeaders(readFileSync(join(site, 'index.html'), 'utf8'), buildSettings(site, settingsFile));
  writeFileSync(join(site, '_headers'), headersFile(headers));

  const files = filesBelow(site).filter((f) => !notCached(f));
  const languages = pictureLanguages(files);
  const build = createHash('sha256');
  const entries = files.map((f) => {
    const body = readFileSync(join(site, f));
    const digest = createHash('sha256').update(body).digest('base64');
    build.update(`${f}\0${digest}\0`);
    return languages.has(f) ? [f, `sha256-${digest}`, languages.get(f)] : [f, `sha256-${digest}`];
  });
  const name = build.digest('hex').slice(0, 16);
  const worker = readFileSync(join(page, 'sw.js'), 'utf8')
    .replace("'@BUILD@'", JSON.stringify(name))
    .replace('/* @FILES@ */ []', JSON.stringify(entries));
  writeFileSync(join(site, 'sw.js'), worker);
  console.log(`stage: the page and ${entries.length} files of build ${name} in ${site}`);
}

main();
