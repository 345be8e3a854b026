// The profile page's "Back up my data" and "Restore from a file": the file is the
// browser's to download or pick; the app checks it, and restarts on it once confirmed.
import {notAnswering, showToast} from './page.js';
import {registerPageAction} from './input.js';
import {refreshSide} from './panel.js';

export function startBackup() {
  const MAX_BYTES = 128 * 1024 * 1024;
  const picker = document.getElementById('restore-file');
  const dialog = document.getElementById('restore-dialog');
  const message = document.getElementById('restore-message');
  const confirmButton = document.getElementById('restore-confirm');
  const cancelButton = document.getElementById('restore-cancel');
  let chosen = null;  // the file waiting for a confirm

  registerPageAction('web-backup', () => {
    const a = document.createElement('a');
    a.href = '/api/backup';
    a.download = '';
    document.body.append(a);
    a.click();
    a.remove();
  });
  registerPageAction('web-restore', () => { picker.value = ''; picker.click(); });

  // Sent as it is on disk: a backup document, or a daily copy of the store (a binary file).
  async function upload(path, file) {
    let res;
    try {
      res = await fetch(path, {method: 'POST', headers: {'Content-Type': 'application/octet-stream'}, body: file});
    } catch (e) {
      return {ok: false, error: notAnswering, data: {}};
    }
    let data = {};
    try { data = await res.json(); } catch (e) { /* not JSON */ }
    return {ok: res.ok, error: data.error || `refused: ${res.status}`, data};
  }

  function ask(text, canConfirm) {
    message.textContent = text;
    confirmButton.hidden = !canConfirm;
    confirmButton.disabled = false;
    cancelButton.textContent = canConfirm ? 'Cancel' : 'Close';
    if (!dialog.open) dialog.showModal();
    cancelButton.focus();  // the safe choice has the focus
  }

  picker.addEventListener('change', async () => {
    const file = picker.files[0];
    if (!file) return;
    chosen = null;
    if (file.size > MAX_BYTES) { ask('This file cannot be restored: the file is larger than 128 MB', false); return; }
    const r = await upload('/api/restore/check', file);
    if (!r.ok) { ask(r.error, false); return; }
    chosen = file;
    ask(`Restore "${file.name}"? It replaces everything Kinwell keeps now with its ` +
        `${r.data.prefs} settings and ${r.data.hugs} logged hugs, and the app starts again. ` +
        'A copy of what you have now is kept beside the store.', true);
  });

  confirmButton.addEventListener('click', async () => {
    if (confirmButton.disabled || chosen === null) return;
    confirmButton.disabled = true;  // a second click restores nothing more
    const r = await upload('/api/restore', chosen);
    chosen = null;
    if (!r.ok) { ask(r.error, false); return; }
    dialog.close();
    showToast('Restored. The app started again on the restored data.');
    refreshSide();
  });
  cancelButton.addEventListener('click', () => { chosen = null; dialog.close(); });
}
