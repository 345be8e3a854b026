// What a screen reader hears and the keyboard reaches, beyond roles and names: changes said
// through live regions, the state of a choice, lists with positions, arrow keys inside a group
// of choices, and the count of a text field's limit. It reads only the scene's nodes (their
// `live`, `checked` and `role` keys come from the layout and the app) and what each update
// changed; app.js calls in from its describe and update steps. Loaded before app.js, so its
// names are there when app.js first draws.
'use strict';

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
liveRegion('polite');
liveRegion('assertive');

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
function hearUpdate() {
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
function hearNotifications(list) {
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
function describeGroups() {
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

function choiceItemOf(target) {
  if (target && target._faceOf) return target._faceOf;
  return target && target._inChoices && target.dataset && target.dataset.checked !== undefined ? target : null;
}

// --- the keyboard ------------------------------------------------------------------------------

const MOVE_KEYS = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Home', 'End']);

// Keys app.js leaves to this part; true when the key was used. In a group of choices the arrow
// keys move the focus (up and down by rows in a grid), Enter or Space chooses; Tab leaves the
// group. Escape closes a screen that has its own close control, as it closes a dialog.
function accessKey(e, dialog) {
  if (e.key === 'Escape' && !dialog) {
    const screen = topId === null ? null : elements.get(topId);
    if (screen && screen.dataset.role === 'screen' && closeDialog(screen)) { e.preventDefault(); return true; }
    return false;
  }
  const item = choiceItemOf(e.target);
  if (!item) return false;
  if ((e.key === 'Enter' || e.key === ' ') && (e.target._faceOf || e.target === item)) {
    e.preventDefault();
    if (!e.repeat) activate(item);
    return true;
  }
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
document.addEventListener('keydown', () => { keyAt = performance.now(); }, true);
document.addEventListener('focusin', (e) => {
  const item = choiceItemOf(e.target);
  const group = item && item.closest('[data-role="choices"]');
  if (group) { group._rovedTo = item; rove(group, itemsOf(group)); }
  if (performance.now() - keyAt < 500 && stage.contains(e.target) && !wholeInView(e.target))
    e.target.scrollIntoView({block: 'nearest', inline: 'nearest'});
});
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

// Enter in a field gives the app what was typed, and the focus stays in the field.
function fieldEnter(field, commit) {
  if (field._sent === field.value) return;
  field._sent = field.value;
  field._committed = true;
  commit();
}
