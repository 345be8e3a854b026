// The side panel beside the phone: restarting the app, the virtual clock, delivered
// notifications (listed, said, shown through the browser's notifications and as a banner over
// the phone), pairing a phone, and on a narrow screen the drawer that holds it all.

import {post, aspect} from './page.js';
import {unlockAudio} from './sound.js';
import {hearNotifications} from './access.js';

// --- delivered notifications ---------------------------------------------------------------------

const list = document.getElementById('notifications');
let notifTimer = null;
let listings = 0;

export function refreshNotifications() {
  clearTimeout(notifTimer);
  notifTimer = setTimeout(async () => {
    const res = await fetch('/api/notifications').catch(() => null);
    if (!res || !res.ok) return;
    const {notifications, seenSince} = await res.json();
    list.textContent = '';
    if (!notifications.length) {
      const li = document.createElement('li'); li.className = 'empty'; li.textContent = 'None delivered yet.';
      list.appendChild(li);
    }
    for (const n of notifications) {
      const li = document.createElement('li');
      const b = document.createElement('button');
      b.type = 'button';
      b.innerHTML = '<strong dir="auto"></strong><span dir="auto"></span><time></time>';
      b.children[0].textContent = n.title || '';
      b.children[1].textContent = n.text || '';
      b.children[2].textContent = notificationTime(n.time);
      b.addEventListener('click', () => post('/api/notifications/open', {id: n.id}));
      li.appendChild(b);
      list.appendChild(li);
    }
    hearNotifications(notifications);
    list.dataset.listings = String(++listings);  // tests wait for a fresh list
    deliver(notifications, seenSince);
  }, 300);
}

// "MM/dd/yyyy HH:mm:ss" as the panel shows it: "Mon 6 Jan, 14:00".
function notificationTime(stored) {
  const m = /^(\d\d)\/(\d\d)\/(\d{4}) (\d\d):(\d\d)/.exec(stored || '');
  if (!m) return stored || '';
  const d = new Date(Number(m[3]), Number(m[1]) - 1, Number(m[2]), Number(m[4]), Number(m[5]));
  const day = d.toLocaleDateString('en-GB', {weekday: 'short', day: 'numeric', month: 'short'});
  return `${day}, ${m[4]}:${m[5]}`;
}

// Opening a notification opens the app from it.
function openNotification(id) {
  post('/api/notifications/open', {id}).then(() => refreshSide());
}

// With the switch on (and the browser's permission) each new notification is shown through the
// browser's notifications; one delivered while the page is seen also shows as the app's own
// banner over the phone.
const toggle = document.getElementById('browser-notify');
const note = document.getElementById('browser-notify-note');
const banner = document.getElementById('banner');
const KEY = 'kinwell.browserNotifications';
const supported = 'Notification' in window && window.isSecureContext;
let known = null;  // ids listed so far; null until the first list
let bannerTimer = null;

function enabled() {
  return supported && toggle.checked && Notification.permission === 'granted';
}
function explain() {
  if (!supported) note.textContent = 'This browser cannot show notifications for this address (it needs this computer or https).';
  else if (Notification.permission === 'denied') note.textContent = 'Notifications are blocked for this page in the browser.';
  else note.textContent = '';
}

function deliver(listed, seenSince) {
  const fresh = known ? listed.filter((n) => !known.has(n.id)) : [];
  known = new Set(listed.map((n) => n.id));
  showBanner(fresh, seenSince);
  if (!enabled()) return;
  // The list is newest first; show them in the order they arrived.
  for (const n of fresh.reverse()) {
    const shown = new Notification(n.title || 'Kinwell', {
      body: n.text || '', tag: 'kinwell-' + n.id, icon: 'assets/app_icon_192.png',
    });
    shown.onclick = () => {
      window.focus();
      shown.close();
      openNotification(n.id);
    };
  }
}

// "MM/dd/yyyy HH:mm:ss" in an order that sorts.
const sortable = (t) => (t || '').replace(/^(\d\d)\/(\d\d)\/(\d{4})/, '$3-$1-$2');
function showBanner(fresh, seenSince) {
  // Only what arrived while a page looked: what came while away waits in the list.
  const during = seenSince ? fresh.filter((n) => sortable(n.time) >= sortable(seenSince)) : [];
  if (!during.length || document.visibilityState !== 'visible') return;
  const n = during[0];  // the newest
  banner.children[0].textContent = n.title || 'Kinwell';
  banner.children[1].textContent = n.text || '';
  banner.setAttribute('aria-label', `${n.title || 'Kinwell'}: ${n.text || ''}`);
  banner.dataset.id = String(n.id);
  banner.hidden = false;
  clearTimeout(bannerTimer);
  bannerTimer = setTimeout(() => { banner.hidden = true; }, 6000);
}

function startNotifications() {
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
  banner.addEventListener('click', () => {
    banner.hidden = true;
    openNotification(Number(banner.dataset.id));
  });
  // The list is asked for every few seconds as well: a notification can come due while
  // nothing on the screen changes.
  setInterval(refreshNotifications, 5000);
}

// --- the app: restart and clock ------------------------------------------------------------------

// The launch this page shows: a restart asked for it happens once, however often it is clicked.
let launch = null;

export async function refreshSide() {
  const res = await fetch('/api/info').catch(() => null);
  if (!res || !res.ok) return;
  const info = await res.json();
  launch = info.launch;
  const clock = document.getElementById('clock');
  clock.hidden = !info.virtualClock;
  document.getElementById('now').textContent = info.now;
  refreshNotifications();
}

function startApp() {
  const restartButton = document.getElementById('restart');
  restartButton.addEventListener('click', async () => {
    unlockAudio();
    if (restartButton.disabled) return;
    restartButton.disabled = true;
    try {
      // The relaunched screens take this window's shape.
      const body = {aspect: aspect()};
      if (launch !== null) body.launch = launch;
      const r = await post('/api/restart', body);
      if (r.ok) launch = r.data.launch;
    } finally {
      restartButton.disabled = false;
    }
    refreshSide();
  });
  for (const b of document.querySelectorAll('#clock button')) {
    b.addEventListener('click', async () => {
      const body = b.dataset.days ? {days: Number(b.dataset.days)} : {hours: Number(b.dataset.hours)};
      const r = await post('/api/clock', body);
      if (r.ok) document.getElementById('now').textContent = r.data.now;
      // Moving the clock may deliver notifications without changing the drawn scene.
      refreshNotifications();
    });
  }
}

// --- pairing a phone -----------------------------------------------------------------------------

// Shown when the server runs with --lan: makes a fresh one-time pairing address and shows it
// with its QR code.
function startPairing() {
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
}

// --- the drawer ----------------------------------------------------------------------------------

// On a narrow screen the side panel is a drawer: the handle opens and closes it, and a tap on
// the app closes it again.
function startDrawer() {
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
}

// --- start ---------------------------------------------------------------------------------------

export function startPanel() {
  startApp();
  startPairing();
  startDrawer();
  startNotifications();
}
