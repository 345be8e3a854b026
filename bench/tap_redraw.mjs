// Tap -> redrawn screen beside a bare round trip, measured in one page and one run: each hug
// tap (click to the card's count changing on screen) is paired with a POST the server refuses
// at once plus one DOM write, and with a bare fdatasync in the data directory (the floor of a
// durable tap). Prints the medians and their ratios.
//
//   node bench/tap_redraw.mjs BUILD/kinwell DATA_DIR [TAPS]
//
// DATA_DIR holds stored tasks (see docs/performance.md); it is copied first,
// so runs start alike. Uses Debian's chromium and the browser tests' playwright-core.
import {spawn, execFileSync} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';

import {node, passIntro, scrollCardList, versionAtRest} from '../tests/browser/helpers.mjs';

const {chromium} = createRequire(new URL('../tests/browser/package.json', import.meta.url))('playwright-core');
const [binary, source, tapsArg] = process.argv.slice(2);
if (!binary || !source) {
  console.error('usage: node bench/tap_redraw.mjs BUILD/kinwell DATA_DIR [TAPS]');
  process.exit(2);
}
const data = fs.mkdtempSync(path.join(os.tmpdir(), 'kinwell-tapbench-'));
fs.cpSync(source, data, {recursive: true});
const settled = (page) => versionAtRest(page, 250, 5000);
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };

// The benchmarks store their tasks on 2025-01-06; the clock starts there so none has expired.
const proc = spawn(binary, ['serve', '--data', data, '--port', String(20000 + (process.pid % 20000)),
                            '--clock-start', '2025-01-06 09:00:00'],
                   {stdio: ['ignore', 'pipe', 'ignore']});
