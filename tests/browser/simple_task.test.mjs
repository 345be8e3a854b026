import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startApp, shot, node, passIntro, openCreation, text} from './helpers.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

test('create a task for Friend, give it five hugs, see the popup and the card go', async () => {
  const {page, url} = app;
  await page.goto(url);
  await passIntro(page);

  // The creation screen opens with Mom selected, 5 hugs and the default name.
  await openCreation(page, 'ChoiceSimple');
  assert.equal(await text(page, 'RepsChosenTxt'), '5');
  assert.equal(await text(page, 'TaskNameTxt'), 'Time Task');
  const cards = node(page, 'HugPersonChoiceItem');
  assert.equal(await cards.count(), 11);
  assert.equal((await cards.nth(0).innerText()).split('\n')[0].trim(), 'Mom');
  await shot(page, 'tasks-01-create-screen');

  await cards.nth(8).click();
  // Wait for Friend's own mark: until the page catches up, Mom's card still holds the button.
  await node(cards.nth(8), 'GreenSelectionCheckMark').waitFor({state: 'visible'});
  // Label and avatar: the comma typed into the label does not stay.
  await node(cards.nth(8), 'ChooseAvatarButton').click();
  await node(page, 'IconChoiceConfirmButton').waitFor({state: 'visible'});
  await page.waitForTimeout(600);
  const label = node(page, 'PersonLabelInput').locator('input');
  await label.fill('An,na');
  await label.press('Enter');
  await page.waitForFunction(() => document.querySelector('[data-name="PersonLabelInput"] input').value === 'Anna');
  await node(page, 'IconChoiceItem').nth(14).click();
  await node(page, 'CheckMark').first().waitFor({state: 'visible'});
  await shot(page, 'tasks-01b-avatar-panel');
  await node(page, 'IconChoiceConfirmButton').click();
  await node(page, 'IconChoicePanel').waitFor({state: 'detached'});
  assert.equal(await text(page, 'NameText'), 'Anna');
  await node(page, 'NewTaskCreateButton').click();
  await node(page, 'SimpleTaskP').waitFor({state: 'visible'});
  await page.waitForTimeout(800);
  assert.equal(await text(page, 'TxtPersonToHug'), 'Friend');
  assert.equal(await text(page, 'TxtPersonNameLabel'), 'Anna');
  assert.equal(await text(page, 'TxtTaskProgress'), '0/5');
  assert.match(await text(page, 'TimeLeftTxt'), /^\d+d \d+h$/);
  await shot(page, 'tasks-02-card');

  for (let i = 1; i <= 5; ++i) {
    await node(page, 'HugButton').click();
    await page.waitForFunction((n) => {
      const el = document.querySelector('[data-name="TxtTaskProgress"]');
      return el && el.innerText.trim() === `${n}/5`;
    }, i, {timeout: 5000});
  }
  await node(page, 'WeekLevelNameAndGain').waitFor({state: 'visible'});
  await shot(page, 'tasks-03-popup');
  await node(page, 'ButtonOkay').waitFor({state: 'visible', timeout: 15000});
  await page.waitForTimeout(500);
  await shot(page, 'tasks-03b-popup-done');
  await node(page, 'ButtonOkay').click();
  await node(page, 'SimpleTaskP').waitFor({state: 'detached', timeout: 10000});
  await node(page, 'CreateTaskTitle').waitFor({state: 'visible'});
  await page.waitForTimeout(800);
  await shot(page, 'tasks-04-card-gone');

  // The week card opens the week panel; the goal of 35 stars was passed by the task.
  await node(page, 'WeeklyTaskP').click();
  await node(page, 'WeekTaskPassedWindow').waitFor({state: 'visible'});
  await page.waitForTimeout(600);
  assert.match(await text(page, 'out_weekNumberTxt'), /^Week: 1$/);
  await shot(page, 'tasks-05-week-panel');
  await node(page, 'WeekTaskPassedCloseButton').click();
  await node(page, 'WeekTaskPassed').waitFor({state: 'detached'});
});
