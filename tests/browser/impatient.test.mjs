// An impatient user: every confirming button tapped a second time at several delays, double
// clicks, a reload in the middle of a creation, a second tab of another shape and a double
// click on "Restart the app". After each: nothing stored twice, no screen stuck, no error in
// the page's console.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startApp, shot, node, passIntro, settle} from './helpers.mjs';

const DELAYS = [0, 60, 150, 250, 400];

let app;
const problems = [];
function watch(page, tab) {
  // A refused tap is answered 4xx by design and the browser notes the status; anything else
  // in the console is a fault.
  page.on('console', (m) => {
    if (m.type() === 'error' && !/Failed to load resource: the server responded with a status of 4\d\d/.test(m.text()))
      problems.push(`${tab}: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`${tab}: ${e.message}`));
}

before(async () => {
  app = await startApp();
  watch(app.page, 'tab 1');
});
after(async () => { await app?.stop(); });

// Two taps on the spot where `name` is drawn, `ms` apart, as a finger does: the second lands
// on whatever is there by then. Returns the names of the drawn nodes the second tap landed on.
async function twice(page, name, ms) {
  const target = node(page, name).first();
  await target.waitFor({state: 'visible'});
  const box = await target.boundingBox();
  const x = box.x + box.width / 2, y = box.y + box.height / 2;
  await target.click();  // once nothing covers it
  if (ms) await page.waitForTimeout(ms);
  const under = await page.evaluate(([px, py]) => {
    const names = [];
    for (let e = document.elementFromPoint(px, py); e; e = e.parentElement)
      if (e.dataset && e.dataset.name) names.push(e.dataset.name);
    return names;
  }, [x, y]);
  await page.mouse.click(x, y);
  return under;
}

async function info(page) {
  return page.evaluate(async () => (await fetch('/api/info')).json());
}

// Nothing is left covering the screen once the transitions are over: no input overlay and no
// message window whose panel has gone.
async function assertNotStuck(page, what) {
  await settle(page, 900);
  assert.equal(await node(page, 'AntiClickBlockingPanel').count(), 0, `${what}: the input overlay stays`);
  const windows = node(page, 'ModalPanel');
  for (let i = 0; i < await windows.count(); ++i)
    assert.ok(await windows.nth(i).isVisible(), `${what}: a message window is invisible but catches taps`);
  assert.deepEqual(problems, [], `${what}: console`);
  await assertDrawsServerScene(page, what);
}

// The page draws each node of the server's scene once: updates that come by an input's answer
// and by the feed, in either order, were each applied once.
async function assertDrawsServerScene(page, what) {
  let got = null;
  for (let i = 0; i < 20 && !got; ++i) {
    got = await page.evaluate(async () => {
      const {version, scene} = await (await fetch('/api/scene')).json();
      if (String(version) !== document.body.dataset.version) return null;  // not drawn yet
      const ids = [];
      const walk = (n) => { ids.push(n.id); (n.children || []).forEach(walk); };
      scene.roots.forEach(walk);
      const drawn = [...document.querySelectorAll('#stage *')].filter((e) => e._node).map((e) => e._node.id);
      const byId = (a, b) => a - b;
      return {server: ids.sort(byId), drawn: drawn.sort(byId)};
    });
    if (!got) await page.waitForTimeout(100);
  }
  assert.ok(got, `${what}: the page did not reach the server's version`);
  assert.deepEqual(got.drawn, got.server, `${what}: drawn nodes differ from the server's scene`);
}

async function openSimpleCreation(page, ms) {
  const opener = (await node(page, 'CreateTaskButton').count()) ? 'CreateTaskButton' : 'AdditionalCreateTaskBtn';
  const second = await twice(page, opener, ms);
  if (second.includes('ChoiceComplex')) {
    // The choice sheet had come to rest (it rises in 0.35 s) and the input was free again:
    // the second tap was a tap on the complex card, which opens its screen. Back from it.
    await node(page, 'CTaskBackButton').waitFor({state: 'visible'});
    await settle(page, 800);
    await node(page, 'CTaskBackButton').click();
    await settle(page, 800);
  }
  await node(page, 'ChoiceSimple').waitFor({state: 'visible'});
  await settle(page);
  await twice(page, 'ChoiceSimple', ms);
  await node(page, 'NewTaskCreateButton').waitFor({state: 'visible'});
  await settle(page, 800);
}

test('every confirming button tapped a second time at 0 to 400 ms', async () => {
  const {page, url} = app;
  await page.goto(url);

  // The intro, each continue tapped twice; the avatar confirmed twice 400 ms apart.
  await twice(page, 'IntroContinue', 60);
  await node(page, 'GenderContinue').waitFor({state: 'visible'});
  await settle(page, 600);
  await twice(page, 'GenderContinue', 150);
  await node(page, 'AvatarTitle').waitFor({state: 'visible'});
  await settle(page, 600);
  await node(page, 'IconChoiceIntro').first().click();
  await twice(page, 'AvatarConfirm', 400);
  await node(page, 'IntroTutorialPage').waitFor({state: 'detached'});
  await assertNotStuck(page, 'intro');

  // A simple task created with a second tap at each delay: one card per creation.
  for (const [i, ms] of DELAYS.entries()) {
    await openSimpleCreation(page, ms);
    await twice(page, 'NewTaskCreateButton', ms);
    await page.waitForFunction((n) => document.querySelectorAll('[data-name="SimpleTaskP"]').length >= n, i + 1);
    await assertNotStuck(page, `create at ${ms} ms`);
    assert.equal(await node(page, 'SimpleTaskP').count(), i + 1, `create at ${ms} ms stored twice`);
  }
  await shot(page, 'impatient-01-five-tasks');

  // The complex screen refuses a task without sub-tasks: a double tap opens one message,
  // and a double tap on its close leaves nothing covering the screen.
  await twice(page, 'AdditionalCreateTaskBtn', 0);
  await node(page, 'ChoiceComplex').waitFor({state: 'visible'});
  await settle(page);
  await twice(page, 'ChoiceComplex', 250);
  await node(page, 'CTaskCreateButton').waitFor({state: 'visible'});
  await settle(page, 800);
  await twice(page, 'CTaskCreateButton', 0);
  await node(page, 'ModalBody').waitFor({state: 'visible'});
  await settle(page);
  assert.equal(await node(page, 'NotificationWindow').count(), 1, 'two message windows');
  await twice(page, 'CloseButton', 60);
  await node(page, 'NotificationWindow').waitFor({state: 'detached'});
  await assertNotStuck(page, 'message window');

  // Sub-tasks added with a second tap on "Add", then the task created with a second tap.
  for (const ms of [60, 150, 400]) {
    await node(page, 'AddSubTaskButton').click();
    await node(page, 'SheetAdd').waitFor({state: 'visible'});
    await settle(page);
    await twice(page, 'SheetAdd', ms);
    await node(page, 'AddSubTaskSheet').waitFor({state: 'detached'});
    await settle(page, 600);
  }
  assert.equal(await node(page, 'DisplayedSubTask').count(), 3, 'a sub-task was added twice');
  await twice(page, 'CTaskCreateButton', 150);
  await node(page, 'MultiTaskP').waitFor({state: 'visible'});
  await assertNotStuck(page, 'complex task');
  assert.equal(await node(page, 'MultiTaskP').count(), 1, 'the complex task was made twice');
  await shot(page, 'impatient-02-complex');
});

test('a reload mid-flow, a second tab of another shape, a double-clicked restart', async () => {
  const {page, url, browser} = app;
  const {launch} = await info(page);
  const tasks = await node(page, 'SimpleTaskP').count();
  // Reloaded in the middle of a creation: the same app, the screen still open.
  await openSimpleCreation(page, 60);
  await page.reload();
  await node(page, 'NewTaskCreateButton').waitFor({state: 'visible'});

  // A second tab of another shape joins the same app: nothing relaunches, the first tab's
  // open screen stays, and a double tap there makes one task.
  const tab2 = await browser.newPage({viewport: {width: 600, height: 800}});
  watch(tab2, 'tab 2');
  await tab2.goto(url);
  assert.equal((await info(tab2)).launch, launch, 'a new view relaunched the app');
  await node(tab2, 'NewTaskCreateButton').waitFor({state: 'visible', timeout: 5000});
  await node(page, 'NewTaskCreateButton').waitFor({state: 'visible', timeout: 5000});
  await twice(tab2, 'NewTaskCreateButton', 0);
  await page.waitForFunction((n) => document.querySelectorAll('[data-name="SimpleTaskP"]').length > n, tasks);
  await assertNotStuck(page, 'second tab');
  assert.equal(await node(page, 'SimpleTaskP').count(), tasks + 1, 'the double tap in the second tab stored twice');
  await tab2.close();

  // "Restart the app" double-clicked restarts once.
  await page.dblclick('#restart');
  for (let t = 0; t < 50 && (await info(page)).launch === launch; ++t) await page.waitForTimeout(100);
  await settle(page, 1500);
  assert.equal((await info(page)).launch, launch + 1, 'restarted twice');
  await node(page, 'SimpleTaskP').first().waitFor({state: 'visible', timeout: 10000});
  assert.equal(await node(page, 'SimpleTaskP').count(), tasks + 1);
  await assertNotStuck(page, 'restart');
});

test('a tap whose request the network drops is told on the page, not thrown', async () => {
  const {page} = app;
  await settle(page, 900);
  const before = problems.length;
  await page.route('**/api/input', (r) => r.abort());
  const tapped = await page.evaluate(() => {
    for (const el of document.querySelectorAll('#stage .tappable'))
      if (!el.closest('[inert]') && el.getClientRects().length) { el.click(); return el.dataset.name; }
    return null;
  });
  assert.ok(tapped, 'something to tap');
  await page.waitForFunction(() => document.getElementById('status').textContent === 'The app is not answering…');
  await page.unroute('**/api/input');
  // The browser notes the dropped request in the console; nothing else may be there.
  await settle(page, 300);
  assert.deepEqual(problems.slice(before).filter((p) => !/Failed to load resource/.test(p)), [], `tapping ${tapped}`);
});
