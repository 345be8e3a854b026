import {test} from 'node:test';
import assert from 'node:assert/strict';
import {startApp, shot} from './helpers.mjs';

test('with --virtual-clock the side panel moves the clock forward', async () => {
  const app = await startApp(['--virtual-clock']);
  try {
    const {page, url} = app;
    await page.goto(url);
    await page.locator('#clock').waitFor({state: 'visible'});
    await page.waitForFunction(() => document.getElementById('now').textContent.length > 0);
    const before = await page.locator('#now').innerText();
    await page.click('#clock button[data-days="1"]');
    await page.waitForFunction((b) => document.getElementById('now').textContent !== b, before);
    const after = await page.locator('#now').innerText();
    const day = (s) => new Date(s.replace(/(\d+)\/(\d+)\/(\d+)/, '$3-$1-$2').replace(' ', 'T'));
    // A day, plus the few seconds the clock ran meanwhile.
    const hours = (day(after) - day(before)) / 3600000;
    assert.ok(hours >= 24 && hours < 24.01, `moved by ${hours} hours`);
    await shot(page, '07-clock-moved');
  } finally {
    await app.stop();
  }
});

test('on the real clock the clock control is hidden and refused', async () => {
  const app = await startApp();
  try {
    const {page, url} = app;
    await page.goto(url);
    await page.waitForFunction(() => document.getElementById('now').textContent.length > 0);
    assert.equal(await page.locator('#clock').isVisible(), false);
    const status = await page.evaluate(async () => (await fetch('/api/clock', {method: 'POST',
      headers: {'Content-Type': 'application/json'}, body: '{"days": 1}'})).status);
    assert.equal(status, 400);
  } finally {
    await app.stop();
  }
});
