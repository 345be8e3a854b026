// The page as a phone app: the experience popup run to its end by a tap, reduced motion that
// never slows a tap, the browser's Back, a dark look, focus rings for the keyboard only,
// controls a finger can hit, and a phone held sideways.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {
  startApp, shot, node, passIntro, settle, waitText, text, versionAtRest, checkAccess, artifacts, serverText, onTop,
  measureTexts,
} from './helpers.mjs';
import path from 'node:path';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

async function hugUntil(page, want) {
  for (;;) {
    const now = await text(page, 'TxtTaskProgress');
    if (now === want) return;
    await node(page, 'HugButton').click();
    await page.waitForFunction((was) => document.querySelector('[data-name="TxtTaskProgress"]').innerText.trim() !== was, now);
  }
}

// The create-task card on an empty list, the "+" beside the cards.
function plus(page) {
  return page.locator('[data-name="CreateTaskButton"]:visible, [data-name="AdditionalCreateTaskBtn"]:visible').first();
}
async function openChoice(page) {
  await plus(page).click();
  await onTop(page, 'SubChoiceSheet');
  await settle(page);
}

async function createTask(page, hugs) {
  await openChoice(page);
  await node(page, 'ChoiceSimple').click();
  await onTop(page, 'CreateTaskPanel');
  await settle(page, 800);
  for (let n = 6; n <= hugs; ++n) {
    await node(page, 'RepsPlusButton').click();
    await waitText(page, 'RepsChosenTxt', String(n));
  }
  await node(page, 'NewTaskCreateButton').click();
  await node(page, 'SimpleTaskP').waitFor({state: 'visible'});
  await versionAtRest(page, 400);
}

test('a tap is drawn from its own answer, with reduced motion too; the popup runs to its end on a tap; Back closes what is on top', async () => {
  const {page, url} = app;
  await page.setViewportSize({width: 390, height: 844});
  await page.goto('about:blank');
  await page.goto(url);
  await passIntro(page);
  await createTask(page, 10);

  // The scene feed is held after the first whole scene: what a tap changes can then come
  // only with the tap's own answer. With reduced motion the page used to send no version with
  // its input, so the answer brought nothing and the tap waited for the feed's resting scene.
  for (const motion of ['reduce', null]) {
    await page.emulateMedia({reducedMotion: motion});
    await page.route('**/api/scene?*', (route) => {
      if (/after=0(&|$)/.test(route.request().url())) return route.continue();
      // held: never answered
    });
    await page.reload();
    await node(page, 'HugButton').waitFor({state: 'visible'});
    const was = await text(page, 'TxtTaskProgress');
    await node(page, 'HugButton').click();
    await page.waitForFunction((w) => document.querySelector('[data-name="TxtTaskProgress"]').innerText.trim() !== w,
      was, {timeout: 5000}).catch(() => { throw new Error(`reducedMotion=${motion}: the tap was not drawn from its answer`); });
    assert.equal(await text(page, 'TxtTaskProgress'), await serverText(page, 'TxtTaskProgress'));
    await page.unrouteAll({behavior: 'ignoreErrors'});
  }
  await page.emulateMedia({reducedMotion: null});
  await page.reload();
  await node(page, 'HugButton').waitFor({state: 'visible'});
  await versionAtRest(page, 400);

  // The last hug: the popup counts (about 7 s); a tap on it runs the count to its end.
  await hugUntil(page, '9/10');
  await node(page, 'HugButton').click();
  await node(page, 'WeekLevelNameAndGain').waitFor({state: 'visible'});
  await page.waitForFunction(() => document.querySelector('[data-name="ExpTxt"]').innerText.trim() !== '0');
  await shot(page, 'phone-01-popup-counting');
  assert.equal(await node(page, 'ButtonOkay').count(), 0, 'no okay button while it counts');
  const box = await node(page, 'ExpGainWindow').boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.3);
  await node(page, 'ButtonOkay').waitFor({state: 'visible', timeout: 2500});
  await versionAtRest(page, 400);
  await shot(page, 'phone-02-popup-run-to-its-end');
  // The figures drawn are the ones the server holds, and nothing counts on.
  const drawn = {count: await text(page, 'ExpTxt'), title: await text(page, 'WeekLevelNameAndGain')};
  assert.deepEqual(drawn, {count: await serverText(page, 'ExpTxt'), title: await serverText(page, 'WeekLevelNameAndGain')});
  assert.ok(Number(drawn.count) > 20, `counted ${drawn.count}`);
  await versionAtRest(page, 600);
  assert.equal(await text(page, 'ExpTxt'), drawn.count);
  // A second tap on it is nothing; Okay closes it.
  await page.mouse.click(box.x + box.width / 2, box.y + box.height * 0.3);
  await versionAtRest(page, 300);
  assert.equal(await text(page, 'ExpTxt'), drawn.count);
  await node(page, 'ButtonOkay').click();
  await node(page, 'TaskCompletedTemplate').waitFor({state: 'detached'});
  if (/^Level \d+$/.test(drawn.title)) assert.equal(`Level ${await text(page, 'UpperLevelValue')}`, drawn.title);

  // Back: the creation screen, then the choice sheet under it, then the page is left.
  await versionAtRest(page, 400);
  await openChoice(page);
  await node(page, 'ChoiceSimple').click();
  await onTop(page, 'CreateTaskPanel');
  await shot(page, 'phone-03-creation-before-back');
  await page.goBack({waitUntil: 'commit'});
  await onTop(page, 'SubChoiceSheet');
  await settle(page);
  assert.equal(page.url(), url, 'Back with a sheet open stays in the app');
  await page.goBack({waitUntil: 'commit'});
  await onTop(page, 'MainScreen');
  await versionAtRest(page, 400);
  assert.equal(await page.evaluate(() => history.state), null, 'no entry of the page is left');
  // A sheet closed by its own button leaves no entry behind either.
  await node(page, 'HistoryButton').click();
  await onTop(page, 'HistorySheet');
  await settle(page);
  await page.goBack({waitUntil: 'commit'});
  await onTop(page, 'MainScreen');
  await settle(page);
  await node(page, 'HistoryButton').click();
  await onTop(page, 'HistorySheet');
  await settle(page);
  await node(page, 'HistoryCloseBtn').click();
  await onTop(page, 'MainScreen');
  await page.waitForFunction(() => history.state === null);
  await page.goBack();
  assert.equal(page.url(), 'about:blank', 'Back on the main screen leaves');
});

