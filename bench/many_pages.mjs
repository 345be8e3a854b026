// Taps while many pages are open: one client taps the intro's pager dots (each tap slides the
// pages, a few dozen scene versions) while N-1 other pages follow the scene, and the tap's
// round trip (POST to answer) is timed. Each page is its own connection, as tabs on several
// devices are, and does what the page does with each change: it reads the new version and,
// when the delivered notifications may have changed, asks for their list.
//
//   node bench/many_pages.mjs BUILD/kinwell [--pages 1,200] [--taps 20] [--runs 3]
//                             [--feed stream|poll|both] [--gap-ms 250]
//
// --feed poll follows the scene as pages did before the event stream: a waiting GET
// /api/scene?after=V&diff=1 in a loop (a page the server has no room for waits a second).
// Prints, per feed and page count, the median tap of each run, then min/median/max of those
// medians, how long it took until every page held the tapped version, and the ratio of the
// largest page count to the smallest. Run it pinned, e.g. `taskset -c 2-5 node ...`.
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

import {freePort} from '../tests/browser/free_port.mjs';

const argv = process.argv.slice(2);
const binary = argv[0];
const opt = (name, def) => {
  const i = argv.indexOf('--' + name);
  return i > 0 ? argv[i + 1] : def;
};
if (!binary || binary.startsWith('--')) {
  console.error('usage: node bench/many_pages.mjs BUILD/kinwell [--pages 1,200] [--taps 20] [--runs 3] [--feed stream|poll|both] [--gap-ms 250]');
  process.exit(2);
}
const pageCounts = opt('pages', '1,200').split(',').map(Number);
const taps = Number(opt('taps', '20'));
const runs = Number(opt('runs', '3'));
const gapMs = Number(opt('gap-ms', '250'));
const feeds = opt('feed', 'stream') === 'both' ? ['poll', 'stream'] : [opt('feed', 'stream')];

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
const fmtMs = (x) => (x >= 100 ? x.toFixed(0) : x.toFixed(2));

async function startServer() {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'kinwell-pagesbench-'));
  const port = await freePort();
  const proc = spawn(binary, ['serve', '--data', data, '--port', String(port), '--no-desktop-notifications'],
                     {stdio: ['ignore', 'pipe', process.env.KINWELL_BENCH_DEBUG ? 'inherit' : 'ignore']});
  await new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.on('data', (d) => { out += d; if (/running at/.test(out)) resolve(); });
    proc.on('exit', (code) => reject(new Error('kinwell exited ' + code)));
  });
  return {
    port,
    async stop() {
      const exited = new Promise((r) => proc.once('exit', r));
      proc.kill('SIGTERM');
      await exited;
      fs.rmSync(data, {recursive: true, force: true});
    },
  };
}

