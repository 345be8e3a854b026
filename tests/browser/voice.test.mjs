// What a screen-reader or keyboard user gets: choices that say which one is chosen, names that
// say what a control is now, the main list's cards with their places, changes said through
// the live regions, groups of choices that are one stop for Tab, and a field's limit.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startApp, node, settle, passIntro, checkAccess, openCreation, waitText, focused, onTop} from './helpers.mjs';

let app;
before(async () => { app = await startApp(['--virtual-clock']); });
after(async () => { await app?.stop(); });

// Waits until a live region has said a line matching `re` (the lines said so far, joined).
async function said(page, re, kind = 'polite') {
  await page.waitForFunction(([k, src]) => new RegExp(src).test(document.getElementById('said-' + k).innerText),
    [kind, re.source], {timeout: 8000}).catch(async () => {
    const all = await page.evaluate((k) => document.getElementById('said-' + k).innerText, kind);
    throw new Error(`the ${kind} region never said ${re}: ${JSON.stringify(all)}`);
  });
}
const saidNow = (page, kind = 'polite') => page.evaluate((k) => document.getElementById('said-' + k).innerText, kind);
const aria = (page, name) => page.locator(`[data-name="${name}"]`).first().ariaSnapshot();

test('choices say which one is chosen, avatars say what they show, and a grid of them is one Tab stop', async () => {
  const {page, url} = app;
  await page.goto(url);
  await node(page, 'IntroContinue').waitFor({state: 'visible'});
  await settle(page, 1200);
  // The pager's ring is drawn inside its one-page window, whole, not around the moving strip.
  // Reached from the keyboard, as its user would: the ring is the keyboard's.
  await node(page, 'TutorialPager').focus();
  await page.keyboard.press('Tab');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(page), 'TutorialPager');
  const rings = await page.evaluate(() => {
    const pager = document.querySelector('[data-name="TutorialPager"]');
    return [getComputedStyle(pager).outlineStyle, getComputedStyle(pager.parentElement).outlineStyle,
      parseFloat(getComputedStyle(pager.parentElement).outlineOffset)];
  });
  assert.deepEqual(rings.slice(0, 2), ['none', 'solid']);
  assert.ok(rings[2] < 0, 'inside the window');
  await node(page, 'IntroContinue').click();
  await node(page, 'GenderContinue').waitFor({state: 'visible'});
  await settle(page, 700);
  assert.match(await aria(page, 'GenderChoice'), /radiogroup "A little about you":\n\s+- radio "Man" \[checked\]\n\s+- radio "Woman"$/);
  await node(page, 'GenderFemale').click();
  await page.waitForFunction(() => document.querySelector('[data-name="GenderFemale"]').getAttribute('aria-checked') === 'true');
  assert.match(await aria(page, 'GenderChoice'), /radio "Man"\n\s+- radio "Woman" \[checked\]/);

  // The avatar page from the keyboard: the grid is one stop, its arrows move inside it.
  await node(page, 'GenderContinue').focus();
  await page.keyboard.press('Enter');
  await onTop(page, 'AvatarChooser');
  await settle(page, 700);
  await checkAccess(page, 'the avatar page');
  const grid = await aria(page, 'AvatarGrid');
  assert.match(grid, /radiogroup "Pick your avatar"/);
  const names = [...grid.matchAll(/radio "([^"]+)"/g)].map((m) => m[1]);
  assert.equal(names.length, 24);
  assert.equal(new Set(names).size, 24, `each avatar has a name of its own: ${names}`);
  assert.ok(!names.includes('Avatar'));
  assert.equal(await focused(page), 'IconChoiceIntro', 'the focus starts in the grid');
  const label = () => page.evaluate(() => document.activeElement.getAttribute('aria-label'));
  assert.equal(await label(), names[0]);
  await page.keyboard.press('ArrowRight');
  assert.equal(await label(), names[1]);
  const box = () => page.evaluate(() => { const r = document.activeElement.getBoundingClientRect(); return {x: r.left + r.width / 2, y: r.top}; });
  const was = await box();
  await page.keyboard.press('ArrowDown');  // the one under the second, a row down
  const now = await box();
  assert.ok(Math.abs(now.x - was.x) < 2 && now.y > was.y, `down from ${JSON.stringify(was)} to ${JSON.stringify(now)}`);
  const below = names.indexOf(await label());
  await page.keyboard.press('ArrowLeft');
  const pick = below - 1;
  assert.equal(await label(), names[pick]);
  await page.keyboard.press(' ');
  await page.waitForFunction(() => document.activeElement.getAttribute('aria-checked') === 'true');
  assert.match(await aria(page, 'AvatarGrid'), new RegExp(`radio "${names[pick]}" \\[checked\\]`));
  // From the grid to "Use this avatar": a handful of Tabs, not one for each avatar.
  let tabs = 0;
  while ((await focused(page)) !== 'AvatarConfirm' && tabs < 6) { await page.keyboard.press('Tab'); ++tabs; }
  assert.ok(tabs <= 2, `${tabs} Tabs to the confirm button`);
  // Back into the grid lands on the chosen one, and only it takes a Tab.
  await page.keyboard.press('Shift+Tab');
  assert.equal(await label(), names[pick]);
  assert.equal(await page.locator('[data-name="AvatarGrid"] [tabindex="0"]').count(), 1);
  await node(page, 'AvatarConfirm').focus();
  await page.keyboard.press('Enter');
  await node(page, 'IntroTutorialPage').waitFor({state: 'detached'});
  await onTop(page, 'MainScreen');
  await settle(page, 900);

  // The main list is a list of cards with their places; the main button says what it does now.
  await checkAccess(page, 'the main page');
  const main = await page.locator('#phone').ariaSnapshot();
  assert.match(main, /list "Your tasks":\n(\s+- listitem[^\n]*\n(\s{4,}[^\n]*\n)*){3}/);
  assert.match(main, /button "Menu"/);
  const places = await page.$$eval('[data-name="MainList"] > [role="listitem"]',
    (els) => els.map((e) => `${e.getAttribute('aria-posinset')} of ${e.getAttribute('aria-setsize')}`));
  assert.deepEqual(places, ['1 of 3', '2 of 3', '3 of 3']);
  // A card that is a control takes its role on a face inside its list item; the focus comes
  // back to that face when what it opened closes.
  await page.locator('[data-name="WeeklyTaskP"] > .face').focus();
  await page.keyboard.press('Enter');
  await onTop(page, 'WeekTaskInProgress');
  await settle(page, 900);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.activeElement.className === 'face' &&
    document.activeElement.parentElement.dataset.name === 'WeeklyTaskP', null, {timeout: 5000});
  await settle(page, 600);

  // The profile: the main button is Back there; the difficulty boxes are one choice of three.
  await node(page, 'UpperAvatar').click();
  await onTop(page, 'ProfilePanel');
  await settle(page, 800);
  await page.waitForFunction(() => document.querySelector('[data-name="MainButton"]').getAttribute('aria-label') === 'Back');
  await node(page, 'ChangeDifficultyButton').click();
  await onTop(page, 'DifficultyPanel');
  await settle(page, 700);
  assert.match(await aria(page, 'DifficultyBoxes'), /radiogroup "Choose your pace":\n\s+- radio "Easy" \[checked\]\n\s+- radio "Medium"\n\s+- radio "Hard"/);
  await node(page, 'DiffBoxHard').click();
  await waitText(page, 'DifficultyPickName', 'Hard mode');
  assert.match(await aria(page, 'DifficultyBoxes'), /radio "Easy"\n\s+- radio "Medium"\n\s+- radio "Hard" \[checked\]/);
  await checkAccess(page, 'the difficulty sheet');
  await node(page, 'DifficultyCancel').click();
  await onTop(page, 'ProfilePanel');
  await settle(page, 700);

  // The profile's avatar chooser names the current avatar and closes on Escape.
  await node(page, 'ProfileAvatarButton').focus();
  await page.keyboard.press('Enter');
  await onTop(page, 'AvatarChooser');
  await settle(page, 700);
  assert.match(await aria(page, 'AvatarGrid'), new RegExp(`radio "${names[pick]}" \\[checked\\]`));
  await page.keyboard.press('Escape');
  await onTop(page, 'ProfilePanel');
  await page.waitForFunction(() => document.activeElement.dataset.name === 'ProfileAvatarButton', null, {timeout: 5000});
  await settle(page, 600);
  await node(page, 'MainButton').click();
  await onTop(page, 'MainScreen');
  await page.waitForFunction(() => document.querySelector('[data-name="MainButton"]').getAttribute('aria-label') === 'Menu');
  await settle(page, 800);

  // The person picker: the chosen card stays a radio when its edit chip shows beside it.
  await openCreation(page, 'ChoiceSimple');
  const picker = () => page.locator('[data-name="CardsHolder"]').ariaSnapshot();
  assert.match(await picker(), /radiogroup "Who will you hug\?":\n\s+- radio "Mom" \[checked\]/);
  await node(page, 'HugPersonChoiceItem').nth(1).click();
  await node(page, 'HugPersonChoiceItem').nth(1).locator('[data-name="ChooseAvatarButton"]').waitFor({state: 'visible'});
  const cards = await picker();
  assert.match(cards, /radio "Mom"\n\s+- radio "Dad" \[checked\]\n(\s+- text: Dad\n)?\s+- button "Name & avatar"\n\s+- radio "Husband"/);
  assert.doesNotMatch(cards, /- group/);
  assert.equal(await page.locator('[data-name="CardsHolder"] [role="radio"][tabindex="0"]').count(), 1);
  await checkAccess(page, 'the person picker');
});

