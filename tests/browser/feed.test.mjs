// The page's event stream when the server goes away and comes back: the page says it is not
// answered, then follows the new server on its own and draws what that one holds.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {spawn} from 'node:child_process';
import {startApp, node, versionAtRest} from './helpers.mjs';

let app, second;
before(async () => { app = await startApp(); });
after(async () => {
  if (second && second.exitCode === null) {
    const exited = new Promise((r) => second.once('exit', r));
    second.kill('SIGTERM');
    await exited;
  }
  await app?.stop();
});

// `kinwell serve` again on the same port and data folder; resolves once it answers.
function serveAgain(url, data) {
  const port = new URL(url).port;
  const proc = spawn(process.env.KINWELL_BINARY, ['serve', '--data', data, '--port', port],
                     {stdio: ['ignore', 'pipe', 'pipe']});
  return new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.on('data', (d) => { out += d; if (/running at/.test(out)) resolve(proc); });
    proc.on('exit', (code) => reject(new Error('kinwell exited ' + code)));
  });
}

// The drawn nodes and the server's scene, once the page shows the server's version.
async function drawnAndServed(page) {
  for (let i = 0; i < 50; ++i) {
    const got = await page.evaluate(async () => {
      const {version, scene} = await (await fetch('/api/scene')).json();
      if (String(version) !== document.body.dataset.version) return null;
      const ids = [];
      const walk = (n) => { ids.push(n.id); (n.children || []).forEach(walk); };
      scene.roots.forEach(walk);
      const drawn = [...document.querySelectorAll('#stage *')].filter((e) => e._node).map((e) => e._node.id);
      return {server: ids.sort((a, b) => a - b), drawn: drawn.sort((a, b) => a - b)};
    });
    if (got) return got;
    await page.waitForTimeout(100);
  }
  return null;
}

test('a page whose server stops says so, and follows the server started again', async () => {
  const {page, url, proc, data} = app;
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  await page.goto(url);
  await node(page, 'IntroContinue').waitFor({state: 'visible'});
  await versionAtRest(page);

  const exited = new Promise((r) => proc.once('exit', r));
  proc.kill('SIGTERM');
  await exited;
  await page.waitForFunction(() => document.getElementById('status').textContent === 'The app is not answering…');

  second = await serveAgain(url, data);
  // Nothing is clicked: the page finds the new server by itself.
  await page.waitForFunction(() => document.getElementById('status').textContent === '', null, {timeout: 10000});
  await versionAtRest(page);
  const got = await drawnAndServed(page);
  assert.ok(got, 'the page did not reach the new server\'s version');
  assert.deepEqual(got.drawn, got.server);
  // And it is live: a tap on the new server is drawn.
  await node(page, 'IntroContinue').click();
  await node(page, 'GenderTitle').waitFor({state: 'visible'});
  // The browser notes the refused connections while the server was away; nothing else.
  assert.deepEqual(problems.filter((p) => !/Failed to load resource|ERR_CONNECTION_REFUSED|EventSource/.test(p)), []);
});
