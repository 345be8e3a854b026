// Visits over three virtual days: the page is open, then closed, the clock moves a day, the
// page opens again; each return is a new start (the row of days steps, the meter sinks, the
// miss-you series counts from the return), while a return within the half hour keeps the
// screen.
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import {startApp, shot, node, passIntro, openCreation, settle} from './helpers.mjs';

const meter = (page) => page.getByRole('progressbar', {name: 'Endorphins'});
// The meter as drawn once its bar has come to rest (a launch animates it from the old value).
async function drawnMeter(page) {
  let last = null, same = 0;
  for (;;) {
    const v = Number(await meter(page).getAttribute('aria-valuenow'));
    same = v === last ? same + 1 : 0;
    if (same >= 6) return v;
    last = v;
    await page.waitForTimeout(250);
  }
}

// Moves the virtual clock as the side panel does, with no page looking.
async function clockForward(url, body) {
  const res = await fetch(new URL('/api/clock', url), {
    method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body),
  });
  assert.equal(res.status, 200, await res.text());
}

// Whether the named node is drawn on the phone (a closed sheet waits beside it).
function onPhone(page, name) {
  return page.evaluate((n) => {
    const el = document.querySelector(`[data-name="${n}"]`);
    if (!el) return false;
    const r = el.getBoundingClientRect(), p = document.getElementById('phone').getBoundingClientRect();
    return r.width > 0 && r.right > p.left && r.left < p.right && r.bottom > p.top && r.top < p.bottom;
  }, name);
}

async function openPage(app) {
  const page = await app.browser.newPage({viewport: {width: 900, height: 940}, bypassCSP: true});
  await page.goto(app.url);
  await page.waitForFunction(() => document.getElementById('now').textContent.length > 0);
  await node(page, 'CreateTaskButton').waitFor({state: 'visible'});
  await settle(page);
  return page;
}

// Stops the server and reads its store with `kinwell script` (the lock goes with the server).
async function stored(app, lines) {
  await app.browser.close();
  const exited = new Promise((r) => app.proc.once('exit', r));
  app.proc.kill('SIGTERM');
  await exited;
  return execFileSync(process.env.KINWELL_BINARY, ['script', '--data', app.data, '-'],
                      {input: lines.join('\n') + '\n'}).toString();
}

