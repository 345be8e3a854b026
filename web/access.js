// What the page is to a screen reader and a keyboard: each node's role and name (from its kind,
// and what the layout adds), what is on screen and what is covered (the rest is inert), where
// the focus goes as screens open and close, the order Tab takes, what is said through live
// regions, the state of a choice, lists with positions, arrow keys inside a group of choices,
// and the count of a text field's limit. It reads only the scene's nodes (their `live`,
// `checked` and `role` keys come from the layout and the app); render.js calls in after each
// update. What a key sends to the app is input.js's.

import {stage, phone, elements, nodeOf, part, dropPart} from './page.js';

// --- roles and names --------------------------------------------------------------------------
// The node's kind decides its role (button, switch, slider, text field, picture, bar); the
// layout adds names for what shows no text and marks dialogs, screens and backdrops.

function attr(el, key, value) {
  if (value === null || value === undefined || value === false) {
    if (el.hasAttribute(key)) el.removeAttribute(key);
  } else if (el.getAttribute(key) !== String(value)) el.setAttribute(key, String(value));
}

function anyNode(n, test) {
  for (const c of n.children || []) if (test(c) || anyNode(c, test)) return true;
  return false;
}
export const isControl = (c) => c.button === 1 || c.toggle !== undefined || c.slider || c.input !== undefined;

function barValue(n) {
  const stack = [...(n.children || [])];
  while (stack.length) {
    const c = stack.shift();
    if (c.sprite !== undefined || c.color !== undefined || c.image) return c.fill === undefined ? 1 : c.fill;
    stack.push(...(c.children || []));
  }
  return 0;
}

export function describe(el, n) {
  const given = n.role || '';
  let label = n.label || null;
  let role = null, tab = null, hidden = false;
  if (given === 'backdrop' || given === 'decorative') hidden = true;
  else if (given === 'dialog') role = 'dialog';
  else if (given === 'progress') role = 'progressbar';
  else if (given === 'stepper') role = 'group';
  else if (n.toggle !== undefined) { role = 'switch'; tab = 0; }
  else if (n.button !== undefined) {
    if (n.button === 0 && !label && !anyNode(n, (c) => c.text)) hidden = true;  // an input blocker
    else {
      // A control inside another (a card with its own small button) cannot sit in a button.
      role = anyNode(n, isControl) ? 'group' : 'button';
      tab = n.button === 1 ? 0 : null;
    }
  } else if (n.drag) { role = 'group'; tab = 0; }
  else if (n.scroll && !anyNode(n, isControl)) tab = 0;  // a list of texts scrolls from the keyboard
  else if (el._textScrolls) {
    // A text longer than its box (a long message) is scrolled from the keyboard, and named
    // after the dialog it is read in.
    tab = 0;
    const dialog = el.parentElement && el.parentElement.closest('[role="dialog"]');
    const name = label || (dialog && dialog.getAttribute('aria-label'));
    if (name) { role = 'region'; label = name; }
  } else if (label && (n.sprite !== undefined || n.image)) role = 'img';
  ({role, label, tab} = describeState(el, n, role, label, tab));
  el.dataset.role = given;
  attr(el, 'role', role);
  attr(el, 'tabindex', tab);
  attr(el, 'aria-label', role && label ? label : null);
  attr(el, 'aria-hidden', hidden || inertNow.has(el) || n._underFace ? 'true' : null);
  attr(el, 'aria-disabled', n.button === 0 && role ? 'true' : null);
  if (n.checked === undefined) attr(el, 'aria-checked', n.toggle === undefined ? null : (n.toggle ? 'true' : 'false'));
  attr(el, 'aria-modal', role === 'dialog' ? 'true' : null);
  attr(el, 'aria-roledescription', n.drag ? 'pages' : null);
  const bar = role === 'progressbar';
  attr(el, 'aria-valuemin', bar ? 0 : null);
  attr(el, 'aria-valuemax', bar ? 100 : null);
  attr(el, 'aria-valuenow', bar ? Math.round(barValue(n) * 100) : null);
  attr(el, 'aria-valuetext', bar && n.valueText ? n.valueText : null);
  const field = el._parts && (el._parts.slider || el._parts.input);
  if (field) {
    attr(field, 'aria-label', label || n.placeholder || null);
    attr(field, 'aria-valuetext', n.slider && n.valueText ? n.valueText : null);
  }
  describeLimit(el, el._parts && el._parts.input, n);
  // What cannot be seen is not read: a faded-out or collapsed node.
  el._unseen = (n.alpha !== undefined && n.alpha < 0.05) || !!(n.scale && (n.scale[0] === 0 || n.scale[1] === 0));
}