test('Back while the popup counts runs it to its end; the next Back closes it', async () => {
  const {page, url} = app;
  await page.goto(url);
  await node(page, 'UpperAvatar').waitFor({state: 'visible'});
  await versionAtRest(page, 400);
  await createTask(page, 5);
  await hugUntil(page, '4/5');
  await node(page, 'HugButton').click();
  await node(page, 'WeekLevelNameAndGain').waitFor({state: 'visible'});
  await page.waitForFunction(() => document.querySelector('[data-name="ExpTxt"]').innerText.trim() !== '0');
  await page.goBack({waitUntil: 'commit'});
  await node(page, 'ButtonOkay').waitFor({state: 'visible', timeout: 2500});
  assert.equal(page.url(), url);
  await versionAtRest(page, 300);
  await page.goBack({waitUntil: 'commit'});
  await node(page, 'TaskCompletedTemplate').waitFor({state: 'detached'});
  assert.equal(page.url(), url);
});

async function readable(page, where, least = 4) {
  await checkAccess(page, where);
  const texts = await measureTexts(page, '#stage .t, .turn-notice h1, .turn-notice p');
  assert.ok(texts.length >= least, `texts measured on ${where}`);
  const faint = texts.filter((t) => t.ratio !== null && t.ratio < (t.large ? 3 : 4.5) - 0.01);
  assert.deepEqual(faint, [], `every text readable on ${where}`);
  return texts;
}

test('a device set to dark gets a dark look, every text at 4.5:1', async () => {
  const {page, url} = app;
  await page.emulateMedia({colorScheme: 'dark'});
  await page.goto(url);
  await node(page, 'UpperAvatar').waitFor({state: 'visible'});
  await versionAtRest(page, 500);
  const bg = await page.evaluate(() => getComputedStyle(document.querySelector('[data-name="MainScreen"]')).backgroundImage);
  assert.match(bg, /rgb\(31, 26, 43\)/, 'the main screen is dark');
  await node(page, 'UpperAvatar').click();
  await onTop(page, 'ProfilePanel');
  await settle(page, 800);
  await shot(page, 'phone-05-dark-profile');
  await readable(page, 'the dark profile page');
  await node(page, 'MainButton').click();
  await onTop(page, 'MainScreen');
  await settle(page, 800);
  await openChoice(page);
  await readable(page, 'the dark choice sheet');
  await node(page, 'ChoiceSimple').click();
  await onTop(page, 'CreateTaskPanel');
  await settle(page, 800);
  await shot(page, 'phone-06-dark-creation');
  await readable(page, 'the dark creation screen');
  await page.goBack({waitUntil: 'commit'});
  await onTop(page, 'SubChoiceSheet');
  await settle(page, 600);
  await node(page, 'ChoiceComplex').click();
  await onTop(page, 'CreateCTaskScreen');
  await settle(page, 800);
  await readable(page, 'the dark complex creation screen');
  await page.goBack({waitUntil: 'commit'});
  await onTop(page, 'SubChoiceSheet');
  await page.goBack({waitUntil: 'commit'});
  await onTop(page, 'MainScreen');
  await settle(page, 600);
  await node(page, 'HistoryButton').click();
  await onTop(page, 'HistorySheet');
  await settle(page, 800);
  await shot(page, 'phone-07-dark-history');
  await readable(page, 'the dark history');
  await page.goBack({waitUntil: 'commit'});
  await onTop(page, 'MainScreen');
  await settle(page, 600);
  await createTask(page, 5);
  await shot(page, 'phone-04-dark-main');
  await readable(page, 'the dark main page');
  await hugUntil(page, '4/5');
  await node(page, 'HugButton').click();
  await node(page, 'WeekLevelNameAndGain').waitFor({state: 'visible'});
  await page.waitForFunction(() => document.querySelector('[data-name="ExpTxt"]').innerText.trim() !== '0');
  await page.keyboard.press('Escape');  // runs the count to its end, as a tap on it does
  await node(page, 'ButtonOkay').waitFor({state: 'visible', timeout: 2500});
  await versionAtRest(page, 400);
  await shot(page, 'phone-08-dark-popup');
  await readable(page, 'the dark popup');
  await node(page, 'ButtonOkay').click();
  await node(page, 'TaskCompletedTemplate').waitFor({state: 'detached'});
  await page.emulateMedia({colorScheme: null});
});

