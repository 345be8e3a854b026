// The page tells the app when it is seen. A phone ends an app left in the background, so the
// server starts the app again when a page comes back after none was seen for a while; this
// file only reports (and shows what the app delivers while it is seen, as a banner).
'use strict';

(function visits() {
  async function report(visible, leaving) {
    try {
      const res = await fetch('/api/page', {
        method: 'POST', headers: {'Content-Type': 'application/json'}, keepalive: !!leaving,
        body: JSON.stringify({page: pageId, visible}),
      });
      const data = await res.json().catch(() => ({}));
      // A new start shows the main screen; the side panel's launch follows it.
      if (data.restarted) refreshSide();
    } catch (e) { /* the feed says when the app is not answering */ }
  }
  const seen = () => document.visibilityState === 'visible';
  document.addEventListener('visibilitychange', () => report(seen()));
  // A closed tab says so when it can; a lost one is found by its feed going quiet.
  window.addEventListener('pagehide', () => report(false, true));
  window.addEventListener('pageshow', (e) => { if (e.persisted) report(seen()); });
  report(seen());
  window.onFeedBack = () => report(seen());

  // A notification delivered while the page is seen: the app's own banner over the phone.
  const banner = document.getElementById('banner');
  let timer = null;
  // "MM/dd/yyyy HH:mm:ss" in an order that sorts.
  const sortable = (t) => (t || '').replace(/^(\d\d)\/(\d\d)\/(\d{4})/, '$3-$1-$2');
  window.showNotificationBanner = (fresh, seenSince) => {
    // Only what arrived while a page looked: what came while away waits in the list.
    const during = seenSince ? fresh.filter((n) => sortable(n.time) >= sortable(seenSince)) : [];
    if (!during.length || !seen()) return;
    const n = during[0];  // the newest
    banner.children[0].textContent = n.title || 'Kinwell';
    banner.children[1].textContent = n.text || '';
    banner.setAttribute('aria-label', `${n.title || 'Kinwell'}: ${n.text || ''}`);
    banner.dataset.id = String(n.id);
    banner.hidden = false;
    clearTimeout(timer);
    timer = setTimeout(() => { banner.hidden = true; }, 6000);
  };
  banner.addEventListener('click', () => {
    banner.hidden = true;
    post('/api/notifications/open', {id: Number(banner.dataset.id)}).then(() => refreshSide());
  });
})();