// --- only what is on screen -------------------------------------------------------------------
// Screens and dialogs that are off the phone or faded out are inert, and so is everything the
// topmost shown one draws over (its backdrop excepted). Focus moves into what opens and goes
// back to where it was when that closes.

// The dialog or screen on top (its node id), where the focus is kept.
export let topId = null;
const focusBefore = new Map();  // dialog or screen node id -> node id focused before it opened
let lastFocus = null;

function opacityOf(el) {
  let a = 1;
  for (let e = el; e && e !== stage; e = e.parentElement) a *= Number(getComputedStyle(e).opacity);
  return a;
}
function onPhone(el) {
  const r = el.getBoundingClientRect(), p = phone.getBoundingClientRect();
  const w = Math.min(r.right, p.right) - Math.max(r.left, p.left);
  const h = Math.min(r.bottom, p.bottom) - Math.max(r.top, p.top);
  return w > 0 && h > 0 && w * h >= 0.05 * r.width * r.height;
}
export function shown(el) { return !el._unseen && el.isConnected && onPhone(el) && opacityOf(el) >= 0.05; }

// Later siblings draw over earlier ones unless a z-index says otherwise.
function zOf(el) { const z = parseInt(getComputedStyle(el).zIndex, 10); return Number.isNaN(z) ? 0 : z; }
function drawsOver(a, b) {
  if (a.contains(b)) return false;
  if (b.contains(a)) return true;
  const pathA = [], pathB = [];
  for (let e = a; e; e = e.parentElement) pathA.unshift(e);
  for (let e = b; e; e = e.parentElement) pathB.unshift(e);
  let i = 0;
  while (pathA[i] === pathB[i]) i++;
  const x = pathA[i], y = pathB[i];
  const zx = zOf(x), zy = zOf(y);
  if (zx !== zy) return zx > zy;
  return !!(y.compareDocumentPosition(x) & Node.DOCUMENT_POSITION_FOLLOWING);
}

let inertNow = new Set();  // what cover() made inert

// What else runs each time what is covered has been worked out (the browser's Back entry).
const afterCover = [];
export function whenCovered(fn) { afterCover.push(fn); }

export function cover() {
  const want = new Set(), closed = new Set();
  let top = null;
  for (const el of stage.querySelectorAll('[data-role="dialog"], [data-role="screen"]')) {
    if (!shown(el)) { want.add(el); closed.add(el); continue; }
    if (!top || drawsOver(el, top)) top = el;
  }
  for (const el of elements.values()) {
    if (el._unseen) want.add(el);
    // Pages of a swiper that are beside the phone, not on it.
    if (el._node.drag) for (const page of el.children) if (page._node && !onPhone(page)) want.add(page);
  }
  if (top) {
    for (let a = top; a && a !== stage; a = a.parentElement) {
      for (const sib of a.parentElement.children) {
        if (sib === a || sib.dataset.role === 'backdrop' || !sib._node) continue;
        if (!drawsOver(sib, a)) want.add(sib);
      }
    }
  }
  for (const el of inertNow) if (!want.has(el)) { el.inert = false; attr(el, 'aria-hidden', el._node && (el._node.role === 'backdrop' || el._node._underFace) ? 'true' : null); }
  for (const el of want) { if (!el.inert) el.inert = true; attr(el, 'aria-hidden', 'true'); }
  inertNow = want;
  moveFocus(top, closed);
  for (const fn of afterCover) fn();
}

// The topmost open dialog (not a screen), if any.
export function topDialog() {
  const el = topId === null ? null : elements.get(topId);
  return el && el.dataset.role === 'dialog' ? el : null;
}

function focusables(root) {
  return [...root.querySelectorAll('[tabindex="0"], input')].filter(focusable);
}
function focusInto(root) {
  const f = focusables(root).find(focusable);
  if (f) f.focus(quietFocus());
}
function focusedNodeId() {
  const el = nodeOf(document.activeElement);
  return el ? el._id : null;
}

function focusable(el) {
  return el && el.isConnected && !el.closest('[inert]') && el.tabIndex >= 0 && el.getClientRects().length > 0;
}

