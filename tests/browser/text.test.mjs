import {test, before, after} from 'node:test';
import {spawn} from 'node:child_process';
import path from 'node:path';
import assert from 'node:assert/strict';
import {startApp, shot, node, passIntro, openCreation, text, settle} from './helpers.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

const hearts = 'Babcia 💕💕💕💕💕';  // 27 bytes, 12 characters: under the label's 24
const hebrew = 'אבגדהוזחטיכלמנסעפצקרשתאבגדהוזחטיכלמנ';  // 36 letters: past the name's 32

// Types into a panel's field the way a person does and waits for the app's answer.
async function typeInto(page, name, value, want) {
  const field = node(page, name).locator('input');
  await field.fill(value);
  await field.press('Enter');
  await page.waitForFunction(([n, w]) => document.querySelector(`[data-name="${n}"] input`).value === w,
    [name, want]);
}

test('emoji and a long Hebrew name stay whole, read right to left and end in an ellipsis on the card', async () => {
  const {page, url} = app;
  await page.goto(url);
  await passIntro(page);
  await openCreation(page, 'ChoiceSimple');

  const cards = node(page, 'HugPersonChoiceItem');
  await cards.nth(8).click();
  await node(cards.nth(8), 'GreenSelectionCheckMark').waitFor({state: 'visible'});
  await node(cards.nth(8), 'ChooseAvatarButton').click();
  await node(page, 'IconChoiceConfirmButton').waitFor({state: 'visible'});
  await settle(page, 600);
  // The browser's own limit would count UTF-16 units; the app's counts characters.
  assert.equal(await node(page, 'PersonLabelInput').locator('input').getAttribute('maxlength'), null);
  await typeInto(page, 'PersonLabelInput', hearts, hearts);
  await node(page, 'IconChoiceConfirmButton').click();
  await node(page, 'IconChoicePanel').waitFor({state: 'detached'});

  await node(page, 'EditTaskNameButton').click();
  await node(page, 'NameTaskSubmitButton').waitFor({state: 'visible'});
  await settle(page, 600);
  await typeInto(page, 'TaskNameInput', hebrew, [...hebrew].slice(0, 32).join(''));
  await node(page, 'NameTaskSubmitButton').click();
  await node(page, 'NameTaskPanel').waitFor({state: 'detached'});
  await node(page, 'NewTaskCreateButton').click();
  await node(page, 'SimpleTaskP').waitFor({state: 'visible'});
  await settle(page, 800);

  assert.equal(await text(page, 'TxtPersonNameLabel'), hearts);
  const name = node(page, 'CustomTaskName').locator('.t');
  assert.equal(await name.innerText(), [...hebrew].slice(0, 32).join(''));
  const look = await name.evaluate((el) => {
    const s = getComputedStyle(el);
    const card = el.closest('[data-name="SimpleTaskCard"]').getBoundingClientRect();
    const r = el.getBoundingClientRect();
    return {dir: el.dir, direction: s.direction, overflow: s.textOverflow, cut: el.scrollWidth > el.clientWidth,
      inside: r.left >= card.left - 1 && r.right <= card.right + 1};
  });
  assert.deepEqual(look, {dir: 'auto', direction: 'rtl', overflow: 'ellipsis', cut: true, inside: true});
  await shot(page, 'text-01-card');
});

test('a store another program holds: the app keeps drawing, the hug is refused with a message, then works', async () => {
  const {page, data} = app;
  // Starts from the card made above.
  await page.reload();
  await node(page, 'SimpleTaskP').waitFor({state: 'visible'});
  await settle(page, 800);
  assert.equal(await text(page, 'TxtTaskProgress'), '0/5');

  const holder = spawn('sqlite3', [path.join(data, 'prefs.sqlite3')], {stdio: ['pipe', 'pipe', 'inherit']});
  const said = (want) => new Promise((resolve) => {
    let out = '';
    holder.stdout.on('data', (d) => { out += d; if (out.includes(want)) resolve(); });
  });
  const held = said('held');
  holder.stdin.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
  await held;

  const tap = node(page, 'HugButton').click();
  // While the hug waits for the lock, the app answers at once.
  const t0 = Date.now();
  assert.equal(await page.evaluate(async () => (await fetch('/api/info')).ok), true);
  assert.ok(Date.now() - t0 < 1000, `the app took ${Date.now() - t0} ms to answer`);
  await tap;
  const toast = page.locator('#toast');
  await toast.waitFor({state: 'visible', timeout: 5000});
  assert.equal(await toast.innerText(), 'Could not save: the store is locked by another program');
  assert.equal(await text(page, 'TxtTaskProgress'), '0/5');
  await shot(page, 'text-02-locked');

  const gone = new Promise((r) => holder.once('exit', r));
  holder.stdin.end('ROLLBACK;\n.quit\n');
  await gone;
  await node(page, 'HugButton').click();
  await page.waitForFunction(() => document.querySelector('[data-name="TxtTaskProgress"]').innerText.trim() === '1/5');
});
