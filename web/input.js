// What the user does, sent to the app: taps, drags, keys, typed text, slider moves, scrolling
// and the browser's Back. Each input goes with the version drawn, and its answer brings what
// it changed, drawn at once. Buttons whose work is the browser's (a download, a file to pick)
// are page actions, registered by name through registerPageAction.

import {STAGE_WIDTH, stage, phone, elements, nodeOf, post, reducedMotion, scale} from './page.js';
import {unlockAudio} from './sound.js';
import {version, applyUpdate, showHeldNow} from './render.js';
import {
  topId, topDialog, shown, tabInScreenOrder, choiceItemOf, moveInChoices, whenCovered,
} from './access.js';
import {openFeed} from './feed.js';
import {refreshNotifications} from './panel.js';

// The input goes with the version drawn: its answer brings what it changed, drawn at once
// (the feed then brings the same version, which is left alone). With reduced motion too: a
// scene held back until the screen rests is drawn first, so that the answer applies to the
// version it starts from; only motion waits, never a tap.
// `cue`: where a refusal is shown, when not on the node itself.
async function send(node, kind, extra, cue) {
  unlockAudio();
  const body = Object.assign({node, kind}, extra || {});
  if (version) body.after = version;
  const r = await post('/api/input', body);
  if (r.ok && r.data.refused) showRefused(cue || elements.get(node));
  // A scroll the page reports is drawn already; with reduced motion its answer would draw a
  // screen on its way to rest (the focus moving into an opening sheet scrolls the list), so the
  // feed brings that once it rests.
  if (kind === 'scroll' && reducedMotion.matches) return r;
  drawAnswer(r);
  return r;
}
function drawAnswer(r) {
  const d = r.ok && r.data.diff;
  if (r.ok) showHeldNow();
  if (d && d.version !== version && applyUpdate(d)) {
    if (!version) openFeed();  // it did not fit: the feed starts again with the whole scene
    refreshNotifications();
  }
}

// A tap the app refused (what it landed on is covered or moving): the control gives a small
// shake, or dims for a moment with reduced motion; the reason stays out of sight.
function showRefused(el) {
  if (!el || !el.isConnected || el.dataset.role === 'backdrop') return;
  const cls = reducedMotion.matches ? 'refused-dim' : 'refused-shake';
  el.classList.remove('refused-shake', 'refused-dim');
  void el.offsetWidth;  // restart the cue on a second refusal
  el.classList.add(cls);
  clearTimeout(el._refusedTimer);
  el._refusedTimer = setTimeout(() => el.classList.remove(cls), 300);
}

// --- taps and page actions -----------------------------------------------------------------------

// A button with one of these names among its classes does the browser's part after the app
// took its tap (so a tap the app refuses does nothing here either).
const pageActions = new Map();

// The one way to add a page action. A name taken twice is a mistake, said at once rather than
// one action silently replacing the other.
export function registerPageAction(name, fn) {
  if (pageActions.has(name)) throw new Error(`page action "${name}" is registered twice`);
  pageActions.set(name, fn);
}
function pageAction(n) {
  for (const c of (n.cls || '').split(/\s+/)) if (pageActions.has(c)) return pageActions.get(c);
  return null;
}

// A tap (or Enter/Space) goes to the nearest switch or button from the element outwards.
function activate(target) {
  for (let el = nodeOf(target); el; el = nodeOf(el.parentElement)) {
    const n = el._node;
    if (n.toggle !== undefined) { send(n.id, 'toggle', {on: !n.toggle}); return; }
    if (n.button === 1) {
      const act = pageAction(n);
      send(n.id, 'tap').then((r) => { if (r.ok && !r.data.refused && act) act(); });
      return;
    }
    if (n.button === 0) return;
  }
}

