import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startApp, shot, node, settle, pagerOn, settled} from './helpers.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

async function dotColors(page) {
  return page.$$eval('[data-name="PagerDot"] > .img', (els) => els.map((e) => e.style.backgroundColor));
}

test('a first launch: tutorial pages, gender, avatar, then the main page', async () => {
  const {page, url} = app;
  await page.goto(url);
  await node(page, 'TutorialWelcomeTitle').waitFor({state: 'visible'});
  await page.waitForFunction(() => {
    const el = document.querySelector('[data-name="LoadingPanel"]');
    return !el || Number(getComputedStyle(el).opacity) === 0;
  }, null, {timeout: 5000});
  await shot(page, 'main-01-tutorial');

  // A swipe of well over a fifth of the width turns the page.
  const box = await node(page, 'PagerViewport').boundingBox();
  const y = box.y + box.height / 2;
  await page.mouse.move(box.x + box.width * 0.8, y);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width * 0.3, y, {steps: 5});
  await page.mouse.up();
  await pagerOn(page, 2);
  const pageTwo = await node(page, 'TutorialHugTasksTitle').boundingBox();
  assert.ok(pageTwo.x >= box.x - 2 && pageTwo.x < box.x + box.width, 'the second page is in view');
  let colors = await dotColors(page);
  assert.equal(colors.length, 5);
  assert.notEqual(colors[1], colors[0], 'the second dot is the lit one');
  await shot(page, 'main-02-tutorial-swiped');

  // A tap on the last dot glides there.
  await node(page, 'PagerDot').nth(4).click();
  await pagerOn(page, 5);
  const last = await node(page, 'TutorialEndorphinsTitle').boundingBox();
  assert.ok(last.x >= box.x - 2 && last.x < box.x + box.width, 'the last page is in view');
  await shot(page, 'main-03-tutorial-last');

  await node(page, 'IntroContinue').click();
  await node(page, 'GenderTitle').waitFor({state: 'visible'});
  await settled(page, 'IntroGenderPage');
  await node(page, 'GenderFemale').click();
  await node(page, 'OutlineFemale').waitFor({state: 'visible'});
  await settled(page, 'IntroGenderPage');
  await shot(page, 'main-04-gender');

  await node(page, 'GenderContinue').click();
  await node(page, 'AvatarTitle').waitFor({state: 'visible'});
  await settled(page, 'AvatarChooser');
  await node(page, 'IconChoiceIntro').nth(6).click();
  await node(page, 'AvatarCheck').first().waitFor({state: 'visible'});
  await node(page, 'AvatarConfirmBlock').waitFor({state: 'detached'});
  await shot(page, 'main-05-avatar');

  await node(page, 'AvatarConfirm').click();
  await node(page, 'IntroTutorialPage').waitFor({state: 'detached'});
  await settled(page, 'MainButton');
  await settled(page, 'AvatarChooser');
  await node(page, 'CreateTaskTitle').waitFor({state: 'visible'});
  assert.equal(await node(page, 'AdditionalCreateTaskBtn').count(), 0, 'the extra create button is hidden');
  const avatar = await node(page, 'UpperAvatar').locator('.img').getAttribute('style');
  assert.match(avatar, /avatar_7\.svg/);
  await shot(page, 'main-06-main-page');
});

test('the choice sheet and the privacy panel', async () => {
  const {page} = app;
  await node(page, 'CreateTaskButton').click();
  await settled(page, 'SubChoiceSheet');
  await shot(page, 'main-07-choice-sheet');
  await node(page, 'MainButton').click();
  await settled(page, 'SubChoiceSheet');
  // The input block of the transition is over before the next tap (the server refuses a tap
  // under it, as the page does once it shows the block).
  await settle(page);

  await node(page, 'MainButton').click();
  await node(page, 'PrivacyTitle').waitFor({state: 'visible'});
  assert.match(await node(page, 'AnalyticsSwitch').getAttribute('class'), /\bon\b/);
  await shot(page, 'main-08-privacy');
  await node(page, 'AnalyticsSwitch').click();
  await page.waitForFunction(() => /\boff\b/.test(document.querySelector('[data-name="AnalyticsSwitch"]').className));
  await node(page, 'PrivacyDone').click();
  await node(page, 'PrivacyPanel').waitFor({state: 'detached'});
  // Shown again after a restart, from the stored choice.
  await page.click('#restart');
  await node(page, 'MainButton').waitFor();
  await page.waitForTimeout(2000);
  await node(page, 'MainButton').click();
  await node(page, 'PrivacyTitle').waitFor({state: 'visible'});
  assert.match(await node(page, 'AnalyticsSwitch').getAttribute('class'), /\boff\b/);
});