// One HTTP/1.1 connection kept open between requests as a browser keeps it (until the server
// closes it; then the next request opens another). Node's own agent closes an idle socket as
// soon as the server's keep-alive hint runs out, which a browser does not.
class Conn {
  constructor(port) { this.port = port; this.sock = null; this.queue = Promise.resolve(); }
  request(method, pathName, body) {
    const run = () => this.send(method, pathName, body, true);
    const p = this.queue.then(run, run);
    this.queue = p.catch(() => {});
    return p;
  }
  close() { if (this.sock) this.sock.destroy(); this.sock = null; }
  open() {
    return new Promise((resolve, reject) => {
      const s = net.connect(this.port, '127.0.0.1', () => resolve(s));
      s.setNoDelay(true);
      s.on('error', reject);
      s.on('close', () => { if (this.sock === s) this.sock = null; });
    });
  }
  async send(method, pathName, body, mayRetry) {
    const reused = !!this.sock;
    if (!this.sock) this.sock = await this.open();
    const s = this.sock;
    const text = body ? JSON.stringify(body) : '';
    s.write(`${method} ${pathName} HTTP/1.1\r\nHost: 127.0.0.1:${this.port}\r\n` +
            (body ? `Content-Type: application/json\r\nContent-Length: ${Buffer.byteLength(text)}\r\n` : '') +
            '\r\n' + text);
    try {
      return await new Promise((resolve, reject) => {
        let buf = Buffer.alloc(0);
        const done = (err, res) => {
          s.off('data', onData); s.off('close', onClose); s.off('error', onClose);
          err ? reject(err) : resolve(res);
        };
        const onData = (d) => {
          buf = Buffer.concat([buf, d]);
          const head = buf.indexOf('\r\n\r\n');
          if (head < 0) return;
          const lines = buf.subarray(0, head).toString().split('\r\n');
          const m = /Content-Length: *(\d+)/i.exec(lines.join('\n'));
          const len = m ? Number(m[1]) : 0;
          if (buf.length < head + 4 + len) return;
          const res = {status: Number(lines[0].split(' ')[1]), body: buf.subarray(head + 4, head + 4 + len).toString()};
          if (/^Connection: *close/im.test(lines.join('\n'))) { s.destroy(); if (this.sock === s) this.sock = null; }
          done(null, res);
        };
        const onClose = () => done(Object.assign(new Error('closed'), {early: buf.length === 0}));
        s.on('data', onData);
        s.on('close', onClose);
        s.on('error', onClose);
      });
    } catch (e) {
      if (this.sock === s) this.sock = null;
      s.destroy();
      // A kept connection the server closed as the request went out: sent again, as a browser does.
      if (reused && e.early && mayRetry) return this.send(method, pathName, body, false);
      throw e;
    }
  }
}

// A page following the scene. `version` is what it holds; stop() ends it.
class Page {
  constructor(port, feed, id) {
    this.port = port;
    this.feed = feed;
    this.id = id;
    // The feed's connection and one for the page's other requests, as a browser uses two.
    this.feedConn = new Conn(port);
    this.otherConn = new Conn(port);
    this.version = 0;
    this.soundNext = null;
    this.notificationsSeen = null;
    this.notifTimer = null;
    this.stopped = false;
    this.ready = new Promise((r) => { this.becameReady = r; });
  }
  start() { (this.feed === 'poll' ? this.poll() : this.stream()).catch(() => {}); }
  stop() {
    this.stopped = true;
    clearTimeout(this.notifTimer);
    if (this.req) this.req.destroy();
    this.feedConn.close();
    this.otherConn.close();
  }
  // As the page: the list is asked for 300 ms after the last change that may have brought one.
  notificationsMayHaveChanged() {
    clearTimeout(this.notifTimer);
    this.notifTimer = setTimeout(() => {
      if (!this.stopped) this.otherConn.request('GET', '/api/notifications').catch(() => {});
    }, 300);
  }
  async poll() {
    while (!this.stopped) {
      const q = `after=${this.version}` + (this.version ? '&diff=1' : '') + (this.soundNext === null ? '' : `&sounds=${this.soundNext}`);
      let data;
      try {
        const r = await this.feedConn.request('GET', '/api/scene?' + q);
        data = JSON.parse(r.body);
      } catch {
        if (!this.stopped) await sleep(1000);
        continue;
      }
      this.soundNext = data.soundNext;
      this.becameReady();
      if (data.busy && data.version === this.version) await sleep(1000);
      if (data.version !== this.version) {
        this.version = data.version;
        this.notificationsMayHaveChanged();
      }
    }
  }
  async stream() {
    await new Promise((resolve) => {
      const req = http.get({host: '127.0.0.1', port: this.port, agent: false,
                            path: `/api/events?page=bench-${this.id}&after=0`}, (res) => {
        let buf = '';
        res.setEncoding('utf8');
        res.on('data', (d) => {
          buf += d;
          for (let i; (i = buf.indexOf('\n\n')) >= 0;) {
            const block = buf.slice(0, i);
            buf = buf.slice(i + 2);
            const line = block.split('\n').find((l) => l.startsWith('data:'));
            if (!line) continue;
            const data = JSON.parse(line.slice(5));
            this.version = data.version;
            this.becameReady();
            if (this.notificationsSeen !== null && data.notifications !== this.notificationsSeen)
              this.notificationsMayHaveChanged();
            this.notificationsSeen = data.notifications;
          }
        });
        res.on('end', resolve);
        res.on('error', resolve);
      });
      req.on('error', resolve);
      this.req = req;
    });
  }
}

