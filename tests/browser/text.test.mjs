import {test, before, after} from 'node:test';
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
