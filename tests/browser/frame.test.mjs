import {test} from 'node:test';
import assert from 'node:assert/strict';
import {startApp, shot} from './helpers.mjs';

const box = (page, sel) => page.locator(sel).evaluate((el) => {
  const r = el.getBoundingClientRect();
  return {x: r.x, y: r.y, w: r.width, h: r.height, right: r.right, bottom: r.bottom};
});
const pageScrolls = (page) => page.evaluate(() =>
  document.scrollingElement.scrollHeight > innerHeight || document.scrollingElement.scrollWidth > innerWidth);

test('on a desktop the phone frame scales to the window height and the page does not scroll', async () => {
  const app = await startApp();
  try {
    const {page, url} = app;
    for (const [w, h] of [[1280, 800], [1024, 600], [1920, 1080]]) {
      await page.setViewportSize({width: w, height: h});
      await page.goto(url);
      await page.waitForFunction(() => Number(document.body.dataset.version) > 0);
      const phone = await box(page, '#phone');
      assert.ok(phone.y >= 0 && phone.bottom <= h, `${w}x${h}: the frame is cut (${phone.y}..${phone.bottom})`);
      assert.ok(Math.abs(phone.w / phone.h - 390 / 844) < 0.01, `${w}x${h}: the frame keeps its shape`);
      assert.equal(await pageScrolls(page), false, `${w}x${h}: the page scrolls`);
      assert.ok(await page.locator('#restart').isVisible(), `${w}x${h}: the side panel shows`);
      // The drawn app is scaled to the frame: the stage is as wide as the frame.
      const stage = await box(page, '#stage');
      assert.ok(Math.abs(stage.w - phone.w) < 1.5, `${w}x${h}: stage ${stage.w} in a frame ${phone.w}`);
    }
    await shot(page, 'frame-desktop-1920');
  } finally {
    await app.stop();
  }
});

test('on a phone the app fills the screen and the side panel is a drawer from a handle', async () => {
  const app = await startApp();
  try {
    const {page, url} = app;
    await page.setViewportSize({width: 390, height: 740});
    await page.goto(url);
    await page.waitForFunction(() => Number(document.body.dataset.version) > 0);
    const phone = await box(page, '#phone');
    assert.deepEqual([phone.x, phone.y, phone.w, phone.h], [0, 0, 390, 740]);
    assert.equal(await pageScrolls(page), false);
    assert.equal(await page.locator('#restart').isVisible(), false, 'the drawer starts closed');

    await page.click('#side-handle');
    await page.locator('#restart').waitFor({state: 'visible'});
    await page.waitForFunction(() => document.getElementById('side').getBoundingClientRect().right <= innerWidth + 0.5);
    const side = await box(page, '#side');
    assert.ok(side.x >= 0 && side.right <= 390.5, `the drawer is on screen: ${side.x}..${side.right}`);
    await shot(page, 'frame-phone-drawer');
    // What the panel offers works from the drawer; a second tap on the handle closes it.
    const restarted = page.waitForResponse((r) => r.url().endsWith('/api/restart'));
    await page.click('#restart');
    assert.equal((await restarted).status(), 200);
    await page.click('#side-handle');
    await page.locator('#restart').waitFor({state: 'hidden'});
    // A tap on the app closes an open drawer too.
    await page.click('#side-handle');
    await page.locator('#restart').waitFor({state: 'visible'});
    await page.mouse.click(100, 300);
    await page.locator('#restart').waitFor({state: 'hidden'});
  } finally {
    await app.stop();
  }
});
