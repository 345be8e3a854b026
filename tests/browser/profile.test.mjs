import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startApp, shot, node} from './helpers.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

async function settled(page) {
  // Every sheet moves for at most 0.35 s.
  await page.waitForTimeout(600);
}

test('the profile page opens from the avatar, shows the figures and changes the difficulty', async () => {
  const {page, url} = app;
  await page.goto(url);
  await page.waitForFunction(() => {
    const el = document.querySelector('[data-name="LoadingPanel"]');
    return !el || Number(getComputedStyle(el).opacity) === 0;
  }, null, {timeout: 5000});
  await node(page, 'UpperLevel').waitFor({state: 'visible'});
  assert.equal(await node(page, 'UpperLevel').innerText(), '1');
  await shot(page, 'profile-01-main-upper-data');

  await node(page, 'ProfileButton').click();
  await node(page, 'ProfileTitle').waitFor({state: 'visible'});
  await settled(page);
  assert.equal(await node(page, 'DifficultyName').innerText(), 'Easy');
  await shot(page, 'profile-02-page');

  await node(page, 'ChangeDifficultyButton').click();
  await settled(page);
  await node(page, 'DiffBoxHard').click();
  await page.waitForFunction(() => document.querySelector('[data-name="DifficultyPickName"]')?.innerText === 'Hard mode');
  await shot(page, 'profile-03-difficulty-sheet');
  await node(page, 'DifficultyConfirm').click();
  await page.waitForFunction(() => document.querySelector('[data-name="DifficultyName"]')?.innerText === 'Hard');
  await settled(page);
  await shot(page, 'profile-04-hard');

  await node(page, 'ProfileAvatarButton').click();
  await node(page, 'AvatarChooserTitle').waitFor({state: 'visible'});
  await settled(page);
  await shot(page, 'profile-05-avatar-chooser');
  await page.locator('[data-name="AvatarChoiceItem"]').nth(2).click();
  await node(page, 'AvatarChoose').click();
  await settled(page);
  const sprite = await node(page, 'ProfileAvatar').evaluate((el) => el.querySelector('.img').style.backgroundImage);
  assert.match(sprite, /avatar_3\.svg/);
  await node(page, 'ProfileBack').click();
  await settled(page);
});

test('the achievements panel lists the seventeen achievements', async () => {
  const {page} = app;
  await node(page, 'AchievementsOpenButton').click();
  await node(page, 'AchievementsTitle').waitFor({state: 'visible'});
  await settled(page);
  assert.equal(await page.locator('[data-name="AchievementItem"]').count(), 17);
  assert.equal(await node(page, 'AchievementsCounterEnd').innerText(), '17');
  const titles = await page.locator('[data-name="AchievementTitle"]').allInnerTexts();
  assert.equal(titles[15], 'hidden..');
  await shot(page, 'achievements-01-panel');
  await node(page, 'AchievementsCloseBtn').click();
  await settled(page);
});
