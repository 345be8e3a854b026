// Checks that the documents cite only what the tree has, so they cannot drift unseen:
//   - every ```kws block runs through `kinwell script` with its "#>" expectations (as a
//     scenario file does);
//   - every `kinwell SUBCOMMAND --flag` (and every bare `--flag` in code) is one that
//     `kinwell ... --help` lists, and every flag the help lists is documented;
//   - every route "GET /api/..." in docs/web-api.md is registered in src/app, and every
//     registered route is documented there;
//   - every file path and every code name in backticks exists in the tree (outside the
//     documents), and every link reaches a file and heading;
//   - every command `kinwell script --help` lists has its row in docs/script.md.
// Each problem is one line "FILE:LINE: WHAT", so drift after a rename is quick to mend.
// Usage: node check_docs.mjs ROOT KINWELL [DOC.md ...]   (default: README.md and docs/*.md)
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const [root, kinwell, ...given] = process.argv.slice(2);
if (!root || !kinwell) {
  console.error('usage: node check_docs.mjs ROOT KINWELL [DOC.md ...]');
  process.exit(2);
}

const problems = [];
const report = (file, line, what) => problems.push(`${file}:${line}: ${what}`);

// ---- The tree: its files and the words of everything that is not a document.
const skipDirs = new Set(['.git', 'node_modules']);
const files = [];  // paths relative to root, '/'-separated
const dirs = new Set();
(function walk(rel) {
  for (const e of fs.readdirSync(path.join(root, rel), { withFileTypes: true })) {
    const p = rel ? `${rel}/${e.name}` : e.name;
    if (e.isDirectory()) {
      // Build trees are not the tree.
      if (skipDirs.has(e.name)) continue;
      if (rel === '' && /^build/.test(e.name)) continue;
      dirs.add(p);
      walk(p);
    } else files.push(p);
  }
})('');
const isDoc = (p) => p === 'README.md' || p.startsWith('docs/');
const textExt = /\.(cpp|h|hpp|c|json|kws|out|mjs|js|css|html|sh|py|txt|in|conf|md|svg)$|^[^.]*$|\.clang-format$/;
const corpusFiles = files.filter((p) => !isDoc(p) && !p.startsWith('tests/docs/') && textExt.test(p));
let corpus = '';
for (const p of corpusFiles) corpus += fs.readFileSync(path.join(root, p), 'utf8') + '\n';
const words = new Set(corpus.match(/[A-Za-z_][A-Za-z0-9_]*/g));
const basenames = new Set(files.map((p) => p.split('/').pop()));
// A file's name without its extensions names it too (a scenario, a browser journey).
for (const b of basenames) words.add(b.split('.')[0]);
const benchmarks = [...corpus.matchAll(/\bBM_\w+/g)].map((m) => m[0]);
const read = (p) => fs.readFileSync(path.join(root, p), 'utf8');

// ---- The program's own account of itself.
const help = (...args) => execFileSync(kinwell, [...args, '--help'], { encoding: 'utf8' });
const optionsIn = (text) => new Set([...text.matchAll(/^\s+(?:-\w,)?(--[\w-]+)/gm)].map((m) => m[1]));
const top = help();
const subcommands = [...top.split(/^Subcommands:$/m)[1].matchAll(/^ {2}([a-z]+) /gm)].map((m) => m[1]);
const flags = { '': optionsIn(top) };
for (const s of subcommands) flags[s] = optionsIn(help(s));
const anyFlag = new Set(Object.values(flags).flatMap((f) => [...f]));
const scriptHelp = help('script');
const scriptCommands = [...scriptHelp.split(/^Commands.*$/m)[1].split(/\n\n/)[0].matchAll(/^ {2}([a-z-]+)/gm)]
  .map((m) => m[1]);

