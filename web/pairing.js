// The side panel's "Pair a phone" section: shown when the server runs with --lan; makes a
// fresh one-time pairing address and shows it with its QR code.
'use strict';

(function pairing() {
  const section = document.getElementById('pairing');
  const button = document.getElementById('pair-new');
  const code = document.getElementById('pair-code');
  const link = document.getElementById('pair-url');
  if (!section) return;

  fetch('/api/pairing').then((r) => r.json()).then((info) => {
    section.hidden = !info.lan;
  }).catch(() => {});

  button.addEventListener('click', async () => {
    const res = await fetch('/api/pairing', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: '{}'});
    const data = await res.json().catch(() => ({}));
    if (!res.ok) {
      link.textContent = data.error || ('refused: ' + res.status);
      return;
    }
    // The picture is made by the server; shown as an image, never parsed as markup.
    code.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(data.svg);
    code.hidden = false;
    link.textContent = data.url;
    link.href = data.url;
    document.getElementById('pair-note').textContent =
      `Scan it with the phone, or open the address, within ${data.minutes} minutes. It works once.`;
  });
})();