function moveFocus(top, closed) {
  const id = top ? top._id : null;
  if (id !== topId) {
    const prev = topId;
    topId = id;
    const prevEl = prev === null ? null : elements.get(prev);
    if (prevEl && !closed.has(prevEl)) {
      // Opened over the last one: remember where the focus was.
      focusBefore.set(id, focusedNodeId());
      if (top) focusInto(top);
      return;
    }
    // The last one closed: back to where the focus was before it opened.
    const back = prev === null ? undefined : focusBefore.get(prev);
    focusBefore.delete(prev);
    const was = back === undefined || back === null ? null : elements.get(back);
    const el = was && (was._focusTarget || was);  // a card's face, where it has one
    if (focusable(el)) el.focus(quietFocus());
    else if (top) focusInto(top);
    return;
  }
  // The focused node went away or went behind: the focus stays in what is on top.
  const a = document.activeElement;
  const lost = lastFocus && !focusable(lastFocus);
  if (top && lost && (!a || a === document.body || !focusable(a))) focusInto(top);
}
// The focus the page moves itself (into what opens, back to where it was) shows its ring only
// to a keyboard user: not on load, nor after a tap (a phone shows no ring at all).
let keyboardUsed = false;
function quietFocus() { return {preventScroll: true, focusVisible: keyboardUsed}; }

// Tab goes through the controls in the order they stand on the screen (rows top to bottom,
// each left to right), not the order of the scene; it stays inside an open dialog, and past the
// ends of the phone it goes on to the side panel.
function readingOrder(list) {
  const box = new Map(list.map((e) => [e, e.getBoundingClientRect()]));
  return list.sort((a, b) => {
    const p = box.get(a), q = box.get(b);
    const sameRow = p.top < q.bottom && q.top < p.bottom;
    return sameRow ? p.left - q.left : p.top - q.top;
  });
}
export function tabInScreenOrder(dialog, e) {
  const active = document.activeElement;
  const list = readingOrder(focusables(dialog || stage));
  const outside = [...document.querySelectorAll('button, input, [tabindex="0"]')]
    .filter((x) => !stage.contains(x) && focusable(x));
  let next;
  if (stage.contains(active) || dialog) {
    const i = list.indexOf(active);
    next = i === -1 ? list[0] : list[i + (e.shiftKey ? -1 : 1)];
    if (!next && dialog) next = list[e.shiftKey ? list.length - 1 : 0];
    if (!next) next = e.shiftKey ? outside[outside.length - 1] : outside[0];
  } else {
    // Coming back to the phone from the side panel (or from nowhere) enters at its first or last.
    const edge = e.shiftKey ? outside[0] : outside[outside.length - 1];
    if (active && active !== document.body && active !== edge) return;
    next = e.shiftKey ? list[list.length - 1] : list[0];
  }
  e.preventDefault();
  if (next) next.focus();
}

// --- said: live regions ------------------------------------------------------------------------

// Two regions out of sight: polite for what appears, assertive for a refusal. Each message is a
// line of its own, so two said close together are both read; old lines go after a while.
const liveRegions = {};
function liveRegion(kind) {
  if (!liveRegions[kind]) {
    const d = document.createElement('div');
    d.id = 'said-' + kind;
    d.className = 'said';
    d.setAttribute('aria-live', kind);
    d.setAttribute('aria-relevant', 'additions');
    document.body.appendChild(d);
    liveRegions[kind] = d;
  }
  return liveRegions[kind];
}
function say(words, kind) {
  const region = liveRegion(kind === 'assertive' ? 'assertive' : 'polite');
  const line = document.createElement('p');
  line.textContent = words;
  region.appendChild(line);
  while (region.childElementCount > 6) region.firstElementChild.remove();
  setTimeout(() => line.remove(), 15000);
}

// The words a live node says: its label when it is not the name of a role (a count read with
// whose it is), else the texts it shows, in order. A faded-out or collapsed part shows nothing.
function wordsOf(n) {
  if (n.label && !n.role) return n.label;
  const out = [];
  (function walk(m) {
    if ((m.alpha !== undefined && m.alpha < 0.05) || (m.scale && (m.scale[0] === 0 || m.scale[1] === 0))) return;
    if (m.text && m.text.trim()) out.push(m.text.trim());
    for (const c of m.children || []) walk(c);
  })(n);
  return out.join(', ');
}

const speakers = new Set();       // drawn elements of live nodes
const saidNow = new Map();        // node id -> words said (or seen) while it stays shown
const toSay = new Map();          // node id -> {words, since}: changed, said once they rest
let sayTimer = null;
let lastVersionSeen = 0;
const SAY_AFTER_MS = 400;         // a count that runs (the experience popup) is said at rest

