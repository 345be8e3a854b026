import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startApp, shot, node} from './helpers.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

test('the page loads and shows the loading screen, then the intro', async () => {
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
  // A fresh data folder: the intro comes first.
  await node(page, 'TutorialWelcomeTitle').waitFor({state: 'visible'});
  assert.equal(await node(page, 'TutorialWelcomeTitle').innerText(), 'Welcome to Kinwell');
  await shot(page, '02-intro');
});

test('a tap reaches the server and changes what is drawn', async () => {
  const {page} = app;
  await node(page, 'IntroContinue').click();
  await node(page, 'GenderTitle').waitFor({state: 'visible'});
  await page.waitForTimeout(600);
  // Measured in the page: from the tap to the changed screen in the document (five taps on
  // the two gender buttons in turn; the outline moves to the one tapped).
  const times = await page.evaluate(async () => {
    const stage = document.getElementById('stage');
    const out = [];
    for (let i = 0; i < 5; ++i) {
      const [button, outline] = i % 2 === 0 ? ['GenderFemale', 'OutlineFemale'] : ['GenderMale', 'OutlineMale'];
      const t0 = performance.now();
      const drawn = new Promise((resolve) => {
        const obs = new MutationObserver(() => {
          if (stage.querySelector(`[data-name="${outline}"]`)) {
            obs.disconnect();
            resolve();
          }
        });
        obs.observe(stage, {childList: true, subtree: true});
      });
      stage.querySelector(`[data-name="${button}"]`).click();
      await drawn;
      out.push(performance.now() - t0);
      await new Promise((r) => setTimeout(r, 100));
    }
    return out;
  });
  const ms = [...times].sort((a, b) => a - b)[2];
  await node(page, 'OutlineFemale').waitFor({state: 'visible'});
  assert.equal(await node(page, 'OutlineMale').count(), 0);
  await shot(page, '03-gender');
  console.log(`tap to drawn: median ${ms.toFixed(1)} ms of ${times.map((t) => t.toFixed(1)).join(', ')}`);
  assert.ok(ms < 1000, `a tap took ${ms} ms to show`);
});

test('a modal message opens and closes', async () => {
  const {page} = app;
  // Through the rest of the intro to the privacy panel, whose "What is shared?" opens one.
  await node(page, 'GenderContinue').click();
  await page.waitForTimeout(600);
  await node(page, 'AvatarLater').click();
  await node(page, 'IntroTutorialPage').waitFor({state: 'detached'});
  await page.waitForTimeout(600);
  await node(page, 'MainButton').click();
  await node(page, 'PrivacyAbout').click();
  await node(page, 'ModalHeader').waitFor({state: 'visible'});
  assert.equal(await node(page, 'ModalHeader').innerText(), 'What is shared');
  // The close button comes in after half a second.
  await page.waitForFunction(() => {
    const el = document.querySelector('[data-name="CloseButton"]');
    return el && el.getBoundingClientRect().width > 20;
  }, null, {timeout: 3000});
  await shot(page, '04-modal-open');
  // The longest message the app shows, the list of what is shared, fits its panel.
  const fits = await page.evaluate(() => {
    const body = document.querySelector('[data-name="ModalBody"]');
    return body.scrollHeight <= body.clientHeight + 1;
  });
  assert.ok(fits, 'the modal text runs past its panel');
  await node(page, 'CloseButton').click();
  await node(page, 'NotificationWindow').waitFor({state: 'detached', timeout: 3000});
  await shot(page, '05-modal-closed');
});

test('an action the layout does not bind is refused and changes nothing', async () => {
  const {page} = app;
  const before = await page.evaluate(() => document.body.dataset.version);
  const result = await page.evaluate(async () => {
    const title = [...document.querySelectorAll('[data-name="UpperLevelLabel"]')][0]._node.id;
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
  await node(page, 'UpperLevelLabel').waitFor({state: 'visible'});
  await shot(page, '06-after-refusal');
});