// The topmost open dialog (or a screen with its own close control) closes through its close
// button, as a tap on it would, and only while that button is shown and takes taps.
// `backdrop`: the dim background the tap landed on, which holds it while it fades.
function closeDialog(dialog, backdrop) {
  for (const b of dialog.querySelectorAll('[data-role="close"]')) {
    if (b.closest('[inert]') || !b._node || b._node.button !== 1 || !shown(b)) continue;
    send(b._node.id, 'tap', backdrop ? {via: backdrop._id} : null, dialogPanel(dialog));
    return true;
  }
  // No close shown yet: a dialog that takes taps itself (the experience popup runs its count
  // to the end) gets the tap instead.
  if (dialog._node && dialog._node.button === 1) {
    send(dialog._node.id, 'tap', backdrop ? {via: backdrop._id} : null, dialogPanel(dialog));
    return true;
  }
  return false;
}
// The dialog's own panel, beside its backdrop.
function dialogPanel(dialog) {
  if (!dialog.querySelector(':scope > [data-role="backdrop"]')) return dialog;
  return [...dialog.children].find((c) => c._node && c.dataset.role !== 'backdrop');
}
// A tap on a dialog's dim background, or on what it covers (inert, so the stage gets it).
function tapOutside(target) {
  const el = nodeOf(target);
  // A backdrop with a button of its own takes the tap itself (the app holds it while it fades).
  if (el && el._node.button === 1) return false;
  const outside = el ? el.dataset.role === 'backdrop' : (target === stage || target === phone);
  const dialog = outside && topDialog();
  if (!dialog) return false;
  // A dialog that cannot be closed now (no close button shown) says so where it stands.
  if (!closeDialog(dialog, el && el.dataset.role === 'backdrop' ? el : null)) showRefused(dialogPanel(dialog));
  return true;
}

let dragStart = null;
let dragged = false;
function pointerDown(e) {
  let el = nodeOf(e.target);
  while (el && !(el._node.drag)) el = nodeOf(el.parentElement);
  dragStart = el ? {el, x: e.clientX} : null;
  dragged = false;
}
function pointerUp(e) {
  if (!dragStart) return;
  const dx = (e.clientX - dragStart.x) / scale;
  if (Math.abs(dx) > 12) {
    dragged = true;
    send(dragStart.el._node.id, 'drag', {value: Math.round(dx)});
  }
  dragStart = null;
}
function click(e) {
  if (dragged) { dragged = false; return; }
  if (tapOutside(e.target)) return;
  activate(e.target);
}

// --- keys ------------------------------------------------------------------------------------------

const PAGE_KEYS = {ArrowLeft: 1, ArrowRight: -1};
const STEP_KEYS = {ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1};

// Escape closes the dialog on top, or a screen that has its own close control; in a group of
// choices Enter or Space chooses and the arrow keys move; Tab goes in screen order; on a
// control Enter or Space taps it, the arrows turn the swiper's pages and step a stepper.
function keyDown(e) {
  if (e.altKey || e.ctrlKey || e.metaKey) return;
  const dialog = topDialog();
  if (e.key === 'Escape') {
    if (dialog) { e.preventDefault(); closeDialog(dialog); return; }
    const screen = topId === null ? null : elements.get(topId);
    if (screen && screen.dataset.role === 'screen' && closeDialog(screen)) { e.preventDefault(); return; }
  }
  const item = choiceItemOf(e.target);
  if (item && (e.key === 'Enter' || e.key === ' ') && (e.target._faceOf || e.target === item)) {
    e.preventDefault();
    if (!e.repeat) activate(item);
    return;
  }
  if (item && moveInChoices(e, item)) return;
  if (e.key === 'Tab') { tabInScreenOrder(dialog, e); return; }
  const el = nodeOf(e.target);
  if (!el || !stage.contains(el)) return;
  const own = e.target === el;  // not inside a slider's or a text field's own element
  const n = el._node;
  if (own && (e.key === 'Enter' || e.key === ' ') && (el.getAttribute('role') === 'button' ||
      el.getAttribute('role') === 'switch' || el.getAttribute('role') === 'group' && n.button !== undefined)) {
    e.preventDefault();
    if (!e.repeat) activate(el);
    return;
  }
  if (own && n.drag && PAGE_KEYS[e.key]) {
    // The page swiper: a swipe of half the screen turns one page.
    e.preventDefault();
    send(n.id, 'drag', {value: PAGE_KEYS[e.key] * STAGE_WIDTH / 2});
    return;
  }
  const stepper = own && STEP_KEYS[e.key] && el.closest('[data-role="stepper"]');
  if (stepper) {
    const buttons = [...stepper.querySelectorAll('[role="button"]')];
    const b = STEP_KEYS[e.key] > 0 ? buttons[buttons.length - 1] : buttons[0];
    e.preventDefault();
    if (b && !e.repeat) activate(b);
  }
}

// --- fields, sliders and scrolling -----------------------------------------------------------------
// The drawn parts carry no listeners of their own: the stage hears for all of them.

