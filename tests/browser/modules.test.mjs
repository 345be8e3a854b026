// The page's scripts are modules that start from one entry: nothing is shared through the
// global scope (two scripts there once clashed on a name and the page did not start), every
// file in web/ is reached from the entry, and imports point one way, so no module needs
// another half-loaded.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';

const web = new URL('../../web/', import.meta.url).pathname;
const read = (f) => fs.readFileSync(path.join(web, f), 'utf8');

// The modules a module imports, by file name, and whether it touches the global object.
function scan(file) {
  const src = read(file);
  const imports = [...src.matchAll(/^import\s[^;]*?from\s+'\.\/([\w-]+\.js)';/gms)].map((m) => m[1]);
  return {imports, globals: [...src.matchAll(/\bwindow\.(\w+)\s*=(?!=)/g)].map((m) => m[1])};
}

test('one module script starts the page, and every script is one of its modules', () => {
  const html = read('index.html');
  const scripts = [...html.matchAll(/<script\b[^>]*>/g)].map((m) => m[0]);
  assert.deepEqual(scripts, ['<script type="module" src="main.js">']);

  const graph = new Map();
  const visit = (f) => {
    if (graph.has(f)) return;
    assert.ok(fs.existsSync(path.join(web, f)), `${f} is imported but not in web/`);
    graph.set(f, scan(f));
    for (const g of graph.get(f).imports) visit(g);
  };
  visit('main.js');
  const files = fs.readdirSync(web).filter((f) => f.endsWith('.js')).sort();
  assert.deepEqual([...graph.keys()].sort(), files, 'a script in web/ that main.js does not reach');

  for (const [f, {globals}] of graph) assert.deepEqual(globals, [], `${f} sets properties of window`);

  // Imports point one way: a walk from the entry never comes back to a module it is inside.
  const inside = [];
  const done = new Set();
  const walk = (f) => {
    if (inside.includes(f)) assert.fail(`import cycle: ${[...inside.slice(inside.indexOf(f)), f].join(' -> ')}`);
    if (done.has(f)) return;
    inside.push(f);
    for (const g of graph.get(f).imports) walk(g);
    inside.pop();
    done.add(f);
  };
  walk('main.js');
});
