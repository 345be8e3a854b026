// Delivered notifications reach the person: the side panel's list is refreshed every few
// seconds, and with the switch on (and the browser's permission) each new one is shown
// through the browser's notifications; clicking one opens the app from it.
'use strict';

(function notify() {
  const toggle = document.getElementById('browser-notify');
  const note = document.getElementById('browser-notify-note');
  const KEY = 'kinwell.browserNotifications';
  let known = null;  // ids listed so far; null until the first list

  const supported = 'Notification' in window && window.isSecureContext;
  function enabled() {
    return supported && toggle.checked && Notification.permission === 'granted';
  }
  function explain() {
    if (!supported) note.textContent = 'This browser cannot show notifications for this address (it needs this computer or https).';
    else if (Notification.permission === 'denied') note.textContent = 'Notifications are blocked for this page in the browser.';
    else note.textContent = '';
  }

  toggle.disabled = !supported;
  toggle.checked = supported && localStorage.getItem(KEY) === 'on' && Notification.permission === 'granted';
  explain();
  toggle.addEventListener('change', async () => {
    if (toggle.checked && Notification.permission !== 'granted') {
      const answer = await Notification.requestPermission();
      if (answer !== 'granted') toggle.checked = false;
    }
    localStorage.setItem(KEY, toggle.checked ? 'on' : 'off');
    explain();
  });

  const listElement = document.getElementById('notifications');
  let listings = 0;
  window.onNotificationsListed = (list, seenSince) => {
    listElement.dataset.listings = String(++listings);  // tests wait for a fresh list
    const fresh = known ? list.filter((n) => !known.has(n.id)) : [];
    known = new Set(list.map((n) => n.id));
    if (window.showNotificationBanner) window.showNotificationBanner(fresh, seenSince);
    if (!enabled()) return;
    // The list is newest first; show them in the order they arrived.
    for (const n of fresh.reverse()) {
      const shown = new Notification(n.title || 'Kinwell', {
        body: n.text || '', tag: 'kinwell-' + n.id, icon: 'assets/app_icon_192.png',
      });
      shown.onclick = () => {
        window.focus();
        shown.close();
        post('/api/notifications/open', {id: n.id}).then(() => refreshSide());
      };
    }
  };

  setInterval(refreshNotifications, 5000);
})();