test('on a touch phone: no focus ring on load or after a tap, and every control at least 44 x 44', async () => {
  const {browser, url} = app;
  const ctx = await browser.newContext({viewport: {width: 390, height: 844}, hasTouch: true, isMobile: true, bypassCSP: true});
  const page = await ctx.newPage();
  try {
    await page.goto(url);
    await node(page, 'UpperAvatar').waitFor({state: 'visible'});
    await versionAtRest(page, 500);
    const ring = () => page.evaluate(() => {
      const a = document.activeElement;
      return a && a !== document.body && a.matches(':focus-visible') ? a.dataset.name || a.tagName : null;
    });
    assert.equal(await ring(), null, 'no ring on load');
    const small = async (where) => {
      const found = await page.evaluate(() => {
        const out = [];
        for (const el of document.querySelectorAll('#stage [role="button"], #stage [role="switch"], #stage [role="group"][tabindex]')) {
          if (el.closest('[inert]') || el.getAttribute('aria-disabled') === 'true') continue;
          const r = el.getBoundingClientRect();
          if (r.width && (r.width < 43.9 || r.height < 43.9)) out.push(`${el.dataset.name} ${r.width.toFixed(1)}x${r.height.toFixed(1)}`);
        }
        return out;
      });
      assert.deepEqual(found, [], `controls under 44 x 44 on ${where}`);
    };
    await small('the main page');
    await page.screenshot({path: path.join(artifacts, 'phone-09-touch-main.png')});
    await node(page, 'UpperAvatar').tap();
    await onTop(page, 'ProfilePanel');
    await settle(page, 800);
    assert.equal(await ring(), null, 'no ring after a tap');
    await small('the profile page');
    await page.screenshot({path: path.join(artifacts, 'phone-10-touch-profile.png')});
    await node(page, 'MainButton').tap();
    await onTop(page, 'MainScreen');
    await settle(page, 800);
    await plus(page).tap();
    await onTop(page, 'SubChoiceSheet');
    await settle(page, 800);
    await node(page, 'ChoiceSimple').tap();
    await onTop(page, 'CreateTaskPanel');
    await settle(page, 800);
    await small('the creation screen');
    await page.screenshot({path: path.join(artifacts, 'phone-11-touch-creation.png')});
    await node(page, 'CreateTaskCloseButton').tap();
    await settle(page, 800);
    await node(page, 'ChoiceComplex').tap();
    await onTop(page, 'CreateCTaskScreen');
    await settle(page, 800);
    await small('the complex creation screen');
    assert.equal(await ring(), null);
    await node(page, 'CTaskBackButton').tap();
    await settle(page, 800);
    await node(page, 'SubChoiceNotNow').tap();
    await onTop(page, 'MainScreen');
  } finally {
    await ctx.close();
  }
});

test('a phone held sideways is asked to turn, in readable text, and gets the app back upright', async () => {
  const {browser, url} = app;
  const ctx = await browser.newContext({viewport: {width: 844, height: 390}, hasTouch: true, isMobile: true, bypassCSP: true});
  const page = await ctx.newPage();
  try {
    await page.goto(url);
    await page.locator('#turn-notice').waitFor({state: 'visible'});
    assert.equal(await page.locator('#phone').isVisible(), false, 'no miniature of the phone');
    await page.screenshot({path: path.join(artifacts, 'phone-12-landscape.png')});
    await checkAccess(page, 'the landscape notice');
    const texts = await readable(page, 'the landscape notice', 2);
    assert.deepEqual(texts.filter((t) => t.px < 12), [], 'no text under 12 px');
    assert.match(await page.locator('#turn-notice').innerText(), /Turn your phone upright/);
    // Turned upright: the app, at the phone's width.
    await page.setViewportSize({width: 390, height: 844});
    await node(page, 'UpperAvatar').waitFor({state: 'visible'});
    assert.equal(await page.locator('#turn-notice').isVisible(), false);
    const scale = await page.evaluate(() => document.getElementById('stage').style.transform);
    assert.equal(scale, `scale(${390 / 1080})`.replace(/(\.\d{6})\d+/, '$1'));
    const small = (await measureTexts(page)).filter((t) => t.px < 11.99);
    assert.deepEqual(small, [], 'upright, no text under 12 px');
  } finally {
    await ctx.close();
  }
});