const url = await new Promise((resolve, reject) => {
  let out = '';
  proc.stdout.on('data', (d) => {
    out += d;
    const m = out.match(/running at (http:\/\/\S+)/);
    if (m) resolve(m[1]);
  });
  proc.on('exit', (code) => reject(new Error('kinwell exited ' + code)));
});
const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const executablePath = execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
const browser = await chromium.launch({executablePath, headless: true, args});
try {
  const page = await browser.newPage({viewport: {width: 900, height: 940}});
  // KINWELL_BENCH_REDUCED_MOTION=1: the page prefers reduced motion.
  if (process.env.KINWELL_BENCH_REDUCED_MOTION) await page.emulateMedia({reducedMotion: 'reduce'});
  await page.goto(url);
  await page.waitForSelector('[data-name="IntroContinue"], [data-name="CreateTaskButton"]');
  // With a full list the create button may sit under the cards: the intro's last wait is moot.
  page.setDefaultTimeout(5000);
  if (await node(page, 'IntroContinue').isVisible()) await passIntro(page).catch((e) => { if (process.env.KINWELL_BENCH_DEBUG) console.error(e); });
  page.setDefaultTimeout(30000);
  await node(page, 'HugButton').first().waitFor({state: 'visible'});
  // KINWELL_BENCH_ALL_ROWS=1: the list is scrolled to its end, batch by batch, until no new
  // row comes (the list builds rows as they come into view, and may drop those far above).
  if (process.env.KINWELL_BENCH_ALL_ROWS) {
    const rows = () => page.evaluate(() => {
      const b = document.querySelectorAll('[data-name="HugButton"]');
      return b.length ? `${b.length}:${b[0]._node.id}:${b[b.length - 1]._node.id}` : '';
    });
    for (let seen = '', now = await rows(); now !== seen; seen = now, now = await rows()) {
      await scrollCardList(page, true);
      await page.waitForFunction((was) => {
        const b = document.querySelectorAll('[data-name="HugButton"]');
        return `${b.length}:${b[0]._node.id}:${b[b.length - 1]._node.id}` !== was;
      }, now, {timeout: 3000}).catch(() => {});
      await settled(page);
    }
  }
  const cards = await node(page, 'HugButton').count();
  // Three hugs a card at most: the stored tasks have four left, and the fifth ends the task.
  const taps = Math.min(Number(tapsArg || 50), cards * 3);
  const tap = [], bare = [], sync = [];
  // The floor of a durable tap: a bare 4 KiB write + fdatasync in the data directory, taken
  // between the taps (the hug's commit pays one).
  const floorFd = fs.openSync(path.join(data, 'bench-fdatasync'), 'w');
  const floorBlock = Buffer.alloc(4096, 1);
  // KINWELL_BENCH_PROFILE=N: the page's JavaScript profiled over the taps (Chromium's
  // profiler); the N functions with the most time of their own are printed.
  const profileTop = Number(process.env.KINWELL_BENCH_PROFILE || 0);
  const cdp = profileTop ? await page.context().newCDPSession(page) : null;
  if (cdp) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', {interval: 100});
    await cdp.send('Profiler.start');
  }
  for (let i = 0; i < taps; ++i) {
    tap.push(await page.evaluate((k) => new Promise((resolve, reject) => {
      performance.clearResourceTimings();
      const btn = document.querySelectorAll('[data-name="HugButton"]')[k];
      let card = btn;
      while (card && !card.querySelector('[data-name="TxtTaskProgress"]')) card = card.parentElement;
      const count = card.querySelector('[data-name="TxtTaskProgress"]');
      const was = count.textContent;
      const timer = setTimeout(() => reject(new Error('no redraw')), 10000);
      const t0 = performance.now();
      const obs = new MutationObserver(() => {
        if (count.textContent === was) return;
        obs.disconnect();
        clearTimeout(timer);
        // Where the time went, from the input's resource timing: the click to the request,
        // the server (to the answer's first byte), the answer's body, the answer to the redraw.
        const now = performance.now();
        const r = performance.getEntriesByType('resource').filter((e) => e.name.includes('/api/input')).pop();
        resolve(r ? [now - t0, r.startTime - t0, r.responseStart - r.startTime, r.responseEnd - r.responseStart, now - r.responseEnd]
                  : [now - t0, NaN, NaN, NaN, NaN]);
      });
      obs.observe(count, {subtree: true, childList: true, characterData: true});
      btn.click();
    }), i % cards));
    // The bare round trip is taken on a settled page: once the hug's updates have stopped
    // coming (no new version for 250 ms), as the page is when the next tap comes.
    await settled(page);
    bare.push(await page.evaluate(async () => {
      const t0 = performance.now();
      const res = await fetch('/api/input', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{}'});
      await res.text();
      document.body.dataset.bench = String(t0);
      return performance.now() - t0;
    }));
    const s0 = process.hrtime.bigint();
    fs.writeSync(floorFd, floorBlock, 0, floorBlock.length, 0);
    fs.fdatasyncSync(floorFd);
    sync.push(Number(process.hrtime.bigint() - s0) / 1e6);
  }
  fs.closeSync(floorFd);
  if (cdp) {
    const {profile} = await cdp.send('Profiler.stop');
    const self = new Map();
    const dt = new Map();
    profile.samples.forEach((id, i) => dt.set(id, (dt.get(id) || 0) + (profile.timeDeltas[i] || 0)));
    let total = 0;
    for (const n of profile.nodes) {
      const us = dt.get(n.id) || 0;
      total += us;
      const f = n.callFrame;
      const key = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}`;
      self.set(key, (self.get(key) || 0) + us);
    }
    const top = [...self].sort((a, b) => b[1] - a[1]).slice(0, profileTop);
    for (const [k, us] of top) console.log(`${(us / 1000).toFixed(1).padStart(8)} ms ${(100 * us / total).toFixed(1).padStart(5)} %  ${k}`);
  }
  const drawn = await page.evaluate(() => document.querySelectorAll('[data-name]').length);
  const part = (j) => median(tap.map((x) => x[j])).toFixed(1);
  console.log(`median split: click to request ${part(1)} ms, server ${part(2)} ms, answer body ${part(3)} ms, answer to redraw ${part(4)} ms`);
  const t = median(tap.map((x) => x[0])), b = median(bare), f = median(sync);
  console.log(`cards=${cards} nodes drawn=${drawn} taps=${taps} tap->redraw median ${t.toFixed(1)} ms (min ${Math.min(...tap.map((x) => x[0])).toFixed(1)}, max ${Math.max(...tap.map((x) => x[0])).toFixed(1)}); ` +
              `bare round trip median ${b.toFixed(1)} ms; ratio ${(t / b).toFixed(2)}; ` +
              `bare fdatasync median ${f.toFixed(2)} ms; tap / (round trip + fdatasync) ${(t / (b + f)).toFixed(2)}`);
} finally {
  await browser.close();
  proc.kill('SIGTERM');
  await new Promise((r) => proc.once('exit', r));
  fs.rmSync(data, {recursive: true, force: true});
}
