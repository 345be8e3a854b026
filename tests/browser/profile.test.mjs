import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {startApp, shot, node, settle} from './helpers.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

const text = (page, name) => page.$eval(`[data-name="${name}"]`, (el) => el.innerText);

test('the profile page opens from the avatar, changes the difficulty and the avatar', async () => {
  const {page, url} = app;
  await page.goto(url);
  // Through the first-launch intro without choosing an avatar.
  await node(page, 'IntroContinue').waitFor({state: 'visible'});
  await page.waitForFunction(() => {
    const el = document.querySelector('[data-name="LoadingPanel"]');
    return !el || Number(getComputedStyle(el).opacity) === 0;
  }, null, {timeout: 5000});
  await node(page, 'IntroContinue').click();
  await node(page, 'GenderContinue').waitFor({state: 'visible'});
  await settle(page, 600);
  await node(page, 'GenderContinue').click();
  await node(page, 'AvatarLater').waitFor({state: 'visible'});
  await settle(page, 600);
  await node(page, 'AvatarLater').click();
  await node(page, 'IntroTutorialPage').waitFor({state: 'detached'});
  await settle(page, 600);

  await node(page, 'UpperAvatar').click();
  await node(page, 'ProfileTitle').waitFor({state: 'visible'});
  await settle(page, 600);
  assert.equal(await text(page, 'ProfileLevel'), '1');
  assert.equal(await text(page, 'DifficultyName'), 'Easy');
  await shot(page, 'profile-01-page');

  await node(page, 'ChangeDifficultyButton').click();
  await settle(page, 600);
  await node(page, 'DiffBoxHard').click();
  await page.waitForFunction(() => document.querySelector('[data-name="DifficultyPickName"]')?.innerText === 'Hard mode');
  await shot(page, 'profile-02-difficulty-sheet');
  await node(page, 'DifficultyConfirm').click();
  await page.waitForFunction(() => document.querySelector('[data-name="DifficultyName"]')?.innerText === 'Hard');
  await settle(page, 600);
  const stars = await page.$$eval('[data-name^="DifficultyStar"] > .img', (els) => els.map((e) => e.style.backgroundImage));
  assert.deepEqual(stars.map((s) => /icon_star\.svg/.test(s)), [true, true, true]);
  await shot(page, 'profile-03-hard');

  // The avatar chooser in its profile form.
  await node(page, 'ProfileAvatarButton').click();
  await node(page, 'AvatarChoose').waitFor({state: 'visible'});
  await settle(page, 600);
  await node(page, 'IconChoiceIntro').nth(2).click();
  await shot(page, 'profile-04-avatar-chooser');
  await node(page, 'AvatarChoose').click();
  await settle(page, 600);
  const sprite = await node(page, 'ProfileAvatar').locator('.img').getAttribute('style');
  assert.match(sprite, /avatar_3\.svg/);
  assert.match(await node(page, 'UpperAvatar').locator('.img').getAttribute('style'), /avatar_3\.svg/);

  // The main button, in its back look, closes the page.
  await node(page, 'MainButton').click();
  await settle(page, 600);
  await shot(page, 'profile-05-closed');
});

test('the achievements panel lists the seventeen achievements', async () => {
  const {page} = app;
  await node(page, 'AchievementsButton').click();
  await node(page, 'AchievementsTitle').waitFor({state: 'visible'});
  await settle(page, 600);
  assert.equal(await page.locator('[data-name="AchievementItem"]').count(), 17);
  assert.equal(await text(page, 'AchievementsCounterEnd'), '17');
  const titles = await page.locator('[data-name="AchievementTitle"]').allInnerTexts();
  assert.equal(titles[15], 'hidden..');
  await shot(page, 'achievements-01-panel');
  await node(page, 'AchievementsCloseBtn').click();
  await settle(page, 600);
});
