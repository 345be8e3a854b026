// What the app sends this page unasked: one event stream per page brings each change of the
// scene, the sound cues, a failed action's message and a mark that moves when notifications
// are delivered. The page also tells the app when it is seen: a phone ends an app left in the
// background, so the server starts the app again when a page comes back after none was seen
// for a while.

import {pageId, post, reducedMotion, notAnswering, sayStatus, connected, showToast} from './page.js';
import {tone} from './sound.js';
import {version, applyUpdate, showScene} from './render.js';
import {refreshNotifications, refreshSide} from './panel.js';

// A stream that ends is opened again at once from the version drawn; one that cannot be opened
// says so on the page and is tried again each second. A stream that brings a diff from
// another version (an input's answer came first) is opened again from the version drawn.
let stream = null, streamRetry = null, run = '', notificationsMark = null, streamHeard = 0, feedLost = false;
let soundNext = null;     // the first sound cue not heard yet (null: none asked for yet)
let failuresSeen = null;  // failed actions counted so far

export function openFeed(delay = 0) {
  clearTimeout(streamRetry);
  if (stream) stream.close();
  stream = null;
  if (delay) { streamRetry = setTimeout(openFeed, delay); return; }
  const q = new URLSearchParams({page: pageId, after: String(version)});
  if (run) q.set('run', run);
  if (soundNext !== null) q.set('sounds', String(soundNext));
  // Reduced motion draws whole scenes where they come to rest, so it asks for whole scenes.
  if (reducedMotion.matches) q.set('whole', '1');
  const es = new EventSource('/api/events?' + q);
  let opened = 0;
  stream = es;
  streamHeard = performance.now();
  es.onopen = () => {
    opened = streamHeard = performance.now();
    // Back after a lost connection: the server may have counted this page gone.
    if (feedLost) report(seen());
    feedLost = false;
    connected();
  };
  es.addEventListener('ping', () => { streamHeard = performance.now(); });
  es.onmessage = (e) => {
    if (stream !== es) return;
    streamHeard = performance.now();
    onFeed(JSON.parse(e.data));
  };
  es.onerror = () => {
    if (stream !== es) return;
    feedLost = true;
    if (!opened) sayStatus(notAnswering);
    // A stream that ends soon after it opened is not opened again at once, so that a server
    // that lets it go each time is not asked in a loop.
    openFeed(opened && performance.now() - opened > 2000 ? 0 : 1000);
  };
}

function onFeed(data) {
  const otherRun = run !== '' && data.run !== run;  // the server was started again
  run = data.run;
  if (soundNext !== null) for (const cue of data.sounds) tone(cue);
  if (failuresSeen !== null && data.failures > failuresSeen && data.failure) showToast(data.failure);
  failuresSeen = data.failures;
  soundNext = data.soundNext;
  if (notificationsMark !== null && data.notifications !== notificationsMark) refreshNotifications();
  notificationsMark = data.notifications;
  if (data.version === version && !otherRun) return;
  const restarted = otherRun || data.version < version;
  if (!data.diff) showScene(data.version, data.scene);
  else if (!applyUpdate(data.diff)) {
    openFeed();  // from another version than the one drawn
    return;
  }
  if (!version) openFeed();  // the diff did not fit what is drawn: the whole scene comes
  else if (restarted) refreshSide();
}

// --- seen or not ---------------------------------------------------------------------------------

const seen = () => document.visibilityState === 'visible';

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

// --- start ---------------------------------------------------------------------------------------

// The running app is joined as it is: its screens keep the shape they were made for.
export async function joinApp(aspect) {
  await post('/api/view', {aspect}).catch(() => {});
  refreshSide();
  openFeed();
}

export function startFeed() {
  // A stream that has said nothing for longer than the server's pings (15 s) is a connection
  // that went away unnoticed (a phone that changed networks): it is opened again.
  setInterval(() => { if (stream && performance.now() - streamHeard > 40000) openFeed(); }, 5000);
  reducedMotion.addEventListener('change', () => openFeed());
}

export function startVisits() {
  document.addEventListener('visibilitychange', () => report(seen()));
  // A closed tab says so when it can; a lost one is found by its feed going quiet.
  window.addEventListener('pagehide', () => report(false, true));
  window.addEventListener('pageshow', (e) => { if (e.persisted) report(seen()); });
  report(seen());
}