// After each update: what appeared or changed words is said once it has rested a moment.
// The first draw of a page, and the first after a restart, are only taken in.
export function hearUpdate(version) {
  const quiet = lastVersionSeen === 0 || version < lastVersionSeen;
  lastVersionSeen = version;
  for (const el of speakers) {
    const id = el._id;
    if (!el.isConnected || !el._node || !el._node.live) {
      speakers.delete(el); saidNow.delete(id); toSay.delete(id);
      continue;
    }
    const words = wordsOf(el._node);
    if (!words) { saidNow.delete(id); toSay.delete(id); continue; }
    if (quiet) { saidNow.set(id, words); continue; }
    if (saidNow.get(id) === words) { toSay.delete(id); continue; }
    const p = toSay.get(id);
    if (!p || p.words !== words) toSay.set(id, {el, words, since: performance.now()});
  }
  if (toSay.size && !sayTimer) sayTimer = setTimeout(sayRested, SAY_AFTER_MS);
}

function sayRested() {
  sayTimer = null;
  const now = performance.now();
  for (const [id, p] of toSay) {
    const el = p.el;
    if (!el.isConnected || wordsOf(el._node) !== p.words || now - p.since > 8000) { toSay.delete(id); continue; }
    if (now - p.since < SAY_AFTER_MS - 20 || !heard(el)) continue;  // not at rest, or not on screen yet
    say(p.words, el._node.live);
    saidNow.set(id, p.words);
    toSay.delete(id);
  }
  if (toSay.size) sayTimer = setTimeout(sayRested, 150);
}

// On the phone, seen, and not behind what is on top.
function heard(el) {
  return !el.closest('[inert], [aria-hidden="true"]') && shown(el);
}

// Delivered notifications: each new one is said once (those listed when the page opened are not).
let notificationsKnown = null;
export function hearNotifications(list) {
  const ids = new Set(list.map((n) => n.id));
  if (notificationsKnown) {
    for (const n of [...list].reverse())
      if (!notificationsKnown.has(n.id)) say(['Notification', n.title, n.text].filter(Boolean).join(': '), 'polite');
  }
  notificationsKnown = ids;
}

// --- chosen: choices, lists and positions ------------------------------------------------------

const choiceGroups = new Set(), lists = new Set();

// Called from describe(): the part of a node's description that is about state and place.
// `role`, `label`, `tab` are what describe() chose; returns what to use. A choice (a node with
// `checked`) keeps its role whatever it holds: a radio inside a group of choices, else a button
// that is pressed or not. A control that cannot carry its role itself takes it on a face laid
// over it: a choice that holds a control of its own (a card with an edit chip: a radio or a
// button cannot hold another control), and a card of a list that is a control (the list's
// child is its list item).
function describeState(el, n, role, label, tab) {
  if (n.role === 'choices') choiceGroups.add(el); else choiceGroups.delete(el);
  if (n.role === 'list') lists.add(el); else lists.delete(el);
  if (n.live) speakers.add(el);
  if (n.role === 'choices') return {role: 'radiogroup', label, tab};
  if (n.role === 'list') return {role: 'list', label, tab};
  attr(el, 'data-checked', n.checked === undefined ? null : String(n.checked));
  const choice = n.checked !== undefined && n.button !== undefined;
  const radio = choice && !!el._inChoices;
  if (choice) {
    role = radio ? 'radio' : 'button';
    label = label || textsOutsideControls(n);
  }
  const faced = role && (el._inList || (choice && anyNode(n, isControl)));
  let target = el;
  if (faced) {
    target = part(el, 'face', () => {
      const f = document.createElement('div');
      f.className = 'face';
      f._faceOf = el;
      return f;
    });
    attr(target, 'role', role);
    attr(target, 'aria-label', label || textsOutsideControls(n) || null);
    attr(target, 'aria-disabled', n.button === 0 ? 'true' : null);
    // A group's one stop (see rove) is kept while the choice stays usable.
    if (!radio || !target.hasAttribute('tabindex') || tab === null) attr(target, 'tabindex', tab);
    role = null; label = null; tab = null;
  } else dropPart(el, 'face');
  // What a faced card shows is read as the face's name, not once more after it; a card that
  // holds a control keeps its parts readable.
  coverParts(n, faced && !anyNode(n, isControl));
  if (target !== el) clearState(el);
  attr(target, 'aria-checked', radio ? (n.checked ? 'true' : 'false') : null);
  attr(target, 'aria-pressed', choice && !radio ? (n.checked ? 'true' : 'false') : null);
  el._focusTarget = target === el ? null : target;
  return {role, label, tab};
}
function coverParts(n, covered) {
  for (const c of n.children || []) {
    if (!!c._underFace === covered) continue;
    c._underFace = covered;
    const ce = elements.get(c.id);
    if (ce) attr(ce, 'aria-hidden', covered || ce.inert || (c.role === 'backdrop') ? 'true' : null);
  }
}
function clearState(el) {
  attr(el, 'aria-pressed', null);
  attr(el, 'aria-checked', null);
}

