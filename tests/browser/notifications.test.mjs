import {test} from 'node:test';
import assert from 'node:assert/strict';
import {startApp, shot} from './helpers.mjs';

// The browser's notifications, recorded: what the page would show the person.
function recordNotifications() {
  window.__shown = [];
  window.Notification = class {
    constructor(title, options) { window.__shown.push({title, body: options.body, tag: options.tag}); window.__last = this; }
    static get permission() { return 'granted'; }
    static requestPermission() { return Promise.resolve('granted'); }
    close() {}
  };
}

const listings = (page) => page.evaluate(() => Number(document.getElementById('notifications').dataset.listings || 0));
const listed = (page, n) => page.waitForFunction(
  (k) => Number(document.getElementById('notifications').dataset.listings || 0) >= k, n);

// The app on a virtual clock, its page open with the browser's notifications recorded.
async function openApp() {
  const app = await startApp(['--virtual-clock']);
  await app.page.addInitScript(recordNotifications);
  await app.page.goto(app.url);
  await app.page.locator('#clock').waitFor({state: 'visible'});
  await app.page.waitForFunction(() => Number(document.body.dataset.version) > 0);
  return app;
}

test('a notification delivered while the page is open is listed with its time, shown by the browser and kept across a restart', async () => {
  const app = await openApp();
  try {
    const {page} = app;
    await page.check('#browser-notify');
    await listed(page, 1); // the first list is the baseline: nothing new in it
    assert.equal(await page.evaluate(() => window.__shown.length), 0);

    // The first miss-you notification fires 3 to 5 hours after a launch (its text is drawn
    // at random from a few).
    await page.click('#clock button[data-hours="6"]');
    const item = page.locator('#notifications li button').first();
    await item.waitFor({state: 'visible', timeout: 5000});
    assert.match(await item.locator('time').innerText(), /^\w{3} \d+ \w{3}, \d\d:\d\d$/);
    const titles = () => page.locator('#notifications li button strong').allInnerTexts();
    const listedTitles = await titles();
    await page.waitForFunction((n) => window.__shown.length === n, listedTitles.length);
    const shown = await page.evaluate(() => window.__shown.map((n) => n.title));
    assert.deepEqual(shown, [...listedTitles].reverse(), 'each new one shown, oldest first');
    await shot(page, 'notifications-listed');

    // Clicking one opens the app from it, as a launch from a notification does.
    const opened = page.waitForResponse((r) => r.url().endsWith('/api/notifications/open'));
    await page.evaluate(() => window.__last.onclick());
    assert.equal((await opened).status(), 200);
    // A launch reschedules the series; what was delivered stays listed and is not shown again.
    const before = await listings(page);
    await page.click('#restart');
    await listed(page, before + 1);
    const after = await titles();
    for (const t of listedTitles) assert.ok(after.includes(t), `${t} is still listed: ${after}`);
    const shownAfter = await page.evaluate(() => window.__shown.map((n) => n.title));
    assert.deepEqual(shownAfter.slice(0, shown.length), shown);
    assert.equal(shownAfter.length, shown.length + (after.length - listedTitles.length), 'each shown once');
  } finally {
    await app.stop();
  }
});

test('with the switch off nothing is shown by the browser, and the list still updates', async () => {
  const app = await openApp();
  try {
    const {page} = app;
    assert.equal(await page.isChecked('#browser-notify'), false);
    await page.click('#clock button[data-hours="6"]');
    await page.locator('#notifications li button').first().waitFor({state: 'visible', timeout: 5000});
    assert.equal(await page.evaluate(() => window.__shown.length), 0);
  } finally {
    await app.stop();
  }
});
