// The app without a mouse and with a screen reader: a keyboard-only journey, the names in the
// accessibility tree, dialogs that close from Escape and their dim background, text size and
// contrast on a small phone, and reduced motion.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {
  startApp, shot, node, settle, pagerOn, text, waitText, checkAccess, focused, onTop, measureTexts,
} from './helpers.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

// Tabs forward until the node named `name` (its `nth` match on the way) has the focus.
async function tabTo(page, name, nth = 0) {
  let seen = 0;
  const trail = [];
  for (let i = 0; i < 120; ++i) {
    await page.keyboard.press('Tab');
    const at = await focused(page);
    trail.push(at);
    if (at === name && seen++ === nth) return;
  }
  throw new Error(`Tab never reached ${name}#${nth}: ${trail.slice(-30).join(' ')}`);
}
async function press(page, name, key = 'Enter', nth = 0) {
  await tabTo(page, name, nth);
  await page.keyboard.press(key);
}
// A group of choices is one Tab stop (`stop`, the chosen one or the first); the arrow keys go
// to the choice `moves` places after the first, and `key` chooses it.
async function choose(page, stop, moves, key = 'Enter') {
  await tabTo(page, stop);
  await page.keyboard.press('Home');
  for (let i = 0; i < moves; ++i) await page.keyboard.press('ArrowRight');
  await page.keyboard.press(key);
}
// Opens `top` (a dialog or screen) with the control named `name` and lets it come to rest.
async function openWith(page, name, top, ms = 700) {
  await press(page, name);
  await onTop(page, top);
  await settle(page, ms);
}
// The same with a tap.
async function tapOpen(page, name, top, ms = 800) {
  await node(page, name).click();
  await onTop(page, top);
  await settle(page, ms);
}