// The node whose widget part `key` (a node's field or slider) the target is.
function partOwner(target, key) {
  const el = target.parentElement;
  return el && el._parts && el._parts[key] === target && el._node ? el : null;
}

// Enter in a field gives the app what was typed, and the focus stays in the field.
function commitField(el, f) {
  if (f._sent === f.value) return;
  f._sent = f.value;
  f._committed = true;
  send(el._node.id, 'type', {text: f.value});
}

function fieldEvent(e) {
  const f = e.target;
  const field = partOwner(f, 'input');
  if (field) {
    if (e.type === 'focusin') f._sent = f.value;
    else if (e.type === 'input') f._committed = false;
    else if (e.type === 'change' || (e.key === 'Enter' && !e.isComposing)) commitField(field, f);
    return;
  }
  const slider = e.type === 'change' && partOwner(f, 'slider');
  if (slider) send(slider._node.id, 'slide', {value: Number(f.value)});
}

// The page reports where the user scrolled to once scrolling stops.
function scrolled(e) {
  const el = e.target;
  if (!el._node || !el._node.scroll) return;
  clearTimeout(el._scrollTimer);
  el._scrollTimer = setTimeout(() => {
    const sc = el._node.scroll;
    if (!sc) return;
    const span = sc[0] ? el.scrollWidth - el.clientWidth : el.scrollHeight - el.clientHeight;
    if (span <= 0) return;
    const p = Math.round(((sc[0] ? el.scrollLeft : el.scrollTop) / span) * 1000) / 1000;
    if (Math.abs(p - sc[1]) < 0.002) return;
    el._scrollSet = p;
    send(el._node.id, 'scroll', {value: p});
  }, 150);
}

// --- the browser's Back ------------------------------------------------------------------------
// While a sheet or panel is open the page keeps one history entry of its own: the browser's
// Back (a phone's back gesture) takes it, and the page asks the app to go back, which closes
// what is on top as its own close control would. On the main screen there is no such entry,
// so Back leaves the page.

const BACK_STATE = 'kinwell-open';
let backEntry = !!(history.state && history.state.kinwell === BACK_STATE);  // kept over a reload
let backDropping = false;  // the page takes its own entry back: that popstate is no Back
let backPending = false;   // a Back is with the app
let backNothing = null;    // the screen on top for which the app had nothing to close

function somethingOpen() {
  const top = topId === null ? null : elements.get(topId);
  return !!top && top !== stage.querySelector('[data-role="screen"]') && topId !== backNothing;
}
function syncBackEntry() {
  if (backPending) return;
  const open = somethingOpen();
  if (open && !backEntry) {
    history.pushState({kinwell: BACK_STATE}, '');
    backEntry = true;
  } else if (!open && backEntry) {
    // Closed in the app (its own button, another tab): the entry goes, so that the next Back
    // leaves.
    backEntry = false;
    if (history.state && history.state.kinwell === BACK_STATE) {
      backDropping = true;
      history.back();
    }
  }
}
function popState() {
  if (backDropping) { backDropping = false; return; }
  if (!backEntry) return;
  backEntry = false;
  goBack();
}
async function goBack() {
  backPending = true;
  let leave = false;
  try {
    // While a sheet still slides the app takes no tap: asked again for up to a second.
    for (let tries = 0; tries < 12; ++tries) {
      const body = {};
      if (topId !== null) body.top = topId;
      if (version) body.after = version;
      const r = await post('/api/back', body);
      if (r.ok && r.data.again) { await new Promise((ok) => setTimeout(ok, 100)); continue; }
      drawAnswer(r);
      leave = r.ok && !r.data.closed;
      break;
    }
  } finally {
    backPending = false;
  }
  // Nothing the app could close (the first pages of the intro): Back leaves, as it would have,
  // and that screen gets no entry again (with nothing before the page, Back then closes it).
  if (leave) {
    backNothing = topId;
    history.back();
  } else syncBackEntry();
}

// --- start ---------------------------------------------------------------------------------------

export function startInput() {
  stage.addEventListener('pointerdown', pointerDown);
  stage.addEventListener('pointerup', pointerUp);
  stage.addEventListener('click', click);
  for (const type of ['focusin', 'input', 'change', 'keydown']) stage.addEventListener(type, fieldEvent);
  // A box's scroll does not bubble; the stage hears it on the way down.
  stage.addEventListener('scroll', scrolled, true);
  document.addEventListener('keydown', keyDown);
  window.addEventListener('popstate', popState);
  whenCovered(syncBackEntry);
}
