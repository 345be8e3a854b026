import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startApp, shot, node} from './helpers.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

test('the page loads and shows the loading screen, then the main page', async () => {
  const {page, url} = app;
  await page.goto(url);
  await node(page, 'Canvas').waitFor();
  // A restart opens the app again: the loading screen comes first.
  await page.click('#restart');
  await node(page, 'LoadingTitle').waitFor({state: 'visible'});
  await shot(page, '01-loading');
  await page.waitForFunction(() => {
    const el = document.querySelector('[data-name="LoadingPanel"]');
    return !el || Number(getComputedStyle(el).opacity) === 0;
  }, null, {timeout: 5000});
  await node(page, 'MainTitle').waitFor({state: 'visible'});
  assert.equal(await node(page, 'MainTitle').innerText(), 'Kinwell');
  await node(page, 'HelloButton').waitFor({state: 'visible'});
  await shot(page, '02-main-page');
});

test('a tap reaches the server and changes what is drawn', async () => {
  const {page} = app;
  // Measured in the page: from the tap to the changed screen in the document (five taps).
  const times = await page.evaluate(async () => {
    const button = document.querySelector('[data-name="HelloButton"]');
    const stage = document.getElementById('stage');
    const out = [];
    for (let i = 0; i < 5; ++i) {
      const before = stage.querySelectorAll('[data-name="FloatingTextLabel"]').length;
      const t0 = performance.now();
      const drawn = new Promise((resolve) => {
        const obs = new MutationObserver(() => {
          if (stage.querySelectorAll('[data-name="FloatingTextLabel"]').length > before) {
            obs.disconnect();
            resolve();
          }
        });
        obs.observe(stage, {childList: true, subtree: true});
      });
      button.click();
      await drawn;
      out.push(performance.now() - t0);
      await new Promise((r) => setTimeout(r, 100));
    }
    return out;
  });
  const ms = [...times].sort((a, b) => a - b)[2];
  await node(page, 'FloatingTextLabel').first().waitFor({state: 'visible'});
  assert.equal(await node(page, 'FloatingTextLabel').first().innerText(), 'Hello there!');
  await shot(page, '03-floating-text');
  console.log(`tap to drawn: median ${ms.toFixed(1)} ms of ${times.map((t) => t.toFixed(1)).join(', ')}`);
  assert.ok(ms < 1000, `a tap took ${ms} ms to show`);
  // It leaves by itself 3 s after it came.
  await page.waitForFunction(() => !document.querySelector('[data-name="FloatingText"]'), null, {timeout: 6000});
});

test('a modal message opens and closes', async () => {
  const {page} = app;
  await node(page, 'MessageButton').click();
  await node(page, 'ModalHeader').waitFor({state: 'visible'});
  assert.equal(await node(page, 'ModalHeader').innerText(), 'Notification');
  // The close button comes in after half a second.
  await page.waitForFunction(() => {
    const el = document.querySelector('[data-name="CloseButton"]');
    return el && el.getBoundingClientRect().width > 20;
  }, null, {timeout: 3000});
  await shot(page, '04-modal-open');
  await node(page, 'CloseButton').click();
  await node(page, 'NotificationWindow').waitFor({state: 'detached', timeout: 3000});
  await shot(page, '05-modal-closed');
});

test('an action the layout does not bind is refused and changes nothing', async () => {
  const {page} = app;
  const before = await page.evaluate(() => document.body.dataset.version);
  const result = await page.evaluate(async () => {
    const title = [...document.querySelectorAll('[data-name="MainTitle"]')][0]._node.id;
    const out = [];
    for (const body of [{node: title, kind: 'tap'}, {node: title, kind: 'explode'}, 'not json', {node: 'x', kind: 'tap'}]) {
      const res = await fetch('/api/input', {method: 'POST', headers: {'Content-Type': 'application/json'},
        body: typeof body === 'string' ? body : JSON.stringify(body)});
      out.push({status: res.status, body: await res.json()});
    }
    return out;
  });
  // Only files under the web folder are served.
  const outside = await page.evaluate(async () => (await fetch('/../../../etc/passwd')).status);
  assert.notEqual(outside, 200);
  for (const r of result) {
    assert.equal(r.status, 400);
    assert.ok(typeof r.body.error === 'string' && r.body.error.length > 0);
  }
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(await page.evaluate(() => document.body.dataset.version), before);
  await node(page, 'MainTitle').waitFor({state: 'visible'});
  await shot(page, '06-after-refusal');
});