test('keyboard only: intro, a simple and a complex task hugged to the end, profile, difficulty, achievements', async () => {
  const {page, url} = app;
  await page.goto(url);
  await node(page, 'TutorialWelcomeTitle').waitFor({state: 'visible'});
  await page.waitForFunction(() => !document.querySelector('[data-name="LoadingPanel"]') ||
    Number(getComputedStyle(document.querySelector('[data-name="LoadingPanel"]')).opacity) === 0);
  await checkAccess(page, 'the tutorial');
  // The focus starts in the pager; the arrow keys turn its pages, and only the page shown is read.
  assert.equal(await focused(page), 'TutorialPager');
  // Each press waits for the page before to stand still, as a reader would.
  for (let n = 2; n <= 5; ++n) { await page.keyboard.press('ArrowRight'); await pagerOn(page, n); }
  const pager = await page.locator('[data-name="TutorialPager"]').ariaSnapshot();
  assert.match(pager, /endorphins meter/);
  assert.doesNotMatch(pager, /Welcome to Kinwell/);
  await tabTo(page, 'IntroContinue');
  assert.notEqual(await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle), 'none',
    'the focused button shows a ring');
  await page.keyboard.press('Enter');
  await onTop(page, 'IntroGenderPage');
  await settle(page);
  await checkAccess(page, 'the gender page');
  await choose(page, 'GenderMale', 1, ' ');
  await node(page, 'OutlineFemale').waitFor({state: 'visible'});
  await openWith(page, 'GenderContinue', 'AvatarChooser');
  await choose(page, 'IconChoiceIntro', 2);
  await node(page, 'AvatarCheck').waitFor({state: 'visible'});
  await checkAccess(page, 'the avatar page');
  await press(page, 'AvatarConfirm');
  await node(page, 'IntroTutorialPage').waitFor({state: 'detached'});
  await onTop(page, 'MainScreen');
  await settle(page, 900);
  await checkAccess(page, 'the main page');

  // The main screen's names, as a screen reader gets them.
  const tree = await page.locator('#phone').ariaSnapshot();
  for (const want of ['button "Your profile"', 'button "Achievements"', 'button "Menu"',
    'progressbar "Level progress"', 'progressbar "Endorphins"', 'button "Create a task"']) {
    assert.ok(tree.includes(want), `${want} in\n${tree}`);
  }
  assert.match(tree, /button "Week goal 0 of 35 stars/);
  assert.doesNotMatch(tree, /What would you like to create|Your profile\b.*Level 1.*Difficulty/s,
    'the closed sheet and the profile page off to the side are not read');

  // Tab follows the screen: the main button at the top left, then the rest of the top row.
  await tabTo(page, 'MainButton');
  const row = [];
  for (let i = 0; i < 3; ++i) { await page.keyboard.press('Tab'); row.push(await focused(page)); }
  assert.deepEqual(row, ['UpperAvatar', 'HistoryButton', 'AchievementsButton']);

  // The choice sheet: focus goes in, Escape closes it and the focus comes back.
  await openWith(page, 'CreateTaskButton', 'SubChoiceSheet');
  await checkAccess(page, 'the choice sheet');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.activeElement.dataset.name === 'CreateTaskButton', null, {timeout: 5000});
  await settle(page);

  // A simple task of two hugs for the second person, the stepper moved with the arrow keys.
  await page.keyboard.press('Enter');
  await onTop(page, 'SubChoiceSheet');
  await settle(page);
  await openWith(page, 'ChoiceSimple', 'CreateTaskPanel', 800);
  await choose(page, 'HugPersonChoiceItem', 1);
  await node(page, 'HugPersonChoiceItem').nth(1).locator('[data-name="GreenSelectionCheckMark"]').waitFor({state: 'visible'});
  await tabTo(page, 'RepsMinusButton');
  for (const want of ['4', '3', '2']) {
    await page.keyboard.press('ArrowDown');
    await waitText(page, 'RepsChosenTxt', want);
  }
  await tabTo(page, 'DaySlider');
  await page.keyboard.press('ArrowRight');
  await checkAccess(page, 'the creation screen');
  await press(page, 'NewTaskCreateButton');
  await node(page, 'SimpleTaskP').waitFor({state: 'visible'});
  await onTop(page, 'MainScreen');
  await settle(page, 900);
  assert.match(await page.locator('[data-name="SimpleTaskP"]').ariaSnapshot(), /progressbar "Hugs given"/);
  for (const want of ['1/2', '2/2']) {
    await press(page, 'HugButton');
    await waitText(page, 'TxtTaskProgress', want);
    await settle(page, 300);
  }
  await node(page, 'ButtonOkay').waitFor({state: 'visible', timeout: 15000});
  await onTop(page, 'TaskCompletedTemplate');
  await settle(page, 500);
  await checkAccess(page, 'the experience popup');
  await page.keyboard.press('Escape');
  await node(page, 'SimpleTaskP').waitFor({state: 'detached', timeout: 10000});
  await node(page, 'CreateTaskButton').waitFor({state: 'visible'});
  await settle(page, 900);

  // A complex task of three sub-tasks of one hug each.
  await openWith(page, 'CreateTaskButton', 'SubChoiceSheet');
  await openWith(page, 'ChoiceComplex', 'CreateCTaskScreen', 800);
  for (let i = 0; i < 3; ++i) {
    await press(page, 'AddSubTaskButton');
    await onTop(page, 'AddSubTaskSheet');
    await settle(page);
    if (i === 0) await checkAccess(page, 'the sub-task sheet');
    await choose(page, 'HugPersonChoiceItem', i + 2);
    await tabTo(page, 'SheetMinus');
    for (const want of ['4', '3', '2', '1']) {
      await page.keyboard.press('ArrowLeft');
      await waitText(page, 'SheetReps', want);
    }
    await press(page, 'SheetAdd');
    await node(page, 'AddSubTaskSheet').waitFor({state: 'detached'});
    await onTop(page, 'CreateCTaskScreen');
  }
  await checkAccess(page, 'the complex task screen');
  await press(page, 'CTaskCreateButton');
  await node(page, 'MultiTaskP').waitFor({state: 'visible'});
  await onTop(page, 'MainScreen');
  await settle(page, 900);
  await openWith(page, 'CTaskCardInner', 'MTaskPanel', 800);
  await checkAccess(page, 'the opened complex task');
  for (let i = 0; i < 3; ++i) {
    await press(page, 'MTaskRowHugButton', 'Enter', i);
    await waitText(page, 'CTaskCardProgress', `${i + 1}/3`);
    await settle(page, 300);
  }
  await node(page, 'ButtonOkay').waitFor({state: 'visible', timeout: 15000});
  await onTop(page, 'TaskCompletedTemplate');
  await settle(page, 500);
  await press(page, 'ButtonOkay');
  await node(page, 'MultiTaskP').waitFor({state: 'detached', timeout: 10000});
  await onTop(page, 'MainScreen');
  await settle(page, 900);

  // The profile, and the difficulty changed to medium.
  await openWith(page, 'UpperAvatar', 'ProfilePanel', 800);
  assert.equal(await text(page, 'StatTasksCompleted'), '2');
  await checkAccess(page, 'the profile page');
  await openWith(page, 'ChangeDifficultyButton', 'DifficultyPanel', 800);
  await checkAccess(page, 'the difficulty sheet');
  await choose(page, 'DiffBoxEasy', 1);
  await waitText(page, 'DifficultyPickName', 'Medium mode');
  await press(page, 'DifficultyConfirm');
  await waitText(page, 'DifficultyName', 'Medium');
  await onTop(page, 'ProfilePanel');
  await settle(page, 800);
  await openWith(page, 'MainButton', 'MainScreen', 900);

  // The achievements: unlocked and locked ones say so in words; Escape closes the sheet.
  await openWith(page, 'AchievementsButton', 'AchievementsSheet', 900);
  await checkAccess(page, 'the achievements');
  const ach = await page.locator('[data-name="AchievementsSheet"]').ariaSnapshot();
  assert.match(ach, /img "[^"]+, Unlocked"/);
  assert.match(ach, /img "[^"]+, Locked"/);
  await shot(page, 'access-achievements');
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.activeElement.dataset.name === 'AchievementsButton', null, {timeout: 5000});
});

