import {test} from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import {startApp, shot, node, passIntro} from './helpers.mjs';

// A page held to the server's policy (the journeys' own page is not), where a violation
// would show as an event.
async function strictPage(browser) {
  const page = await browser.newPage({viewport: {width: 390, height: 844}});
  await page.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation',
      (e) => window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
  return page;
}

test('the page runs under its policy and no other site can frame it', async () => {
  const app = await startApp();
  try {
    const {url} = app;
    const page = await strictPage(app.browser);
    const res = await page.goto(url);
    const headers = res.headers();
    assert.match(headers['content-security-policy'], /frame-ancestors 'none'/);
    assert.match(headers['content-security-policy'], /default-src 'self'/);
    assert.equal(headers['x-frame-options'], 'DENY');
    assert.equal(headers['x-content-type-options'], 'nosniff');
    // A whole first launch: the scene feed, taps, sprites and the side panel.
    await passIntro(page);
    await node(page, 'MainScreen').waitFor({state: 'visible'});
    await page.locator('#now:not(:empty)').waitFor({state: 'attached'});
    assert.deepEqual(await page.evaluate(() => window.__violations), []);

    // Another site's page that frames the app gets nothing of it.
    const framer = await app.browser.newPage();
    await framer.route('http://framer.example/', (route) => route.fulfill({
      contentType: 'text/html', body: `<iframe id="f" src="${url}"></iframe>`,
    }));
    await framer.goto('http://framer.example/');
    const frame = await (await framer.waitForSelector('#f')).contentFrame();
    await frame.waitForLoadState('load');
    const drawn = await frame.evaluate(() => !!document.getElementById('stage')).catch(() => false);
    assert.equal(drawn, false, 'the framed app is not drawn');
    await framer.close();
  } finally {
    await app.stop();
  }
});

// A pairing address made on "the computer" (a peer that counts as this machine).
function newPairingUrl(url) {
  const {hostname, port} = new URL(url);
  return new Promise((resolve, reject) => {
    const req = http.request({host: hostname, port, path: '/api/pairing', method: 'POST',
      localAddress: '127.0.0.9', headers: {'Content-Type': 'application/json'}}, (res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve(JSON.parse(body).url));
    });
    req.on('error', reject);
    req.end('{}');
  });
}

test('a phone that is not paired gets a page that says how to pair; a paired one re-opening its link gets the app', async () => {
  // The browser (127.0.0.1) is a phone here: only 127.0.0.9 counts as this machine.
  const app = await startApp(['--lan', '--host', '127.0.0.2', '--local-peers', '127.0.0.9']);
  try {
    const {url, browser} = app;
    const page = await strictPage(browser);
    const first = await page.goto(url);
    assert.equal(first.status(), 401);
    await page.getByRole('heading', {name: 'Pair this phone with Kinwell'}).waitFor();
    assert.match(await page.locator('main').innerText(), /not paired/);
    assert.match(await page.locator('main').innerText(), /Show a pairing code/);
    // Its style is allowed by the page's own policy: the app's colours, not the browser's.
    assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor),
      'rgb(233, 228, 240)');
    assert.deepEqual(await page.evaluate(() => window.__violations), []);
    await app.page.setViewportSize({width: 390, height: 844});
    await app.page.goto(url);
    await shot(app.page, 'unpaired-phone');

    const link = await newPairingUrl(url);
    await page.goto(link);
    await node(page, 'IntroContinue').waitFor({state: 'visible'});
    // The same link again on the paired phone: the app, not a refusal.
    const again = await page.goto(link);
    assert.equal(again.status(), 200);
    await node(page, 'IntroContinue').waitFor({state: 'visible'});

    // Another phone opening the used link is told so, in the same look.
    const other = app.page;
    const used = await other.goto(link);
    assert.equal(used.status(), 401);
    assert.match(await other.locator('main').innerText(), /expired or was used/);
    await shot(other, 'used-pairing-link');
    // The page's own requests keep their JSON answers.
    const api = await other.request.get(new URL('/api/info', url).href);
    assert.equal(api.status(), 401);
    assert.deepEqual(await api.json(), {error: 'pair this device first'});
  } finally {
    await app.stop();
  }
});