// ---- Routes registered in src/app: server.Get("/path", ...) and paths the guard answers.
const routes = [];  // {method|null, path}
for (const p of files.filter((f) => f.startsWith('src/app/') && f.endsWith('.cpp'))) {
  const text = read(p);
  for (const m of text.matchAll(/\.(Get|Post|Put|Delete|Patch)\(\s*"(\/[^"]*)"/g))
    routes.push({ method: m[1].toUpperCase(), path: m[2] });
  for (const m of text.matchAll(/req\.path == "(\/[^"]*)"/g)) routes.push({ method: null, path: m[1] });
}

// ---- Reading a document: fenced blocks and the prose around them, with line numbers.
function parse(text) {
  const lines = text.split('\n');
  const blocks = [];
  const prose = [];  // the lines outside fences ('' inside), so offsets map to lines
  let open = null;
  lines.forEach((line, i) => {
    const fence = line.match(/^\s*(```+|~~~+)\s*([\w-]*)/);
    if (open) {
      if (fence && fence[1][0] === open.fence[0] && fence[1].length >= open.fence.length && !fence[2]) {
        blocks.push(open);
        open = null;
      } else open.lines.push(line);
      prose.push('');
    } else if (fence) {
      open = { fence: fence[1], lang: fence[2], line: i + 1, lines: [] };
      prose.push('');
    } else prose.push(line);
  });
  const joined = prose.join('\n');
  const lineAt = (offset) => joined.slice(0, offset).split('\n').length;
  // Inline code: a backtick run, then anything but a blank line, then the same run.
  const spans = [];
  for (const m of joined.matchAll(/(`+)((?:(?!\n\s*\n)[\s\S])+?)\1(?!`)/g))
    spans.push({ line: lineAt(m.index), text: m[2].replace(/\\\|/g, '|').replace(/\s*\n\s*/g, ' ').trim() });
  return { lines, blocks, joined, lineAt, spans };
}

// ---- Names and paths.
const topEntries = new Set([...files, ...dirs].filter((p) => !p.includes('/')));
const placeholders = /\b(NAME|FILE|SPRITE|DIR|KEY|ID|N|X|SUITE)\b|YYYYMMDD|YYYY|MM|DD|HHMMSS|HH/g;
const isPlaceholder = new RegExp(`^(?:${placeholders.source})$`);
function globMatch(pattern) {
  const re = new RegExp('^' + pattern.split('*').map((s) => s.replace(/[.+?^${}()|[\]\\]/g, '\\$&')).join('[^/]*') + '$');
  return files.some((f) => re.test(f)) || [...dirs].some((d) => re.test(d));
}
function pathExists(p) {
  p = p.replace(/^\.\//, '').replace(/\/$/, '');
  if (files.includes(p) || dirs.has(p) || isDoc(p) && fs.existsSync(path.join(root, p))) return true;
  if (p.includes('*') && globMatch(p)) return true;
  const general = p.replace(placeholders, '*');
  return general !== p && globMatch(general);
}
// A path the tree must hold: it starts at one of the tree's top folders or files.
const rootedPath = (t) => {
  const p = t.replace(/^\.\//, '');
  const first = p.split('/')[0];
  return topEntries.has(first) && (p.includes('/') || /\.\w+$/.test(p)) && !/^build/.test(first);
};
const fileExt = /\.(cpp|h|kws|mjs|js|css|json|sh|py|svg|md|png|out)$/;

function checkToken(file, line, token, span) {
  if (/^(https?:|[~$<]|\/|\.\.\/)/.test(token) || /^[A-Z]+\//.test(token)) return true;  // not in the tree
  if (rootedPath(token)) {
    if (!pathExists(token)) report(file, line, `no file or folder '${token}' in the tree (in \`${span}\`)`);
    return true;
  }
  if (!token.includes('/') && fileExt.test(token)) {
    if (token.includes('*')) {
      const re = new RegExp('^' + token.split('*').map((x) => x.replace(/[.+?^${}()|[\]\\]/g, '\\$&')).join('.*') + '$');
      if (![...basenames].some((b) => re.test(b))) report(file, line, `no file like '${token}' in the tree (in \`${span}\`)`);
      return true;
    }
    // A name the program makes (`prefs-YYYY-MM-DD.sqlite3`): its fixed pieces are in the code.
    const pieces = token.split(placeholders).filter((x) => x && x.length >= 3 && !isPlaceholder.test(x));
    const made = token.replace(placeholders, '') !== token && pieces.every((x) => corpus.includes(x));
    if (!basenames.has(token) && !corpus.includes(token) && !made && !pathExists(token.replace(placeholders, '*')))
      report(file, line, `no file '${token}' in the tree (in \`${span}\`)`);
    return true;
  }
  return false;
}

// The words of a code span that name something: each must be found outside the documents.
// All-capital words without '_' are placeholders (FILE, ID, YYYY).
function checkWords(file, line, text, span) {
  for (const w of text.match(/[A-Za-z_][A-Za-z0-9_]*/g) || []) {
    if (/^[A-Z][A-Z0-9]*$/.test(w) || words.has(w)) continue;
    report(file, line, `no '${w}' in the tree (in \`${span}\`)`);
  }
}

function checkSpan(file, line, span) {
  const rest = [];
  for (const m of span.matchAll(/--benchmark_filter=('[^']*'|\S+)/g))
    for (const w of m[1].replace(/'/g, '').split(/[^\w]+/).filter(Boolean))
      if (!/^\d+$/.test(w) && !benchmarks.some((b) => b.includes(w)))
        report(file, line, `no benchmark like '${w}' in bench/ (in \`${span}\`)`);
  // Options are checked as options below, not as names.
  const unflagged = span.replace(/(^|\s)-{1,2}[\w-]+(=\S*)?/g, ' ');
  for (const token of unflagged.split(/[\s,;()'"=\[\]{}]+/).filter(Boolean)) {
    const t = token.replace(/[.:]+$/, '');
    if (!checkToken(file, line, t, span)) rest.push(t);
  }
  checkWords(file, line, rest.join(' ').replace(/https?:\S+/g, ''), span);
  checkCommand(file, line, span);
}

// ---- Command lines: `kinwell SUB --flag`, a script of the tree with its flags.
// A CSS custom property (`--tap-min`) is not an option.
const cssVariables = new Set(corpusFiles.filter((p) => p.startsWith('web/'))
  .flatMap((p) => [...read(p).matchAll(/(?:var\(|['"])(--[\w-]+)|(--[\w-]+)\s*:/g)].map((m) => m[1] || m[2])));
const external = new Set(['ctest', 'cmake', 'ninja', 'systemctl', 'loginctl', 'journalctl', 'node',
  'taskset', 'curl', 'git', 'npm', 'sudo', 'apt-get', 'kinwell_bench', 'kinwell_tests', 'time', 'clang-format']);
function checkCommand(file, line, text) {
  let head = null;  // {kind: 'kinwell', sub} | {kind: 'file', path} | {kind: 'external'}
  const tokens = text.split(/\s+/).filter(Boolean);
  for (let i = 0; i < tokens.length; i++) {
    const t = tokens[i].replace(/^[`(]+|[`),.:;]+$/g, '');
    const base = t.split('/').pop();
    if (/^[A-Z_][A-Z0-9_]*=/.test(t)) {  // an environment variable the tree reads
      const name = t.split('=')[0];
      if (!words.has(name)) report(file, line, `no variable '${name}' in the tree (in \`${text}\`)`);
      continue;
    }
    if (['|', '&&', ';', '||'].includes(t)) { head = null; continue; }
    if (base === 'kinwell' && !/:$/.test(tokens[i]) && head?.kind !== 'file') {
      const next = (tokens[i + 1] || '').replace(/[`),.:;]+$/g, '');
      head = { kind: 'kinwell', sub: '' };
      if (/^[a-z][a-z-]*$/.test(next)) {
        if (!subcommands.includes(next)) report(file, line, `'kinwell ${next}': no such subcommand (in \`${text}\`)`);
        else head.sub = next;
        i++;
      }
      continue;
    }
    if (external.has(base)) { head = { kind: 'external' }; continue; }
    if (rootedPath(t) && files.includes(t.replace(/^\.\//, '')) && /\.(sh|mjs|py)$/.test(t)) {
      head = { kind: 'file', path: t.replace(/^\.\//, '') };
      continue;
    }
    const flag = t.match(/^(--[a-z][\w-]*)/);
    if (!flag) continue;
    const f = flag[1];
    if (/^--(benchmark|gtest)_/.test(f)) continue;  // Google Benchmark's and GoogleTest's own
    if (!head) {
      if (!anyFlag.has(f) && !cssVariables.has(f)) report(file, line, `'${f}': kinwell has no such option (in \`${text}\`)`);
    } else if (head.kind === 'kinwell') {
      if (!flags[head.sub].has(f) && !flags[''].has(f))
        report(file, line, `'${f}': not an option of 'kinwell${head.sub ? ' ' + head.sub : ''}' (in \`${text}\`)`);
    } else if (head.kind === 'file') {
      // run.sh passes what it does not know on to kinwell serve.
      const known = read(head.path).includes(f) || (head.path === 'run.sh' && flags.serve.has(f));
      if (!known) report(file, line, `'${f}': ${head.path} takes no such option (in \`${text}\`)`);
    }
  }
}

// ---- The kws examples: each block is a scenario of its own.
const runner = path.join(root, 'tests/scenarios/run_scenario.sh');
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'kinwell-docs-'));
process.on('exit', () => fs.rmSync(tmp, { recursive: true, force: true }));
function runKws(file, block, n) {
  const kws = path.join(tmp, `block${n}.kws`);
  fs.writeFileSync(kws, block.lines.join('\n') + '\n');
  const r = spawnSync(runner, [kinwell, kws], { encoding: 'utf8' });
  if (r.status === 0) return;
  // The runner names lines of the block: name them in the document instead.
  const out = (r.stdout + r.stderr).replace(new RegExp(`${kws.replace(/[.]/g, '\\.')}:(\\d+)`, 'g'),
    (_, l) => `${file}:${block.line + Number(l)}`);
  report(file, block.line, `the kws example fails:\n${out.trimEnd().replace(/^/gm, '    ')}`);
}

// ---- Links: [text](target#anchor) to a file of the tree and a heading in it.
const slug = (h) => h.trim().toLowerCase().replace(/[^\p{L}\p{N} _-]/gu, '').replace(/ /g, '-');
function headings(p) {
  return new Set(parse(fs.readFileSync(p, 'utf8')).lines.filter((l) => /^#+ /.test(l)).map((l) => slug(l.replace(/^#+ /, ''))));
}
function checkLinks(file, doc) {
  for (const m of doc.joined.matchAll(/\]\(([^)\s]+)\)/g)) {
    const [target, anchor] = m[1].split('#');
    if (/^https?:/.test(target)) continue;
    const line = doc.lineAt(m.index);
    const p = target ? path.join(path.dirname(path.join(root, file)), target) : path.join(root, file);
    if (!fs.existsSync(p)) { report(file, line, `link to '${m[1]}': no such file`); continue; }
    if (anchor && p.endsWith('.md') && !headings(p).has(anchor)) report(file, line, `link to '${m[1]}': no such heading`);
  }
}

// ---- Each document.
const docs = given.length ? given
  : ['README.md', ...fs.readdirSync(path.join(root, 'docs')).filter((f) => f.endsWith('.md')).map((f) => `docs/${f}`)];
const allDocText = {};
let kwsBlocks = 0;
for (const file of docs) {
  const text = fs.readFileSync(path.isAbsolute(file) ? file : path.join(root, file), 'utf8');
  allDocText[file] = text;
  const doc = parse(text);
  for (const s of doc.spans) checkSpan(file, s.line, s.text);
  // Paths in prose, outside code.
  const bare = doc.joined.replace(/(`+)(?:(?!\n\s*\n)[\s\S])+?\1/g, (s) => ' '.repeat(s.length));
  for (const m of bare.matchAll(/(?<![\w./-])((?:src|tests|web|layout|scripts|bench|dist|docs)\/[\w./*-]*[\w*])/g))
    {
      const p = m[1].replace(/\*\*$/, '').replace(/\.$/, '');
      if (!pathExists(p)) report(file, doc.lineAt(m.index), `no file or folder '${p}' in the tree`);
    }
  checkLinks(file, doc);
  for (const b of doc.blocks) {
    if (b.lang === 'kws') { runKws(file, b, ++kwsBlocks); continue; }
    b.lines.forEach((l, i) => {
      const line = b.line + 1 + i;
      if (['cpp', 'json'].includes(b.lang)) {
        const code = l.replace(/\/\/.*$/, '');
        for (const t of code.match(/[\w./-]+\.\w+|[\w]+\/[\w./-]+/g) || []) checkToken(file, line, t, l.trim());
        checkWords(file, line, code.replace(/"[^"]*"/g, (s) => (b.lang === 'json' ? s : '')), l.trim());
      } else {
        const code = l.replace(/(^|\s)#(\s.*)?$/, '');
        for (const raw of code.split(/\s+/)) {
          const t = raw.replace(/[`(),;]+/g, '').replace(/[.:]+$/, '');
          if (rootedPath(t)) checkToken(file, line, t, l.trim());
        }
        checkCommand(file, line, code);
      }
    });
  }
}

// ---- What the program has must be documented (only when the whole set is checked).
if (!given.length) {
  const everything = Object.values(allDocText).join('\n');
  for (const f of anyFlag)
    if (f !== '--help' && !new RegExp(`${f}(?![\\w-])`).test(everything)) report('README.md', 1, `the option '${f}' is documented nowhere`);
  const api = allDocText['docs/web-api.md'] || '';
  for (const r of routes) {
    const re = new RegExp(`${r.method || '(GET|POST)'} ${r.path.replace(/[.]/g, '\\.')}(?![\\w/-])`);
    if (!re.test(api)) report('docs/web-api.md', 1, `the route '${r.method || ''} ${r.path}' (src/app) is not documented`);
  }
  const script = allDocText['docs/script.md'] || '';
  for (const c of scriptCommands)
    if (!new RegExp('`' + c + '(?![\\w-])').test(script)) report('docs/script.md', 1, `the script command '${c}' is not documented`);
}
// Routes the web API document names must be registered.
for (const file of docs.filter((f) => f.endsWith('web-api.md'))) {
  const doc = parse(allDocText[file]);
  for (const m of allDocText[file].matchAll(/\b(GET|POST|PUT|DELETE|PATCH) (\/[\w\/.-]*[\w])/g)) {
    const line = allDocText[file].slice(0, m.index).split('\n').length;
    if (!routes.some((r) => r.path === m[2] && (!r.method || r.method === m[1])))
      report(file, line, `'${m[1]} ${m[2]}': no such route in src/app`);
  }
  void doc;
}

if (problems.length) {
  console.log(problems.join('\n'));
  console.log(`${problems.length} problem(s) in the documents`);
  process.exit(1);
}
console.log(`documents ok: ${docs.length} files, ${kwsBlocks} kws examples run`);
