#!/usr/bin/env node
// Every host call of the C++ side against the host's contract: the C++ reaches the page only
// through `cprHost.NAME(...)` inside EM_JS and EM_ASM bodies, which the compiler sees as
// strings, so a name the page does not define would fail only in a browser, at run time. The
// page's host object is type-checked against `CprHost` (host/cpr-host.d.ts); this holds each
// name the C++ uses against the same interface.
//
//   node tools/check/host-calls.mjs [--contract FILE.d.ts] [DIR...]
//
// DIRs (default: platform and app, below the project) are searched for .cpp and .hpp files.
// Exits 1 naming each file, line and name that the contract lacks, or each host member looked
// up by a computed name (which no check can follow).
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const root = fileURLToPath(new URL('../../', import.meta.url));
const SOURCE = /\.(cpp|hpp)$/;
// cprHost.name, cprHost?.name, cprHost["name"], and a computed cprHost[...] (refused).
const CALL =
  /\bcprHost\s*(?:\?\.|\.)\s*([A-Za-z_$][\w$]*)|\bcprHost\s*(?:\?\.)?\s*\[\s*(?:(['"])([\w$]+)\2\s*\]|([^\]]*)\])/g;

export function contractMembers(file) {
  const source = ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.Latest, true);
  const members = new Set();
  let found = false;
  const visit = (node) => {
    if (ts.isInterfaceDeclaration(node) && node.name.text === 'CprHost') {
      found = true;
      for (const m of node.members) if (m.name && ts.isIdentifier(m.name)) members.add(m.name.text);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  if (!found) throw new Error(`${file} declares no interface CprHost`);
  return members;
}

function sourcesBelow(dir) {
  const out = [];
  for (const name of readdirSync(dir).sort()) {
    if (name.startsWith('.')) continue;
    const full = join(dir, name);
    if (statSync(full).isDirectory()) out.push(...sourcesBelow(full));
    else if (SOURCE.test(name)) out.push(full);
  }
  return out;
}

// [{ file, line, name }] of every host member the sources name; `name` is null for a
// computed lookup.
export function hostCalls(dirs) {
  const calls = [];
  for (const file of dirs.flatMap(sourcesBelow)) {
    const text = readFileSync(file, 'utf8');
    for (const m of text.matchAll(CALL)) {
      const line = text.slice(0, m.index).split('\n').length;
      calls.push({ file, line, name: m[1] ?? m[3] ?? null, expression: m[0] });
    }
  }
  return calls;
}

export function check({ contract, dirs }) {
  const members = contractMembers(contract);
  const calls = hostCalls(dirs);
  const faults = calls
    .filter((c) => c.name === null || !members.has(c.name))
    .map((c) => {
      const where = `${relative(root, c.file) || c.file}:${c.line}`;
      return c.name === null
        ? `${where}: ${c.expression} names a host member by a computed name`
        : `${where}: cprHost.${c.name} is not in CprHost (${relative(root, contract)})`;
    });
  return { calls, faults };
}

function main() {
  const args = process.argv.slice(2);
  let contract = join(root, 'platform/backends/web/page/host/cpr-host.d.ts');
  const dirs = [];
  for (let i = 0; i < args.length; ++i) {
    if (args[i] === '--contract') contract = args[++i];
    else dirs.push(args[i]);
  }
  if (!dirs.length) dirs.push(join(root, 'platform'), join(root, 'app'));
  const { calls, faults } = check({ contract, dirs });
  if (faults.length) {
    console.error('host-calls: the C++ calls what the page does not define:');
    for (const f of faults) console.error(`  ${f}`);
    process.exit(1);
  }
  if (!calls.length) {
    console.error(`host-calls: no host call found in ${dirs.join(', ')}`);
    process.exit(1);
  }
  console.log(`host-calls: ${calls.length} host calls of the C++ side are in the contract`);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main();
