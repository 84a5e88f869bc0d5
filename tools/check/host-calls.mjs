#!/usr/bin/env node
// Every host call of the C++ side against the host's contract: the C++ reaches the page only
// through `cprHost.NAME(...)` inside EM_JS and EM_ASM bodies, which the compiler sees as
// strings, so a name the page does not define would fail only in a browser, at run time. The
// page's host object is type-checked against `CprHost` (host/cpr-host.d.ts); this holds each
// name the C++ uses, and the number of arguments of each call, against the same interface.
//
//   node tools/check/host-calls.mjs [--contract FILE.d.ts] [DIR...]
//
// DIRs (default: platform and app, below the project) are searched for .cpp and .hpp files.
// Exits 1 naming each file, line and name that the contract lacks, each call with more or fewer
// arguments than the member takes, and each host member looked up by a computed name (which
// no check can follow).
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';

const root = fileURLToPath(new URL('../../', import.meta.url));
const SOURCE = /\.(cpp|hpp)$/;
// cprHost.name, cprHost?.name, cprHost["name"], and a computed cprHost[...] (refused).
const CALL =
  /\bcprHost\s*(?:\?\.|\.)\s*([A-Za-z_$][\w$]*)|\bcprHost\s*(?:\?\.)?\s*\[\s*(?:(['"])([\w$]+)\2\s*\]|([^\]]*)\])/g;

// How many arguments a signature takes: { min, max } (max Infinity with a rest parameter).
function arity(parameters) {
  let min = 0;
  let max = 0;
  for (const p of parameters) {
    if (p.dotDotDotToken) return { min, max: Infinity };
    max += 1;
    if (!p.questionToken && !p.initializer) min = max;
  }
  return { min, max };
}

// The members of CprHost: name -> { min, max } for a method, null for anything else.
export function contractMembers(file) {
  const source = ts.createSourceFile(file, readFileSync(file, 'utf8'), ts.ScriptTarget.Latest, true);
  const members = new Map();
  let found = false;
  const visit = (node) => {
    if (ts.isInterfaceDeclaration(node) && node.name.text === 'CprHost') {
      found = true;
      for (const m of node.members) {
        if (!m.name || !ts.isIdentifier(m.name)) continue;
        const type = ts.isPropertySignature(m) ? m.type : null;
        if (ts.isMethodSignature(m)) members.set(m.name.text, arity(m.parameters));
        else if (type && ts.isFunctionTypeNode(type)) members.set(m.name.text, arity(type.parameters));
        else members.set(m.name.text, null);
      }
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

// The number of arguments of a call whose "(" is at text[open], counting the commas outside
// nested brackets and string literals; null when the call does not close.
function argumentCount(text, open) {
  let depth = 0;
  let commas = 0;
  let empty = true;
  for (let i = open; i < text.length; ++i) {
    const c = text[i];
    if (c === '"' || c === "'" || c === '`') {
      for (++i; i < text.length && text[i] !== c; ++i) if (text[i] === '\\') ++i;
      empty = false;
    } else if ('([{'.includes(c)) {
      if (depth === 1) empty = false;
      ++depth;
    } else if (')]}'.includes(c)) {
      if (--depth === 0) return empty ? 0 : commas + 1;
    } else if (depth === 1 && c === ',') {
      ++commas;
    } else if (depth === 1 && !/\s/.test(c)) {
      empty = false;
    }
  }
  return null;
}

// [{ file, line, name, args }] of every host member the sources name; `name` is null for a
// computed lookup, `args` the call's number of arguments (null when it is not called there).
export function hostCalls(dirs) {
  const calls = [];
  for (const file of dirs.flatMap(sourcesBelow)) {
    const text = readFileSync(file, 'utf8');
    for (const m of text.matchAll(CALL)) {
      const line = text.slice(0, m.index).split('\n').length;
      const after = m.index + m[0].length;
      const open = after + (/^\s*/.exec(text.slice(after))?.[0].length ?? 0);
      const args = text[open] === '(' ? argumentCount(text, open) : null;
      calls.push({ file, line, name: m[1] ?? m[3] ?? null, args, expression: m[0] });
    }
  }
  return calls;
}

function arityFault(call, taken) {
  if (!taken || call.args === null || (call.args >= taken.min && call.args <= taken.max)) return null;
  const range = taken.min === taken.max ? `${taken.min}` : `${taken.min} to ${taken.max}`;
  return `cprHost.${call.name} takes ${range} argument${taken.max === 1 ? '' : 's'}, given ${call.args}`;
}

export function check({ contract, dirs }) {
  const members = contractMembers(contract);
  const calls = hostCalls(dirs);
  const faults = [];
  for (const c of calls) {
    const where = `${relative(root, c.file) || c.file}:${c.line}`;
    if (c.name === null) faults.push(`${where}: ${c.expression} names a host member by a computed name`);
    else if (!members.has(c.name))
      faults.push(`${where}: cprHost.${c.name} is not in CprHost (${relative(root, contract)})`);
    else {
      const fault = arityFault(c, members.get(c.name));
      if (fault) faults.push(`${where}: ${fault}`);
    }
  }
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