// The texts a node shows outside the controls it holds (a card's names, not its chip's).
function textsOutsideControls(n) {
  const out = [];
  (function walk(m, top) {
    if (!top && isControl(m)) return;
    if (m.text && m.text.trim()) out.push(m.text.trim());
    for (const c of m.children || []) walk(c, false);
  })(n, true);
  return out.join(', ');
}

// Where the focus goes for a choice (its face, or itself).
const focusTargetOf = (item) => item._focusTarget || item;
function itemsOf(group) {
  return [...group.querySelectorAll('[data-checked]')].filter((e) => e._node && e._node.button !== undefined);
}

// After each update: each choice knows it is in a group (it is drawn before it is placed there),
// a group is one stop for Tab (the focused, else the chosen, else the first of its choices), and
// each card of a list says its place in it.
export function describeGroups() {
  for (const group of choiceGroups) {
    if (!group.isConnected) { choiceGroups.delete(group); continue; }
    const items = itemsOf(group);
    for (const item of items) {
      if (!item._inChoices) { item._inChoices = true; describe(item, item._node); }
    }
    rove(group, items);
  }
  for (const list of lists) {
    if (!list.isConnected) { lists.delete(list); continue; }
    const kids = [...list.children].filter((c) => c._node);
    for (const c of kids) if (!c._inList) { c._inList = true; describe(c, c._node); }
    const seen = kids.filter((c) => !c._unseen && !c.inert);
    for (const c of kids) {
      const i = seen.indexOf(c);
      const own = c.hasAttribute('role') && c.getAttribute('role') !== 'listitem';
      if (!own) attr(c, 'role', 'listitem');
      attr(c, 'aria-posinset', i < 0 || own ? null : i + 1);
      attr(c, 'aria-setsize', i < 0 || own ? null : seen.length);
    }
  }
}

function rove(group, items) {
  const usable = items.filter((i) => i._node.button === 1);
  if (!usable.length) return;
  const active = document.activeElement;
  const current = usable.find((i) => focusTargetOf(i) === active) ||
    (group._rovedTo && usable.includes(group._rovedTo) ? group._rovedTo : null) ||
    usable.find((i) => i._node.checked) || usable[0];
  for (const i of usable) attr(focusTargetOf(i), 'tabindex', i === current ? 0 : -1);
}

export function choiceItemOf(target) {
  if (target && target._faceOf) return target._faceOf;
  return target && target._inChoices && target.dataset && target.dataset.checked !== undefined ? target : null;
}

// --- the keyboard ------------------------------------------------------------------------------

const MOVE_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End']);

// In a group of choices the arrow keys move the focus from `item` (up and down by rows in a
// grid), as do Home and End; true when the key was used. Tab leaves the group.
export function moveInChoices(e, item) {
  if (!MOVE_KEYS.has(e.key)) return false;
  const group = item.closest('[data-role="choices"]');
  if (!group) return false;
  const reachable = (t) => t.isConnected && !t.closest('[inert]') && t.getClientRects().length > 0;
  const items = readingOrder(itemsOf(group).filter((i) => i._node.button === 1 && reachable(focusTargetOf(i))));
  const at = items.indexOf(item);
  if (at < 0) return false;
  e.preventDefault();
  let next = null;
  if (e.key === 'Home') next = items[0];
  else if (e.key === 'End') next = items[items.length - 1];
  else if (e.key === 'ArrowLeft' || e.key === 'ArrowRight') {
    const step = (e.key === 'ArrowRight') === (getComputedStyle(group).direction !== 'rtl') ? 1 : -1;
    next = items[at + step];
  } else next = rowNeighbour(items, item, e.key === 'ArrowDown' ? 1 : -1);
  if (next) {
    group._rovedTo = next;
    rove(group, itemsOf(group));
    focusTargetOf(next).focus();
  }
  return true;
}