async function measure(feed, count) {
  const server = await startServer();
  const pages = [];
  try {
    for (let i = 0; i < count; ++i) pages.push(new Page(server.port, feed, i));
    for (const p of pages) p.start();
    let timer;
    const ready = await Promise.race([Promise.all(pages.map((p) => p.ready)).then(() => true),
                                      new Promise((r) => { timer = setTimeout(() => r(false), 60000); })]);
    clearTimeout(timer);
    if (!ready) throw new Error(`${pages.filter((p) => !p.version).length} of ${count} pages got nothing in a minute`);
    // A tap comes after a pause longer than the server keeps an idle connection (1 s): each
    // one opens a connection of its own, as a person's tap does.
    const tap = (body) => new Conn(server.port).request('POST', '/api/input', body);
    const {body} = await new Conn(server.port).request('GET', '/api/scene');
    const dots = [];
    const walk = (n) => { if (n.name === 'PagerDot') dots.push(n.id); (n.children || []).forEach(walk); };
    JSON.parse(body).scene.roots.forEach(walk);
    if (dots.length < 2) throw new Error('no pager dots to tap');
    const tapMs = [], fanMs = [];
    const statuses = new Map();
    const watchers = pages.slice(1);  // pages[0] is the tapping page's own feed
    for (let i = 0; i < taps; ++i) {
      const t0 = performance.now();
      const r = await tap({node: dots[(i + 1) % 2], kind: 'tap'});
      tapMs.push(performance.now() - t0);
      statuses.set(r.status, (statuses.get(r.status) || 0) + 1);
      const tapped = r.status === 200 ? JSON.parse(r.body).version : 0;
      // Every page holds the tapped version (or later); given up after 15 s.
      while (watchers.some((p) => p.version < tapped) && performance.now() - t0 < 15000) await sleep(2);
      fanMs.push(performance.now() - t0);
      await sleep(gapMs);
    }
    return {tap: median(tapMs), fan: median(fanMs), max: Math.max(...tapMs),
            statuses: [...statuses].map(([s, n]) => `${s}x${n}`).join(' ')};
  } finally {
    for (const p of pages) p.stop();
    await server.stop();
  }
}

for (const feed of feeds) {
  const summary = new Map();
  for (let run = 0; run < runs; ++run) {
    for (const count of pageCounts) {
      const r = await measure(feed, count);
      console.log(`${feed} run ${run + 1}: ${count} pages: tap median ${fmtMs(r.tap)} ms (max ${fmtMs(r.max)}), ` +
                  `every page holds it after ${fmtMs(r.fan)} ms (median); answers ${r.statuses}`);
      if (!summary.has(count)) summary.set(count, []);
      summary.get(count).push(r);
    }
  }
  const line = (count) => {
    const t = summary.get(count).map((r) => r.tap), f = summary.get(count).map((r) => r.fan);
    return `${count} pages: tap ${fmtMs(Math.min(...t))} / ${fmtMs(median(t))} / ${fmtMs(Math.max(...t))} ms, ` +
           `every page ${fmtMs(Math.min(...f))} / ${fmtMs(median(f))} / ${fmtMs(Math.max(...f))} ms`;
  };
  console.log(`${feed}: min / median / max of ${runs} runs' medians, ${taps} taps each`);
  for (const count of pageCounts) console.log('  ' + line(count));
  const lo = pageCounts[0], hi = pageCounts[pageCounts.length - 1];
  const ratios = summary.get(hi).map((r, i) => r.tap / summary.get(lo)[i].tap);
  console.log(`  ${feed}: tap at ${hi} pages / at ${lo}: ${Math.min(...ratios).toFixed(2)} / ${median(ratios).toFixed(2)} / ${Math.max(...ratios).toFixed(2)}`);
}