test('the dim background closes a modal where its close button would; Tab stays inside', async () => {
  const {page} = app;
  await page.reload();
  await node(page, 'CreateTaskButton').waitFor({state: 'visible'});
  await settle(page, 1500);
  // The privacy panel (from the main button in its menu look), and over it the "What is shared" message.
  await node(page, 'MainButton').click();
  await onTop(page, 'PrivacyPanel');
  assert.match(await page.locator('[data-name="AnalyticsSwitch"]').ariaSnapshot(), /switch "Share usage data" \[checked\]/);
  await node(page, 'PrivacyAbout').click();
  await node(page, 'ModalPanel').waitFor({state: 'visible'});
  await onTop(page, 'NotificationWindow');
  await settle(page, 800);
  await checkAccess(page, 'the message window');
  for (let i = 0; i < 3; ++i) {
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'CloseButton', 'the focus stays in the message');
  }
  // A tap high on the phone lands on the dim background of each in turn.
  const phone = await page.locator('#phone').boundingBox();
  await page.mouse.click(phone.x + 30, phone.y + 60);
  await node(page, 'NotificationWindow').waitFor({state: 'detached'});
  await onTop(page, 'PrivacyPanel');
  await settle(page, 500);
  await page.mouse.click(phone.x + 30, phone.y + 60);
  await node(page, 'PrivacyPanel').waitFor({state: 'detached'});
  await onTop(page, 'MainScreen');
});

test('a 360 px phone: no text under 12 px, contrast of every text, and reduced motion', async () => {
  const {page} = app;
  await page.setViewportSize({width: 360, height: 740});
  await page.emulateMedia({reducedMotion: 'reduce'});
  await page.reload();
  await node(page, 'CreateTaskButton').waitFor({state: 'visible'});
  await settle(page, 1500);
  await tapOpen(page, 'UpperAvatar', 'ProfilePanel');
  await tapOpen(page, 'MainButton', 'MainScreen');

  // The text the eye gets: font size times the stage's scale; contrast by axe's own colour
  // reading, 4.5:1, or 3:1 from 24 px (18.66 px bold).
  await checkAccess(page, 'the main page at 360 px');
  const texts = await measureTexts(page);
  assert.ok(texts.length > 10, 'texts measured');
  const small = texts.filter((t) => t.px < 11.99);
  assert.deepEqual(small, [], 'no text under 12 px');
  const faint = texts.filter((t) => t.ratio !== null && t.ratio < (t.large ? 3 : 4.5) - 0.01);
  assert.deepEqual(faint, [], 'every text readable against its background');

  // Reduced motion: the choice sheet is drawn where it comes to rest, not on its way there.
  const positions = [];
  await page.exposeFunction('sawSheet', (t) => positions.push(t));
  await page.evaluate(() => {
    const el = document.querySelector('[data-name="SubChoiceSheet"]');
    new MutationObserver(() => window.sawSheet(el.style.transform)).observe(el, {attributes: true, attributeFilter: ['style']});
  });
  await node(page, 'CreateTaskButton').click();
  await onTop(page, 'SubChoiceSheet');
  await settle(page, 1200);
  const distinct = new Set(positions);
  assert.ok(distinct.size <= 2, `the sheet was drawn at ${[...distinct].join(' | ')}`);
  await page.emulateMedia({reducedMotion: null});

  // A short phone: the "What is shared" message runs past its box. It takes the focus, is named
  // after its window, and scrolls from the keyboard.
  await page.keyboard.press('Escape');
  await onTop(page, 'MainScreen');
  await page.setViewportSize({width: 360, height: 560});
  await settle(page, 800);
  await tapOpen(page, 'MainButton', 'PrivacyPanel');
  await tapOpen(page, 'PrivacyAbout', 'NotificationWindow');
  await checkAccess(page, 'a long message on a short phone');
  assert.match(await node(page, 'ModalBody').ariaSnapshot(), /region "What is shared"/);
  assert.equal(await focused(page), 'ModalBody', 'the message is read from its start');
  await page.keyboard.press('PageDown');
  await page.waitForFunction(() => document.querySelector('[data-name="ModalBody"]').scrollTop > 0, null, {timeout: 3000});
  await page.keyboard.press('Escape');
  await onTop(page, 'PrivacyPanel');
  await page.setViewportSize({width: 900, height: 940});
});