// The choice in the next row up or down that stands nearest under or over this one.
function rowNeighbour(items, item, dir) {
  const r = item.getBoundingClientRect();
  const cx = r.left + r.width / 2;
  let best = null, bestRow = Infinity, bestDx = Infinity;
  for (const o of items) {
    if (o === item) continue;
    const q = o.getBoundingClientRect();
    const dy = dir > 0 ? q.top - r.bottom + 1 : r.top - q.bottom + 1;
    if (dy < 0) continue;  // the same row, or the other way
    const row = Math.round(dy), dx = Math.abs(q.left + q.width / 2 - cx);
    if (row < bestRow - 2 || (Math.abs(row - bestRow) <= 2 && dx < bestDx)) { best = o; bestRow = row; bestDx = dx; }
  }
  return best;
}

// A control the keyboard moves to is scrolled into its box whole: the browser's own scroll on
// focus leaves one that is partly shown (the second card of a row) where it is.
let keyAt = -Infinity;
function focusedByKey(e) {
  const item = choiceItemOf(e.target);
  const group = item && item.closest('[data-role="choices"]');
  if (group) { group._rovedTo = item; rove(group, itemsOf(group)); }
  if (performance.now() - keyAt < 500 && stage.contains(e.target) && !wholeInView(e.target))
    e.target.scrollIntoView({block: 'nearest', inline: 'nearest'});
}
function wholeInView(el) {
  const r = el.getBoundingClientRect();
  for (let a = el.parentElement; a && a !== stage; a = a.parentElement) {
    if (!a._node || !a._node.scroll) continue;
    const b = a.getBoundingClientRect();
    if (r.left < b.left - 1 || r.right > b.right + 1 || r.top < b.top - 1 || r.bottom > b.bottom + 1) return false;
  }
  return true;
}

// --- the shapes of text: a field's limit ------------------------------------------------------

// A field with a limit shows how much is left as one types, counted as the app counts (whole
// characters as a person sees them, an emoji is one); typing past the limit is cut there, and
// a screen reader hears the count once typing pauses.
const graphemes = window.Intl && Intl.Segmenter ? new Intl.Segmenter(undefined, {granularity: 'grapheme'}) : null;
function characters(s) { return graphemes ? [...graphemes.segment(s)].map((g) => g.segment) : [...s]; }

let fieldIds = 0;
function describeLimit(el, field, n) {
  if (!n.maxLength || !field || n.input === undefined) {
    dropPart(el, 'count');
    if (field) attr(field, 'aria-describedby', null);
    if (el.classList.contains('counted')) el.classList.remove('counted');
    return;
  }
  const count = part(el, 'count', () => {
    const c = document.createElement('span');
    c.className = 'count';
    c.id = 'field-count-' + (++fieldIds);
    return c;
  });
  if (!field._limitWatch) {
    field._limitWatch = true;
    field.addEventListener('input', (e) => {
      if (e.isComposing) return;
      const limit = Number(field.dataset.limit) || 0;
      const chars = characters(field.value);
      if (limit && chars.length > limit) field.value = chars.slice(0, limit).join('');
      showLeft(field, count, true);
    });
    field.addEventListener('compositionend', () => showLeft(field, count, true));
  }
  if (!el.classList.contains('counted')) el.classList.add('counted');
  attr(field, 'aria-describedby', count.id);
  showLeft(field, count, false);
}

function showLeft(field, count, typed) {
  const limit = Number(field.dataset.limit) || 0;
  const left = Math.max(0, limit - characters(field.value).length);
  const text = `${left} of ${limit} left`;
  if (count.textContent !== text) count.textContent = text;
  if (!typed) return;
  clearTimeout(field._sayLeft);
  field._sayLeft = setTimeout(() => {
    if (document.activeElement === field) say(left ? `${left} characters left` : `Limit reached, ${limit} characters`, 'polite');
  }, 900);
}

// --- start ---------------------------------------------------------------------------------------

export function startAccess() {
  liveRegion('polite');
  liveRegion('assertive');
  document.addEventListener('keydown', () => { keyAt = performance.now(); }, true);
  document.addEventListener('focusin', focusedByKey);
  document.addEventListener('focusin', (e) => { if (stage.contains(e.target)) lastFocus = e.target; });
  document.addEventListener('keydown', () => { keyboardUsed = true; }, true);
  document.addEventListener('pointerdown', () => { keyboardUsed = false; }, true);
}
