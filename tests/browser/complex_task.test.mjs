import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {
  startApp, shot, node, passIntro, waitText, addSubTask, openCreation, settle, text,
} from './helpers.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

test('build a complex task of three people, refuse it at two, hug every row, see it go', async () => {
  const {page, url} = app;
  await page.goto(url);
  await passIntro(page);

  // The choice sheet, then the complex task screen: only the add button, the default name.
  await openCreation(page, 'ChoiceComplex');
  assert.equal(await text(page, 'CTaskNameText'), 'Multi Task');
  assert.match(await text(page, 'CTaskChosenDay'), /^[A-Z][a-z]+ \d+$/);
  assert.equal(await node(page, 'DisplayedSubTask').count(), 0);
  assert.equal(await node(page, 'AddSubTaskButton').count(), 1);
  await shot(page, 'ctask-01-create-screen');

  // Three sub-tasks of one hug each; the second is for the third person card.
  for (let i = 0; i < 3; ++i) {
    await addSubTask(page, i === 1 ? 2 : null, 1,
                     async () => { if (i === 0) await shot(page, 'ctask-02-sub-task-sheet'); });
    if (i === 1) {
      // Two are not enough: the message, and nothing is made.
      await node(page, 'CTaskCreateButton').click();
      await node(page, 'ModalBody').waitFor({state: 'visible'});
      assert.equal(await text(page, 'ModalBody'), 'You need at lest 3 sub task to create complex task');
      await settle(page);
      await node(page, 'CloseButton').click();
      await node(page, 'ModalBody').waitFor({state: 'detached'});
    }
  }
  assert.equal(await node(page, 'DisplayedSubTask').count(), 3);
  await shot(page, 'ctask-03-three-rows');

  // Created: its card on the main list with the summed hugs.
  await node(page, 'CTaskCreateButton').click();
  await node(page, 'MultiTaskP').waitFor({state: 'visible'});
  await settle(page);
  assert.equal(await text(page, 'CTaskCardProgress'), '0/3');
  assert.match(await text(page, 'CTaskCardTime'), /^\d+d \d+h$/);
  await shot(page, 'ctask-04-card');

  // Opened: one row per sub-task; each hug completes its row.
  await node(page, 'CTaskCardInner').click();
  await node(page, 'MTaskClose').waitFor({state: 'visible'});
  await settle(page);
  const rows = node(page, 'MultiTaskSubItem');
  assert.equal(await rows.count(), 3);
  assert.equal(await text(page, 'MTaskRowHugs'), 'Hugs: 0/1');
  await shot(page, 'ctask-05-opened');
  for (let i = 1; i <= 3; ++i) {
    await rows.nth(i - 1).locator('[data-name="MTaskRowHugButton"]').click();
    if (i < 3) await waitText(page, 'CTaskCardProgress', `${i}/3`);
  }
  await page.getByText('Complex task completed! Well done!').waitFor({state: 'visible'});
  await shot(page, 'ctask-06-completed');
  await node(page, 'MultiTaskP').waitFor({state: 'detached', timeout: 10000});
  await node(page, 'CreateTaskTitle').waitFor({state: 'visible'});
  await settle(page);
  await shot(page, 'ctask-07-card-gone');
});
