import {test} from 'node:test';
import assert from 'node:assert/strict';
import {startApp, shot} from './helpers.mjs';

// --lan on a loopback alias: the browser on this machine (127.0.0.1) needs no pairing.
test('with --lan the side panel shows a fresh pairing code; the manifest lets a phone add the app', async () => {
  const app = await startApp(['--lan', '--host', '127.0.0.2', '--local-peers', '127.0.0.1']);
  try {
    const {page, url} = app;
    assert.match(url, /^http:\/\/127\.0\.0\.2:/);
    await page.setViewportSize({width: 1280, height: 800});
    await page.goto(url);
    await page.locator('#pairing').waitFor({state: 'visible'});
    await page.click('#pair-new');
    await page.locator('#pair-code').waitFor({state: 'visible'});
    const link = await page.locator('#pair-url').innerText();
    assert.match(link, /^http:\/\/127\.0\.0\.2:\d+\/pair\?code=[0-9a-f]{32}$/);
    const size = await page.locator('#pair-code').evaluate((img) => img.naturalWidth);
    assert.ok(size > 0, 'the QR code is drawn');
    await shot(page, 'pairing');
    // README's picture of the pairing section.
    if (process.env.KINWELL_DOCS_SHOT) {
      await page.locator('#side').screenshot({path: process.env.KINWELL_DOCS_SHOT});
    }

    const manifest = await page.evaluate(async () => {
      const href = document.querySelector('link[rel=manifest]').href;
      return (await fetch(href, {credentials: 'include'})).json();
    });
    assert.equal(manifest.start_url, '/');
    assert.equal(manifest.display, 'standalone');
    for (const icon of manifest.icons) {
      const status = await page.evaluate(async (src) => (await fetch(src)).status, icon.src);
      assert.equal(status, 200, icon.src);
    }
  } finally {
    await app.stop();
  }
});

test('without --lan there is no pairing section', async () => {
  const app = await startApp();
  try {
    await app.page.goto(app.url);
    await app.page.waitForFunction(() => document.getElementById('now').textContent.length > 0);
    assert.equal(await app.page.locator('#pairing').isVisible(), false);
  } finally {
    await app.stop();
  }
});
