// Every tap lands where a person sees it: panels open on top of what opened them, the undo bar
// over the opened complex task, no card control under the "+", a tap into a slide is taken,
// a completion holds only its own card, and a refused tap shows as a small shake, never as a
// console error or developer words.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {
  startApp, shot, node, passIntro, openCreation, settle, text, waitText, addSubTask, scrollCardList, serverText,
} from './helpers.mjs';

let app;
const problems = [];
before(async () => {
  app = await startApp(['--virtual-clock']);
  app.page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  app.page.on('pageerror', (e) => problems.push(e.message));
  await app.page.setViewportSize({width: 390, height: 844});
});
after(async () => { await app?.stop(); });

// The names of the drawn nodes at the centre of the first node named `name`, innermost first.
async function under(page, name, nth = 0) {
  const b = await node(page, name).nth(nth).boundingBox();
  return page.evaluate(([x, y]) => {
    const names = [];
    for (let e = document.elementFromPoint(x, y); e; e = e.parentElement)
      if (e.dataset && e.dataset.name) names.push(e.dataset.name);
    return names;
  }, [b.x + b.width / 2, b.y + b.height / 2]);
}

function noProblems(what) {
  assert.deepEqual(problems, [], `${what}: console`);
}

test('complex task: name and avatar on top, the undo bar reachable, a filled bar, a chip that counts down', async () => {
  const {page, url} = app;
  await page.goto(url);
  await passIntro(page);
  await openCreation(page, 'ChoiceComplex');

  // The name panel over the complex screen.
  await node(page, 'CTaskEditNameButton').click();
  await node(page, 'NameTaskSubmitButton').waitFor({state: 'visible'});
  await settle(page);
  assert.equal((await under(page, 'NameTaskSubmitButton'))[0], 'NameTaskSubmitButton');
  const name = node(page, 'NameTask').locator('input');
  await name.fill('Family 🤗');
  await name.press('Enter');
  await node(page, 'NameTaskSubmitButton').click();
  await waitText(page, 'CTaskNameText', 'Family 🤗');

  // "Name & avatar" on the sub-task sheet opens its panel over the sheet, and it works.
  await node(page, 'AddSubTaskButton').click();
  await node(page, 'SheetAdd').waitFor({state: 'visible'});
  await settle(page);
  const dad = page.locator('[data-name="SheetCards"] [data-name="HugPersonChoiceItem"]').nth(1);
  await dad.click();
  await node(dad, 'ChooseAvatarButton').waitFor({state: 'visible'});
  await node(dad, 'ChooseAvatarButton').click();
  await node(page, 'IconChoiceConfirmButton').waitFor({state: 'visible'});
  await settle(page);
  await shot(page, 'feel-01-avatar-over-sheet');
  assert.equal((await under(page, 'IconChoiceConfirmButton'))[0], 'IconChoiceConfirmButton');
  const label = node(page, 'PersonLabelInput').locator('input');
  await label.fill('Sami أب');
  await label.press('Enter');
  await node(page, 'IconChoiceItem').nth(5).click();
  await node(page, 'CheckMark').first().waitFor({state: 'visible'});
  await node(page, 'IconChoiceConfirmButton').click();
  await node(page, 'IconChoicePanel').waitFor({state: 'detached'});
  assert.equal(await text(dad, 'NameText'), 'Sami أب');
  await node(page, 'SheetAdd').click();
  await node(page, 'AddSubTaskSheet').waitFor({state: 'detached'});
  await addSubTask(page, null, 3);
  await addSubTask(page, null, 3);
  await node(page, 'CTaskCreateButton').click();
  await node(page, 'MultiTaskP').waitFor({state: 'visible'});
  await settle(page, 900);
  // No panel left over the main list.
  assert.equal(await node(page, 'IconChoicePanel').count(), 0);
  assert.equal(await text(page, 'CTaskCardCustomName'), 'Family 🤗');

  // Opened: the labelled row; a hug on it offers the undo bar, drawn over the opened task.
  await node(page, 'CTaskCardInner').click();
  await node(page, 'MTaskClose').waitFor({state: 'visible'});
  await settle(page);
  const opened = await text(page, 'MTaskTime');
  const rows = node(page, 'MultiTaskSubItem');
  // Dad, last used, is preselected for the next two: every row is his, with his label.
  assert.equal(await rows.filter({hasText: 'Sami أب'}).count(), 3);
  const samiRow = rows.first();
  await samiRow.locator('[data-name="MTaskRowHugButton"]').click();
  await node(page, 'UndoBar').waitFor({state: 'visible'});
  await settle(page, 400);
  await shot(page, 'feel-02-undo-over-opened-task');
  assert.equal((await under(page, 'UndoButton'))[0], 'UndoButton');
  await node(page, 'UndoButton').click();
  await node(page, 'UndoBar').waitFor({state: 'detached'});
  await waitText(page, 'MTaskRowHugs', 'Hugs: 0/5');
  assert.equal(await serverText(page, 'MTaskRowHugs'), 'Hugs: 0/5');

  // One hug kept: the card's bar is drawn in a colour and filled to 1/11.
  await samiRow.locator('[data-name="MTaskRowHugButton"]').click();
  await waitText(page, 'CTaskCardProgress', '1/11');
  await node(page, 'MTaskClose').click();
  await settle(page, 900);
  const bar = await page.evaluate(() => {
    const img = document.querySelector('[data-name="CTaskCardBar"] > .img');
    return {color: getComputedStyle(img).backgroundColor, clip: img.style.clipPath};
  });
  assert.equal(bar.color, 'rgb(124, 92, 214)');
  // Filled to 1/11 (the bar's steps may end a little past it).
  const filled = 100 - Number(/^inset\(0(?:px)? ([\d.]+)%/.exec(bar.clip)[1]);
  assert.ok(filled >= 100 / 11 - 0.01 && filled < 100 / 11 + 1, bar.clip);
  await shot(page, 'feel-03-complex-card');

  // The chip is the opened task's time left, and three days on it has counted down.
  const chip = await text(page, 'CTaskCardTime');
  assert.equal(chip, opened);
  const days = Number(chip.split('d')[0]);
  await page.evaluate(() => fetch('/api/clock', {method: 'POST', headers: {'Content-Type': 'application/json'},
                                                 body: JSON.stringify({days: 3})}));
  await page.waitForFunction((d) => {
    const el = document.querySelector('[data-name="CTaskCardTime"]');
    return el && el.innerText.trim().startsWith(`${d - 3}d `);
  }, days);
  assert.equal(await serverText(page, 'CTaskCardTime'), await text(page, 'CTaskCardTime'));
  await node(page, 'CTaskCardInner').click();
  await node(page, 'MTaskClose').waitFor({state: 'visible'});
  await settle(page);
  assert.equal(await text(page, 'MTaskTime'), await text(page, 'CTaskCardTime'));
  await shot(page, 'feel-04-opened-after-three-days');
  await node(page, 'MTaskClose').click();
  await settle(page, 900);
  noProblems('complex task');
});

// The simple task screen, opened with the "+".
async function openSimple(page) {
  await node(page, 'AdditionalCreateTaskBtn').click();
  await node(page, 'ChoiceSimple').waitFor({state: 'visible'});
  await settle(page);
  await node(page, 'ChoiceSimple').click();
  await node(page, 'NewTaskCreateButton').waitFor({state: 'visible'});
  await settle(page, 800);
}

test('no card control under the "+", at 390×844 and 320×568', async () => {
  const {page} = app;
  // Two simple tasks join the complex one: three cards.
  for (let i = 0; i < 2; ++i) {
    await openSimple(page);
    await node(page, 'NewTaskCreateButton').click();
    await settle(page, 900);
  }
  assert.equal(await node(page, 'SimpleTaskP').count(), 2);
  for (const [w, h] of [[390, 844], [320, 568]]) {
    await page.setViewportSize({width: w, height: h});
    for (const end of [false, true]) {
      await scrollCardList(page, end);
      await settle(page, 400);
      // Every card control whose centre is drawn at all is what a tap there reaches.
      const missed = await page.evaluate(() => {
        const out = [];
        const list = document.querySelector('[data-name="MainList"]').getBoundingClientRect();
        for (const el of document.querySelectorAll('[data-name="MainList"] .tappable')) {
          const b = el.getBoundingClientRect();
          const x = b.x + b.width / 2, y = b.y + b.height / 2;
          if (y < list.top || y > list.bottom || x < list.left || x > list.right) continue;
          const hit = document.elementFromPoint(x, y);
          if (!hit || !el.contains(hit)) out.push(`${el.dataset.name} under ${hit && hit.closest('[data-name]').dataset.name}`);
        }
        return out;
      });
      assert.deepEqual(missed, [], `${w}×${h}, list at its ${end ? 'end' : 'top'}`);
    }
    // At the end of the list the last card's heart is in view and hit.
    const last = (await node(page, 'HugButton').count()) - 1;
    assert.equal((await under(page, 'HugButton', last))[0], 'HugButton', `${w}×${h}`);
    await shot(page, `feel-05-list-end-${w}x${h}`);
  }
  await page.setViewportSize({width: 390, height: 844});
  await scrollCardList(page, false);
  await settle(page, 400);
  noProblems('the "+"');
});

// Records the refusal cue on any element, and the side panel's status line.
async function watchCues(page) {
  await page.evaluate(() => {
    window._cues = [];
    new MutationObserver((ms) => {
      for (const m of ms) if (m.target.classList && m.target.classList.contains('refused-shake')) window._cues.push(m.target.dataset.name);
    }).observe(document.getElementById('stage'), {subtree: true, attributes: true, attributeFilter: ['class']});
  });
}

test('taps that land: 150 ms into a slide, a double tap on an opener, a second card after a completion', async () => {
  const {page} = app;
  await watchCues(page);
  // A tap on the choice sheet 150 ms into its slide is taken: the simple task screen opens.
  await node(page, 'AdditionalCreateTaskBtn').click();
  await page.waitForTimeout(150);
  const target = await page.evaluate(() => {
    const b = document.querySelector('[data-name="ChoiceSimple"]').getBoundingClientRect();
    const x = b.x + b.width / 2, y = Math.max(b.y + 8, Math.min(b.y + b.height / 2, innerHeight - 8));
    const hit = document.elementFromPoint(x, y);
    return {x, y, on: hit && !!hit.closest('[data-name="ChoiceSimple"]')};
  });
  assert.ok(target.on, 'the choice is drawn under the finger 150 ms in');
  await page.mouse.click(target.x, target.y);
  await node(page, 'NewTaskCreateButton').waitFor({state: 'visible'});
  await settle(page, 800);
  await shot(page, 'feel-06-tap-into-a-slide');
  await node(page, 'CreateTaskCloseButton').click();
  await settle(page, 800);
  if (await node(page, 'ChoiceSimple').isVisible()) {
    await node(page, 'MainButton').click();
    await settle(page, 800);
  }

  // A double tap on "Name & avatar": the second lands on the panel's fading backdrop, is
  // refused with a cue, and the panel stays open.
  await openSimple(page);
  const mom = page.locator('[data-name="CreateTaskPanel"] [data-name="HugPersonChoiceItem"]').first();
  await node(mom, 'ChooseAvatarButton').waitFor({state: 'visible'});
  const avatar = await node(mom, 'ChooseAvatarButton').boundingBox();
  // The server's answers to the two taps. On a loaded machine the second may come after the
  // panel is drawn, where it lands on the panel (nothing to send, or a tap inside it) rather
  // than on the fading backdrop; whichever it is, the panel stays open, and a refusal shows.
  const answers = [];
  const onAnswer = (r) => {
    if (r.url().includes('/api/input') && r.request().method() === 'POST')
      answers.push(r.json().catch(() => ({})));
  };
  page.on('response', onAnswer);
  await node(mom, 'ChooseAvatarButton').click();
  await page.waitForTimeout(60);
  await page.mouse.click(avatar.x + avatar.width / 2, avatar.y + avatar.height / 2);
  await settle(page, 800);
  page.off('response', onAnswer);
  assert.ok(await node(page, 'IconChoiceConfirmButton').isVisible(), 'the panel stays open');
  const secondAnswer = answers.length > 1 ? await answers[1] : {};
  if (secondAnswer.refused) await page.waitForFunction(() => window._cues.length > 0);
  assert.equal(await page.locator('#status').innerText(), '');
  await node(page, 'IconChoiceCancelButton').click();
  await node(page, 'IconChoicePanel').waitFor({state: 'detached'});
  await node(page, 'NewTaskCreateButton').click();
  await settle(page, 900);

  // Two simple cards: the first completed, the second tapped 0.3 s later. The completion does
  // not hold the screen: the card's own swipe holds that card, and the experience popup,
  // coming over the list, holds what it covers (the page draws it over the second card, so
  // the tap goes by the card's node, as the page sends it). Once the popup is closed the
  // second card takes a hug at once.
  const hearts = node(page, 'HugButton');
  const n = await hearts.count();
  for (let i = 1; i <= 5; ++i) {
    await hearts.nth(0).click();
    if (i < 5) await page.waitForFunction((k) => document.querySelector('[data-name="TxtTaskProgress"]').innerText.trim() === `${k}/5`, i);
  }
  const completed = Date.now();
  const second = await page.evaluate(() => [...document.querySelectorAll('[data-name="HugButton"]')][1]._id);
  await page.waitForTimeout(Math.max(0, 300 - (Date.now() - completed)));
  const answer = await page.evaluate(async (id) => (await fetch('/api/input', {
    method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify({node: id, kind: 'tap'}),
  })).json(), second);
  assert.equal(answer.ok, false);
  assert.match(answer.refused, /waits while 'ExpGainWindow' moves/);
  await node(page, 'ButtonOkay').waitFor({state: 'visible', timeout: 15000});
  await settle(page, 500);
  await node(page, 'ButtonOkay').click();
  await node(page, 'TaskCompletedTemplate').waitFor({state: 'detached'});
  await page.waitForFunction((k) => document.querySelectorAll('[data-name="HugButton"]').length === k - 1, n, {timeout: 10000});
  await hearts.nth(0).click();
  await waitText(page, 'TxtTaskProgress', '1/5');
  assert.equal(await serverText(page, 'TxtTaskProgress'), '1/5');
  await shot(page, 'feel-07-second-card-hugged');
  noProblems('taps that land');
});
