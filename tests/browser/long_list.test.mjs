// A list of 300 stored tasks scrolled to its end and back, as a user flicks through it: rows
// far from the view are dropped and come back, the cards in view stay in view, a card near the
// end takes a hug, and the first card is there again at the top.
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {startApp, node, text, scrollCardList, versionAtRest} from './helpers.mjs';

const kTasks = 300;
const kMostRows = 120;  // task rows built at most

// The tasks go into the store with a script before the app starts; the first launch is over.
function seed(binary, data) {
  const lines = ['pref-set FirstLaunchDate text "01/01/2025 09:00:00"'];
  const ids = [];
  for (let i = 1; i <= kTasks; ++i) {
    ids.push(i);
    lines.push(`pref-set ${i}-hugPersonRaw text "Mom|P${i}|1"`,
               `pref-set ${i}-taskStartTime text "01/01/2025 09:00:00"`,
               `pref-set ${i}-taskExpirationTime text "01/20/2025 23:59:59"`,
               `pref-set ${i}-taskName text "Hugs ${i}"`,
               `pref-set ${i}-taskCurrProgress int 0`,
               `pref-set ${i}-taskTotalReqProgress int 5`,
               `pref-set ${i}-taskNotifID text "-1|-1"`);
  }
  lines.push(`pref-set TasksStored text "${ids.join(',')}"`);
  const file = path.join(data, 'seed.kws');
  fs.writeFileSync(file, lines.join('\n') + '\n');
  execFileSync(binary, ['script', '--data', data, file], {stdio: 'ignore'});
  fs.rmSync(file);
}

let app;
before(async () => { app = await startApp(['--clock-start', '2025-01-06 09:00:00'], {seed}); });
after(async () => { await app?.stop(); });

// What the list shows: the labels of the cards built, and of those whose middle is inside the
// list's box.
const shown = (page) => page.evaluate(() => {
  let box = document.querySelector('[data-name="HugButton"]');
  while (box && !(box._node && box._node.scroll)) box = box.parentElement;
  const b = box.getBoundingClientRect();
  const built = [], inView = [];
  for (const label of document.querySelectorAll('[data-name="TxtPersonNameLabel"]')) {
    built.push(label.innerText.trim());
    const r = label.getBoundingClientRect();
    const mid = (r.top + r.bottom) / 2;
    if (mid > b.top && mid < b.bottom) inView.push(label.innerText.trim());
  }
  return {built, inView, version: document.body.dataset.version};
});
const rest = (page) => versionAtRest(page, 300, 8000);
const order = (labels) => labels.map((l) => Number(l.slice(1)));
const inOrder = (labels) => order(labels).every((n, i, all) => i === 0 || n === all[i - 1] + 1);

test('a long list scrolled to its end and back keeps what is in view and a bounded page', async () => {
  const {page, url} = app;
  await page.goto(url);
  await node(page, 'HugButton').first().waitFor({state: 'visible'});
  await rest(page);
  let now = await shown(page);
  assert.equal(now.built.length, 40, 'a launch builds the first batch');
  assert.equal(now.built[0], 'P1');

  // To the end, one batch at a time; each time the rows at the end of the box stay in view
  // (the list moves them up as the rows far above go).
  let rounds = 0;
  while (order(now.built).at(-1) < kTasks) {
    assert.ok(++rounds < 20, 'the end of the list comes');
    await scrollCardList(page, true);
    // What the end shows before the list answers (the page reports a scroll once it stops).
    await page.evaluate(() => new Promise(requestAnimationFrame));
    const atEnd = await shown(page);
    await page.waitForFunction((was) => {
      const l = document.querySelectorAll('[data-name="TxtPersonNameLabel"]');
      return l.length && l[l.length - 1].innerText.trim() !== was;
    }, atEnd.built.at(-1), {timeout: 5000}).catch(() => {});
    await rest(page);
    now = await shown(page);
    assert.ok(now.built.length <= kMostRows, `${now.built.length} rows built`);
    assert.ok(inOrder(now.built), 'the rows built are a run of the list, in order');
    if (order(now.built).at(-1) !== order(atEnd.built).at(-1)) {
      const kept = atEnd.inView.filter((l) => now.inView.includes(l));
      assert.ok(kept.length > 0, `in view before: ${atEnd.inView}; after: ${now.inView}`);
    }
  }
  assert.ok(order(now.built)[0] > 1, 'the first rows were dropped');

  // A card near the end takes a hug and is redrawn.
  const last = node(page, 'SimpleTaskP').last();
  await last.scrollIntoViewIfNeeded();
  await node(last, 'HugButton').click();
  await page.waitForFunction(() => {
    const cards = document.querySelectorAll('[data-name="SimpleTaskP"]');
    const count = cards[cards.length - 1].querySelector('[data-name="TxtTaskProgress"]');
    return count && count.innerText.trim() === '1/5';
  }, null, {timeout: 5000});
  assert.equal(await text(page, 'TxtPersonNameLabel'), now.built[0]);

  // Back to the top: the dropped rows come back in order, and P1 with them.
  for (rounds = 0; order(now.built)[0] > 1; ) {
    assert.ok(++rounds < 20, 'the top of the list comes back');
    await scrollCardList(page, false);
    await page.waitForFunction((was) => {
      const l = document.querySelector('[data-name="TxtPersonNameLabel"]');
      return l && l.innerText.trim() !== was;
    }, now.built[0], {timeout: 5000}).catch(() => {});
    await rest(page);
    now = await shown(page);
    // The hugged card may still be moving its bar when the first rows come back: it stays
    // one batch longer.
    assert.ok(now.built.length <= kMostRows + 40, `${now.built.length} rows built`);
    assert.ok(inOrder(now.built), 'in order on the way back');
  }
  await scrollCardList(page, false);
  await rest(page);
  now = await shown(page);
  assert.equal(now.built[0], 'P1');
  assert.ok(now.inView.includes('P1'), `in view at the top: ${now.inView}`);
  assert.ok(now.built.length <= kMostRows, `${now.built.length} rows built at the top`);
});
