// A whole week of use on the virtual clock: first launch on a Wednesday, two simple tasks and a
// complex task over three days, the week goal, a level, an achievement seen in the panel, and a
// relaunch on the next Sunday in a new week.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {
  startApp, shot, node, passIntro, waitText, addSubTask, openCreation, settle, text,
} from './helpers.mjs';

let app;
before(async () => { app = await startApp(['--clock-start', '2025-01-08 10:00:00']); });
after(async () => { await app?.stop(); });

async function nextDay(page) {
  const before = await page.locator('#now').innerText();
  await page.click('#clock button[data-days="1"]');
  await page.waitForFunction((b) => document.getElementById('now').textContent !== b, before);
  await settle(page);
}

async function closePopup(page) {
  await node(page, 'ButtonOkay').waitFor({state: 'visible', timeout: 15000});
  await settle(page);
  await node(page, 'ButtonOkay').click();
  await node(page, 'ButtonOkay').waitFor({state: 'detached', timeout: 5000});
}

// Makes a simple task for the person card at `card` with `hugs` hugs and gives them all.
async function simpleTask(page, card, hugs, shotName) {
  await openCreation(page, 'ChoiceSimple');
  const cards = node(page, 'HugPersonChoiceItem');
  await cards.nth(card).click();
  await node(cards.nth(card), 'GreenSelectionCheckMark').waitFor({state: 'visible'});
  for (let n = 6; n <= hugs; ++n) {
    await node(page, 'RepsPlusButton').click();
    await waitText(page, 'RepsChosenTxt', String(n));
  }
  await node(page, 'NewTaskCreateButton').click();
  await node(page, 'SimpleTaskP').waitFor({state: 'visible'});
  await settle(page);
  await shot(page, `${shotName}-card`);
  for (let i = 1; i <= hugs; ++i) {
    await node(page, 'HugButton').click();
    await waitText(page, 'TxtTaskProgress', `${i}/${hugs}`);
  }
  await node(page, 'WeekLevelNameAndGain').waitFor({state: 'visible'});
  await node(page, 'ButtonOkay').waitFor({state: 'visible', timeout: 15000});
  await settle(page);
  await shot(page, `${shotName}-popup`);
  await closePopup(page);
  await node(page, 'SimpleTaskP').waitFor({state: 'detached', timeout: 10000});
  await node(page, 'CreateTaskTitle').waitFor({state: 'visible'});
  await settle(page);
}

test('a week of hugs: two simple tasks, a complex task, the goal, a level, a new week', async () => {
  const {page, url} = app;
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById('now').textContent.length > 0);
  assert.match(await page.locator('#now').innerText(), /^01\/08\/2025 10:0/);
  await passIntro(page);
  assert.equal(await text(page, 'WeekProgressTxt'), '0/35');
  assert.equal(await text(page, 'UpperLevelValue'), '1');
  await shot(page, 'week-01-wednesday');

  // Wednesday: ten hugs for Mom pass the week goal of 35 stars.
  await simpleTask(page, 0, 10, 'week-02-wednesday-task');
  assert.equal(await text(page, 'WeekProgressTxt'), '35/35');
  assert.equal(await text(page, 'StatWeeksValue'), '1');
  assert.equal(await text(page, 'StatTasksValue'), '1');

  // Thursday: ten hugs for Dad go to the level only.
  await nextDay(page);
  assert.match(await page.locator('#now').innerText(), /^01\/09\/2025/);
  await simpleTask(page, 1, 10, 'week-03-thursday-task');
  assert.equal(await text(page, 'StatTasksValue'), '2');
  assert.equal(await text(page, 'UpperLevelValue'), '1');

  // Friday: a complex task of three sub-tasks of eight hugs.
  await nextDay(page);
  await openCreation(page, 'ChoiceComplex');
  for (let i = 0; i < 3; ++i) await addSubTask(page, i + 2, 8);
  assert.equal(await node(page, 'DisplayedSubTask').count(), 3);
  await shot(page, 'week-04-friday-complex-create');
  await node(page, 'CTaskCreateButton').click();
  await node(page, 'MultiTaskP').waitFor({state: 'visible'});
  await settle(page);
  assert.equal(await text(page, 'CTaskCardProgress'), '0/24');
  await node(page, 'CTaskCardInner').click();
  await node(page, 'MTaskClose').waitFor({state: 'visible'});
  await settle(page);
  await shot(page, 'week-05-friday-complex-opened');
  const rows = node(page, 'MultiTaskSubItem');
  let given = 0;
  for (let r = 0; r < 3; ++r) {
    for (let h = 0; h < 8; ++h) {
      await rows.nth(r).locator('[data-name="MTaskRowHugButton"]').click();
      if (++given < 24) await waitText(page, 'CTaskCardProgress', `${given}/24`);
    }
  }
  await page.getByText('Complex task completed! Well done!').waitFor({state: 'visible'});
  await node(page, 'WeekLevelNameAndGain').waitFor({state: 'visible', timeout: 15000});
  await node(page, 'ButtonOkay').waitFor({state: 'visible', timeout: 15000});
  await settle(page);
  await shot(page, 'week-06-friday-level-up');
  await closePopup(page);
  await node(page, 'MultiTaskP').waitFor({state: 'detached', timeout: 10000});
  await settle(page);
  assert.equal(await text(page, 'UpperLevelValue'), '2');
  assert.equal(await text(page, 'StatTasksValue'), '3');
  await shot(page, 'week-07-friday-main');

  // The achievements panel: the first passed week and level 2 are unlocked and marked new.
  await node(page, 'AchievementsButton').click();
  await node(page, 'AchievementsTitle').waitFor({state: 'visible'});
  await settle(page);
  const unlocked = Number(await text(page, 'AchievementsCounterStart'));
  assert.ok(unlocked >= 2, `${unlocked} unlocked`);
  assert.equal(await node(page, 'AchievementNewMark').count(), unlocked);
  await shot(page, 'week-08-achievements');
  await node(page, 'AchievementsCloseBtn').click();
  await settle(page);

  // Saturday, then Sunday: the relaunch starts the new week with its goal and nothing done.
  await nextDay(page);
  await nextDay(page);
  assert.match(await page.locator('#now').innerText(), /^01\/12\/2025/);
  await page.click('#restart');
  // The loading screen shows again, then slides out and fades away.
  await page.waitForFunction(() => document.querySelector('[data-name="LoadingPanel"]')?.style.opacity === '');
  await page.waitForFunction(() => document.querySelector('[data-name="LoadingPanel"]')?.style.opacity === '0',
                             null, {timeout: 15000});
  await node(page, 'WeeklyTaskP').waitFor({state: 'visible'});
  await settle(page);
  assert.match(await text(page, 'WeekProgressTxt'), /^0\/\d+$/);
  assert.match(await text(page, 'WeekTimeLeftTxt'), /^6 days/);
  assert.equal(await text(page, 'UpperLevelValue'), '2');
  await shot(page, 'week-09-sunday-new-week');
});
