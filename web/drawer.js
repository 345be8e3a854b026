// On a narrow screen the side panel is a drawer: the handle opens and closes it, and a tap on
// the app closes it again.
'use strict';

(function drawer() {
  const handle = document.getElementById('side-handle');
  const side = document.getElementById('side');
  const phoneFrame = document.getElementById('phone');
  if (!handle || !side) return;
  function setOpen(open) {
    document.body.classList.toggle('drawer-open', open);
    handle.setAttribute('aria-expanded', String(open));
    handle.setAttribute('aria-label', open ? 'Close the side panel' : 'Open the side panel');
    handle.textContent = open ? '\u203a' : '\u2039';
  }
  handle.addEventListener('click', () => setOpen(!document.body.classList.contains('drawer-open')));
  phoneFrame.addEventListener('pointerdown', () => setOpen(false));
  document.addEventListener('keydown', (e) => { if (e.key === 'Escape') setOpen(false); });
  setOpen(false);
})();
