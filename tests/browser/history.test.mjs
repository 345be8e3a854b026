import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startApp, shot, node, passIntro, openCreation, settle, text, waitText, checkAccess} from './helpers.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

test('undo a hug from its bar, then see the hugs kept in the history sheet', async () => {
  const {page, url} = app;
  await page.goto(url);
  await passIntro(page);

  // The history before any hug: the empty state.
  await node(page, 'HistoryButton').click();
  await node(page, 'HistoryEmpty').waitFor({state: 'visible'});
  await settle(page);
  await shot(page, 'history-01-empty');
  await node(page, 'HistoryCloseBtn').click();
  await settle(page);

  await openCreation(page, 'ChoiceSimple');
  await node(page, 'NewTaskCreateButton').click();
  await node(page, 'SimpleTaskP').waitFor({state: 'visible'});
  await settle(page, 800);

  // A hug, and Undo on its bar: the card is back at 0/5 and the bar goes.
  await node(page, 'HugButton').click();
  await waitText(page, 'TxtTaskProgress', '1/5');
  await node(page, 'UndoBar').waitFor({state: 'visible'});
  assert.equal(await text(page, 'UndoText'), 'Hug for Mom');
  await shot(page, 'history-02-undo-bar');
  await node(page, 'UndoButton').click();
  await waitText(page, 'TxtTaskProgress', '0/5');
  await node(page, 'UndoBar').waitFor({state: 'detached'});

  // Two hugs kept: the bar leaves by itself after five seconds.
  await node(page, 'HugButton').click();
  await waitText(page, 'TxtTaskProgress', '1/5');
  await node(page, 'HugButton').click();
  await waitText(page, 'TxtTaskProgress', '2/5');
  await node(page, 'UndoBar').waitFor({state: 'detached', timeout: 9000});

  await node(page, 'HistoryButton').click();
  await node(page, 'HistoryContent').waitFor({state: 'visible'});
  await settle(page);
  assert.equal(await text(page, 'HistoryPersonName'), 'Mom');
  assert.equal(await text(page, 'HistoryTotalValue'), '2 hugs');
  assert.equal(await text(page, 'HistoryRunValue'), '1 week');
  assert.equal(await text(page, 'HistoryWeekCount12'), '2');
  // This week's bar is the full height of its column; the calendar has today shaded darkest.
  const bar = await page.evaluate(() => {
    const fill = document.querySelector('[data-name="HistoryWeekFill12"]').getBoundingClientRect();
    const col = document.querySelector('[data-name="HistoryWeek12"]').getBoundingClientRect();
    return fill.height / col.height;
  });
  assert.ok(bar > 0.95, `bar height ${bar}`);
  assert.equal(await page.locator('.hist-day.shade-4').count(), 1);
  await checkAccess(page, 'the history sheet');
  await shot(page, 'history-03-sheet');
  await node(page, 'HistoryCloseBtn').click();
  await settle(page);
});