test('what changes on screen is said: a hug, an undo, the experience popup, a refusal, a notification', async () => {
  const {page, url} = app;
  await page.reload();
  await node(page, 'NewTaskCreateButton').waitFor({state: 'visible'});
  await settle(page, 1200);
  // Nothing already on the screen is said when the page opens.
  assert.equal(await saidNow(page), '');
  await node(page, 'HugPersonChoiceItem').nth(1).click();
  await node(page, 'RepsMinusButton').waitFor({state: 'visible'});
  for (const want of ['4', '3', '2', '1']) {
    await node(page, 'RepsMinusButton').click();
    await waitText(page, 'RepsChosenTxt', want);
  }
  await node(page, 'NewTaskCreateButton').click();
  await node(page, 'HugButton').waitFor({state: 'visible'});
  await said(page, /Dad, 0 of 1 hugs/);
  // A second task, so that a hug on the first leaves the list with the undo bar a while.
  await node(page, 'AdditionalCreateTaskBtn').click();
  await node(page, 'ChoiceSimple').waitFor({state: 'visible'});
  await settle(page);
  await node(page, 'ChoiceSimple').click();
  await settle(page, 900);
  await node(page, 'NewTaskCreateButton').click();
  await page.waitForFunction(() => document.querySelectorAll('[data-name="HugButton"]').length === 2);
  await settle(page, 1200);

  // A hug on the task of five hugs (the second card, for the same person): its count, and the
  // undo bar; then undone.
  await node(page, 'HugButton').nth(1).click();
  await said(page, /Dad, 1 of 5 hugs/);
  await said(page, /Hug for Dad · Undo/);
  await node(page, 'UndoButton').click();
  await said(page, /Dad, 1 of 5 hugs(.|\n)*Dad, 0 of 5 hugs/);
  assert.equal(await saidNow(page, 'assertive'), '', 'nothing is urgent so far');

  // The task of one hug done: the experience popup is said once, when its count has run.
  await settle(page, 600);
  await node(page, 'HugButton').nth(0).click();
  await node(page, 'ButtonOkay').waitFor({state: 'visible', timeout: 15000});
  await said(page, /Week \d+, \+\d+ experience/);
  await settle(page, 800);
  const popupLines = (await saidNow(page)).split('\n').filter((l) => /experience/.test(l));
  assert.equal(popupLines.length, 1, `said once: ${popupLines}`);
  assert.doesNotMatch(popupLines[0], /\+0 experience/);
  await checkAccess(page, 'the experience popup');
  await node(page, 'ButtonOkay').click();
  await node(page, 'TaskCompletedTemplate').waitFor({state: 'detached', timeout: 10000});

  // A refusal interrupts: a complex task without its sub-tasks.
  await settle(page, 600);
  await node(page, 'AdditionalCreateTaskBtn').click();
  await node(page, 'ChoiceComplex').waitFor({state: 'visible'});
  await settle(page);
  await node(page, 'ChoiceComplex').click();
  await settle(page, 900);
  await node(page, 'CTaskCreateButton').click();
  await said(page, /Notification, You need at lest 3 sub task/, 'assertive');
  await checkAccess(page, 'the refusal');
  await page.waitForFunction(() => { const b = document.querySelector('[data-name="CloseButton"]'); return b && !/scale\(0/.test(b.style.transform); });
  await settle(page, 400);  // its pop-in
  await page.keyboard.press('Escape');
  await onTop(page, 'CreateCTaskScreen');

  // A notification delivered while the page is open (the first miss-you one, hours later).
  await page.click('#clock button[data-hours="6"]');
  const title = await page.locator('#notifications li button strong').first().innerText({timeout: 8000});
  await said(page, new RegExp(`Notification: ${title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}`));
});

test('the keyboard: Enter in a field keeps the focus there, the field shows its limit, a card tabbed to is scrolled into view', async () => {
  const {page, url} = app;
  await page.goto(url);
  await page.click('#restart');  // back to the main screen
  await node(page, 'AdditionalCreateTaskBtn').waitFor({state: 'visible'});
  await settle(page, 1500);
  await node(page, 'AdditionalCreateTaskBtn').click();
  await onTop(page, 'SubChoiceSheet');
  await settle(page, 700);
  // The second card of the row stands half off the phone until the focus reaches it.
  await node(page, 'ChoiceSimple').focus();
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'ChoiceComplex');
  await page.waitForFunction(() => {
    const c = document.querySelector('[data-name="ChoiceComplex"]').getBoundingClientRect();
    const p = document.getElementById('phone').getBoundingClientRect();
    return c.left >= p.left - 1 && c.right <= p.right + 1;
  }, null, {timeout: 3000});
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Enter');
  await onTop(page, 'CreateTaskPanel');
  await settle(page, 800);
  // The day choice says the day chosen, and again after the arrow key moves it.
  const day = node(page, 'DaySlider').locator('input');
  const dayText = () => node(page, 'DaysChoiceChosenDay').innerText();
  assert.equal(await day.getAttribute('aria-valuetext'), (await dayText()).trim());
  const before = await dayText();
  await day.focus();
  await page.keyboard.press('ArrowRight');
  await page.waitForFunction((b) => document.querySelector('[data-name="DaysChoiceChosenDay"]').innerText !== b, before);
  await page.waitForFunction(() => document.querySelector('[data-name="DaySlider"] input').getAttribute('aria-valuetext') ===
    document.querySelector('[data-name="DaysChoiceChosenDay"]').innerText.trim());

  await node(page, 'EditTaskNameButton').click();
  const field = page.locator('[data-name="TaskNameInput"] input');
  await field.waitFor({state: 'visible'});
  await settle(page, 700);
  const count = node(page, 'TaskNameInput').locator('.count');
  assert.equal(await count.innerText(), '32 of 32 left');
  assert.equal(await field.getAttribute('aria-describedby'), await count.getAttribute('id'));
  await field.focus();
  await page.keyboard.type('Hugs 🤗 for Zoë');
  assert.equal(await count.innerText(), '18 of 32 left', 'an emoji and an accented letter count one each');
  await said(page, /18 characters left/);
  // Typing past the limit stops at it, where it shows, and says so.
  await page.keyboard.type(' and for the whole family, twice');
  assert.equal(await field.inputValue(), 'Hugs 🤗 for Zoë and for the whole');
  assert.equal(await count.innerText(), '0 of 32 left');
  await said(page, /Limit reached, 32 characters/);
  // Enter hands the name over and the focus stays in the field.
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.activeElement && document.activeElement.closest('[data-name="TaskNameInput"]'));
  await checkAccess(page, 'the name sheet');
  await node(page, 'NameTaskSubmitButton').click();
  await waitText(page, 'TaskNameTxt', 'Hugs 🤗 for Zoë and for the whole');
});
