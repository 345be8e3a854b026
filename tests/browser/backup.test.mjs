import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {startApp, shot, node, settle, passIntro, waitText} from './helpers.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app?.stop(); });

async function openProfile(page) {
  await node(page, 'UpperAvatar').click();
  await node(page, 'ProfileTitle').waitFor({state: 'visible'});
  await settle(page, 600);
}

async function pickRestoreFile(page, files) {
  const chooser = page.waitForEvent('filechooser');
  await node(page, 'RestoreButton').click();
  await (await chooser).setFiles(files);
  await page.locator('#restore-dialog[open]').waitFor();
}

const launchNumber = (page) => page.evaluate(async () => (await (await fetch('/api/info')).json()).launch);

test('the profile page backs the data up to a file and restores it after a confirm', async () => {
  const {page, url} = app;
  await page.goto(url);
  await passIntro(page);
  await openProfile(page);
  await shot(page, 'backup-01-profile-data-card');

  // Back up: the browser downloads what `kinwell export` writes.
  const download = page.waitForEvent('download');
  await node(page, 'BackupButton').click();
  const file = path.join(app.data, 'downloaded.json');
  await (await download).saveAs(file);
  const doc = JSON.parse(fs.readFileSync(file, 'utf8'));
  assert.equal(doc.format, 'kinwell-backup');
  assert.equal(doc.version, 2);
  assert.ok(doc.prefs.length > 0);
  assert.match((await download).suggestedFilename(), /^kinwell-backup-\d{4}-\d\d-\d\d\.json$/);

  // Something changes after the backup: the difficulty.
  await node(page, 'ChangeDifficultyButton').click();
  await settle(page, 600);
  await node(page, 'DiffBoxHard').click();
  await waitText(page, 'DifficultyPickName', 'Hard mode');
  await node(page, 'DifficultyConfirm').click();
  await waitText(page, 'DifficultyName', 'Hard');
  await settle(page, 600);

  // A file from a newer app: refused with the reason, nothing changes, nothing restarts.
  const launchBefore = await launchNumber(page);
  await pickRestoreFile(page, {name: 'newer.json', mimeType: 'application/json',
    buffer: Buffer.from(JSON.stringify({...doc, version: 3}))});
  assert.match(await page.locator('#restore-message').innerText(), /backup version 3 is not supported/);
  assert.equal(await page.locator('#restore-confirm').isVisible(), false);
  await shot(page, 'backup-02-refused-file');
  await page.locator('#restore-cancel').click();
  assert.equal(await launchNumber(page), launchBefore);
  await waitText(page, 'DifficultyName', 'Hard');

  // The downloaded file: asked first, then restored once however often Restore is clicked.
  await pickRestoreFile(page, file);
  assert.match(await page.locator('#restore-message').innerText(), /replaces everything/);
  await shot(page, 'backup-03-confirm');
  await page.evaluate(() => {
    const b = document.getElementById('restore-confirm');
    b.click();
    b.click();
  });
  await page.locator('#toast', {hasText: 'Restored'}).waitFor();
  assert.equal(await launchNumber(page), launchBefore + 1);
  await node(page, 'UpperAvatar').waitFor({state: 'visible'});
  await settle(page, 600);
  await openProfile(page);
  await waitText(page, 'DifficultyName', 'Easy');
  const kept = fs.readdirSync(app.data).filter((n) => n.startsWith('prefs.sqlite3.before-import-'));
  assert.equal(kept.length, 1);
});

test('a daily copy of the store is restored from the page, the store before it kept whole', async () => {
  const {page} = app;
  const folder = path.join(app.data, 'backups');
  const copies = fs.readdirSync(folder);
  assert.equal(copies.length, 1);  // made on the first frame, before the intro was passed
  assert.match(copies[0], /^prefs-\d{4}-\d\d-\d\d\.sqlite3$/);
  const copy = path.join(folder, copies[0]);
  const bytes = fs.readFileSync(copy);
  // The profile page is still open from the restore above.
  await node(page, 'ProfileTitle').waitFor({state: 'visible'});
  const launchBefore = await launchNumber(page);
  await pickRestoreFile(page, copy);
  assert.match(await page.locator('#restore-message').innerText(),
               /replaces everything Kinwell keeps now with its \d+ settings and 0 logged hugs/);
  // The toast of the restore above may still be showing: the dialog closing is this one's end.
  await page.locator('#restore-confirm').click();
  await page.locator('#restore-dialog').waitFor({state: 'hidden'});
  await page.locator('#toast', {hasText: 'Restored'}).waitFor();
  assert.equal(await launchNumber(page), launchBefore + 1);
  // The app runs on the copy: it is back before the intro.
  await node(page, 'IntroContinue').waitFor({state: 'visible'});
  // The copy was only read; the store it replaced is kept beside it.
  assert.deepEqual(fs.readdirSync(folder), copies);
  assert.ok(fs.readFileSync(copy).equals(bytes));
  const kept = fs.readdirSync(app.data).filter((n) => /^prefs\.sqlite3\.before-restore-\d{8}-\d{6}$/.test(n));
  assert.equal(kept.length, 1);
  assert.deepEqual(fs.readdirSync(app.data).filter((n) => n.includes('.upload-') || n.endsWith('.restoring')), []);
});