test('three days of visits: closed, a day on, opened again is a new start each time', async () => {
  const app = await startApp(['--clock-start', '2025-01-06 10:00:00']);
  try {
    let page = app.page;
    await page.goto(app.url);
    await page.waitForFunction(() => document.getElementById('now').textContent.length > 0);
    await passIntro(page);
    const launch = () => page.evaluate(async () => (await (await fetch('/api/info')).json()).launch);
    const first = await launch();
    const meters = [await drawnMeter(page)];

    for (let day = 1; day <= 2; ++day) {
      await page.close();  // the tab is closed: hidden at once
      await clockForward(app.url, {days: 1});
      page = await openPage(app);
      assert.equal(await launch(), first + day, `day ${day}: a new start`);
      meters.push(await drawnMeter(page));
      await shot(page, `visits-day-${day + 1}`);
    }
    assert.ok(meters[1] < meters[0] && meters[2] < meters[1], `the meter sinks: ${meters}`);

    // Ten minutes hidden, then back: the creation screen is where it was.
    await openCreation(page, 'ChoiceSimple');
    const hide = (visible) => page.evaluate((v) => {
      Object.defineProperty(document, 'visibilityState', {value: v ? 'visible' : 'hidden', configurable: true});
      document.dispatchEvent(new Event('visibilitychange'));
    }, visible);
    const answered = () => page.waitForResponse((r) => r.url().endsWith('/api/page'));
    let reply = answered();
    await hide(false);
    await reply;
    await page.evaluate(async () => {
      await fetch('/api/clock', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{"hours": 0.1}'});
    });
    reply = answered();
    await hide(true);
    assert.equal((await (await reply).json()).restarted, false);
    assert.equal(await onPhone(page, 'NewTaskCreateButton'), true);
    assert.equal(await launch(), first + 2);

    // An hour hidden with the sheet open: the return is a new start, on the main screen.
    reply = answered();
    await hide(false);
    await reply;
    await clockForward(app.url, {hours: 1});
    reply = answered();
    await hide(true);
    assert.equal((await (await reply).json()).restarted, true);
    await page.waitForFunction(() => !document.querySelector('[data-name="NewTaskCreateButton"]') ||
      document.querySelector('[data-name="NewTaskCreateButton"]').getBoundingClientRect().left >=
        document.getElementById('phone').getBoundingClientRect().right);
    assert.equal(await onPhone(page, 'CreateTaskButton'), true);
    assert.equal(await launch(), first + 3);

    const drawn = meters[2];
    const out = await stored(app, ['pref LastDayEntryChecked', 'pref EndorphinsAmount',
                                   'pref EndorphinsCap', 'notifications']);
    assert.match(out, /LastDayEntryChecked = text "01\/08\/2025 00:00:00"/, 'the row steps to Wednesday');
    const amount = Number(/EndorphinsAmount = float (\S+)/.exec(out)[1]);
    const cap = Number(/EndorphinsCap = float (\S+)/.exec(out)?.[1] ?? 100);
    assert.ok(Math.abs(drawn - Math.round((amount / cap) * 100)) <= 1, `drawn ${drawn}, stored ${amount}/${cap}`);
    // The series counts from the last return (11:06): its first one comes three to five hours on.
    const scheduled = out.split('\n').filter((l) => / scheduled /.test(l));
    assert.equal(scheduled.length, 5, out);
    assert.match(scheduled[0], / scheduled 01\/08\/2025 1[4-6]:/);
    // What was delivered fell due while the page was closed, before Wednesday's return.
    const sortable = (t) => t.replace(/(\d\d)\/(\d\d)\/(\d{4})/, '$3-$1-$2');
    const delivered = out.split('\n').filter((x) => / delivered /.test(x));
    assert.ok(delivered.length >= 2, out);
    for (const l of delivered) {
      const at = sortable(/ delivered (\S+ \S+)/.exec(l)[1]);
      assert.ok(at < '2025-01-08 10:01:00', `delivered only while away: ${l}`);
    }
  } finally {
    fs.rmSync(app.data, {recursive: true, force: true});
    await app.stop();
  }
});

test('a page that stays visible gets no miss-you notification, and a reminder shows as a banner', async () => {
  // Steps shorter than the time away are sat through by the visible page.
  const app = await startApp(['--clock-start', '2025-01-06 10:00:00', '--away-after', '2d']);
  try {
    const {page} = app;
    await page.goto(app.url);
    await page.waitForFunction(() => document.getElementById('now').textContent.length > 0);
    await passIntro(page);
    // A task for Mom until Wednesday night: its reminder comes early on Wednesday.
    await openCreation(page, 'ChoiceSimple');
    await node(page, 'HugPersonChoiceItem').first().click();
    await node(page, 'NewTaskCreateButton').click();
    await node(page, 'SimpleTaskP').waitFor({state: 'visible'});
    await settle(page);
    const listings = () => page.evaluate(() => Number(document.getElementById('notifications').dataset.listings || 0));
    for (const hours of [24, 6, 6, 6, 6]) {
      const before = await listings();
      const r = await page.evaluate(async (h) => (await fetch('/api/clock', {method: 'POST',
        headers: {'Content-Type': 'application/json'}, body: JSON.stringify({hours: h})})).status, hours);
      assert.equal(r, 200);
      await page.waitForFunction((n) => Number(document.getElementById('notifications').dataset.listings || 0) > n, before);
    }
    const banner = page.locator('#banner');
    await banner.waitFor({state: 'visible', timeout: 10000});
    assert.match(await banner.locator('span').innerText(), /^It's time to hug your Mom/);
    await shot(page, 'visits-banner');
    // The side panel lists what was delivered: the reminder and nothing of the miss-you series.
    const titles = await page.locator('#notifications li button span').allInnerTexts();
    assert.equal(titles.length, 1, `${titles}`);
    assert.match(titles[0], /^It's time to hug your Mom/);
    const info = await page.evaluate(async () => (await fetch('/api/info')).json());
    assert.equal(info.launch, 1, 'no new start while the page looked');
    // Tapping the banner opens the app from the notification, as the list does.
    const opened = page.waitForResponse((r) => r.url().endsWith('/api/notifications/open'));
    await banner.click();
    assert.equal((await opened).status(), 200);
    await banner.waitFor({state: 'hidden'});
  } finally {
    await app.stop();
  }
});
