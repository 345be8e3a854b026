// A generic renderer of the app's scene: one element per active node. The server runs the
// app; this page only draws what it is sent and sends back what the user does.
'use strict';

const STAGE_WIDTH = 1080;
const stage = document.getElementById('stage');
const phone = document.getElementById('phone');
const statusLine = document.getElementById('status');
const toast = document.getElementById('toast');
const elements = new Map(); // node id -> element
let version = 0;
// This page, to the server: its feed and its visibility (visits.js) carry it.
const pageId = Array.from(crypto.getRandomValues(new Uint8Array(12)), (b) => b.toString(16).padStart(2, '0')).join('');
let soundNext = null;
let scale = 1;

function layoutPhone() {
  const w = phone.clientWidth, h = phone.clientHeight;
  if (!w || !h) return;  // not drawn (a phone held sideways is asked to turn)
  scale = w / STAGE_WIDTH;
  stage.style.width = STAGE_WIDTH + 'px';
  stage.style.height = (h / scale) + 'px';
  stage.style.transform = `scale(${scale})`;
  // A finger's 44 screen pixels in the stage's pixels: the least size of a control.
  stage.style.setProperty('--tap-min', (Math.ceil(44 / scale) + 1) + 'px');
}
window.addEventListener('resize', layoutPhone);
layoutPhone();

// Said when a request gets no answer at all (the app stopped, or the network went).
const notAnswering = 'The app is not answering…';

async function post(path, body) {
  let res;
  try {
    res = await fetch(path, {
      method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body || {}),
    });
  } catch (e) {
    // The app went away (stopped, or the network): said on the page, not thrown at the caller.
    statusLine.textContent = notAnswering;
    return {ok: false, status: 0, data: {}};
  }
  let data = {};
  try { data = await res.json(); } catch (e) { /* not JSON */ }
  if (!res.ok) statusLine.textContent = data.error || ('refused: ' + res.status);
  else statusLine.textContent = '';
  // A failed action (nothing was saved) is told over the phone; a refused tap is not.
  if (res.status >= 500 && data.error) showToast(data.error);
  return {ok: res.ok, status: res.status, data};
}

let toastTimer = null;
function showToast(text) {
  toast.textContent = text;
  toast.hidden = false;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { toast.hidden = true; }, 5000);
}
let failuresSeen = null;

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

// --- drawing -------------------------------------------------------------------------------

function pct(v) { return (v * 100).toFixed(3).replace(/\.?0+$/, '') + '%'; }

function place(el, n) {
  const s = el.style;
  if (n.rect) {
    const [ax0, ay0, ax1, ay1, ox0, oy0, ox1, oy1] = n.rect;
    s.position = 'absolute';
    s.left = `calc(${pct(ax0)} + ${ox0}px)`;
    s.right = `calc(${pct(1 - ax1)} - ${ox1}px)`;
    s.bottom = `calc(${pct(ay0)} + ${oy0}px)`;
    s.top = `calc(${pct(1 - ay1)} - ${oy1}px)`;
  } else {
    s.position = ''; s.left = s.right = s.top = s.bottom = '';
  }
  const t = [];
  if (n.pos) t.push(`translate(${n.pos[0]}px, ${-n.pos[1]}px)`);
  if (n.scale) t.push(`scale(${n.scale[0]}, ${n.scale[1]})`);
  s.transform = t.join(' ');
  const alpha = n.alpha === undefined ? 1 : n.alpha;
  s.opacity = alpha === 1 ? '' : String(alpha);
  s.pointerEvents = alpha < 0.05 || (n.scale && (n.scale[0] === 0 || n.scale[1] === 0)) ? 'none' : '';
}

function part(el, key, make) {
  if (!el._parts) el._parts = {};
  if (!el._parts[key]) {
    el._parts[key] = make();
    el.insertBefore(el._parts[key], el.firstChild ? el.firstChild : null);
  }
  return el._parts[key];
}
function dropPart(el, key) {
  if (el._parts && el._parts[key]) { el._parts[key].remove(); delete el._parts[key]; }
}

function update(el, n) {
  el._node = n;
  styleUnread.add(el);
  el.dataset.name = n.name;
  const classes = ['node'];
  if (n.cls) classes.push(...n.cls.split(/\s+/));
  if (n.button === 1) classes.push('tappable');
  if (n.button === 0) classes.push('disabled');
  if (n.toggle !== undefined) classes.push('switch', n.toggle ? 'on' : 'off');
  if (n.layout) classes.push('layout-group');
  if (n.scroll) classes.push(n.scroll[0] ? 'scroll-x' : 'scroll-y');
  const cls = classes.join(' ');
  if (el.className !== cls) el.className = cls;
  place(el, n);

  if (n.sprite !== undefined || n.color !== undefined || n.image) {
    const img = part(el, 'image', () => { const d = document.createElement('div'); d.className = 'img'; return d; });
    img.style.backgroundImage = n.sprite ? `url("assets/${encodeURIComponent(n.sprite)}.svg")` : '';
    img.style.backgroundColor = n.color || '';
    // A colour on a picture tints it (multiplied, transparent parts stay clear).
    const tinted = n.sprite && n.color ? img.style.backgroundImage : '';
    img.style.backgroundBlendMode = tinted ? 'multiply' : '';
    img.style.maskImage = img.style.webkitMaskImage = tinted;
    img.style.maskSize = img.style.webkitMaskSize = tinted ? 'contain' : '';
    img.style.maskRepeat = img.style.webkitMaskRepeat = tinted ? 'no-repeat' : '';
    img.style.maskPosition = img.style.webkitMaskPosition = tinted ? 'center' : '';
    const fill = n.fill === undefined ? 1 : n.fill;
    img.style.clipPath = fill < 1 ? `inset(0 ${((1 - fill) * 100).toFixed(2)}% 0 0)` : '';
  } else dropPart(el, 'image');

  if (n.text !== undefined) {
    const t = part(el, 'text', () => {
      const s = document.createElement('span');
      s.className = 't';
      s.dir = 'auto';  // a name in Hebrew or Arabic reads right to left
      return s;
    });
    if (t.textContent !== n.text) t.textContent = n.text;
    t.style.fontSize = n.fontSize + 'px';
  } else dropPart(el, 'text');

  if (n.slider) {
    const r = part(el, 'slider', () => {
      const i = document.createElement('input');
      i.type = 'range';
      i.addEventListener('change', () => send(el._node.id, 'slide', {value: Number(i.value)}));
      return i;
    });
    const [min, max, value, whole] = n.slider;
    r.min = min; r.max = max; r.step = whole ? 1 : 'any';
    if (document.activeElement !== r) r.value = value;
  } else dropPart(el, 'slider');

  if (n.input !== undefined) {
    const i = part(el, 'input', () => {
      const f = document.createElement('input');
      f.type = 'text';
      f.dir = 'auto';
      const commit = () => fieldEnter(f, () => send(el._node.id, 'type', {text: f.value}));
      f.addEventListener('focus', () => { f._sent = f.value; });
      f.addEventListener('input', () => { f._committed = false; });
      f.addEventListener('change', commit);
      f.addEventListener('keydown', (e) => { if (e.key === 'Enter' && !e.isComposing) commit(); });
      return f;
    });
    i.placeholder = n.placeholder || '';
    // The app cuts at its limit in characters as a person counts them; the browser's maxlength
    // counts UTF-16 units and would split an emoji, so it is not used.
    if (n.maxLength) i.dataset.limit = n.maxLength; else delete i.dataset.limit;
    // What the app made of a text handed over with Enter shows at once (a comma it drops).
    if ((document.activeElement !== i || i._committed) && i.value !== n.input) i.value = n.input;
  } else dropPart(el, 'input');

  if (n.layout) {
    const [gap, l, r, t, b] = n.layout;
    el.style.gap = gap + 'px';
    el.style.padding = `${t}px ${r}px ${b}px ${l}px`;
  } else { el.style.gap = ''; el.style.padding = ''; }

  if (n.scroll && !el._scrollWatch) {
    // The page reports where the user scrolled to once scrolling stops.
    el._scrollWatch = true;
    let timer = null;
    el.addEventListener('scroll', () => {
      clearTimeout(timer);
      timer = setTimeout(() => {
        const sc = el._node.scroll;
        if (!sc) return;
        const span = sc[0] ? el.scrollWidth - el.clientWidth : el.scrollHeight - el.clientHeight;
        if (span <= 0) return;
        const p = Math.round(((sc[0] ? el.scrollLeft : el.scrollTop) / span) * 1000) / 1000;
        if (Math.abs(p - sc[1]) < 0.002) return;
        el._scrollSet = p;
        send(el._node.id, 'scroll', {value: p});
      }, 150);
    });
  }
  if (n.scroll) {
    const p = n.scroll[1];
    if (el._scrollSet !== p) {
      el._scrollSet = p;
      requestAnimationFrame(() => {
        if (n.scroll[0]) el.scrollLeft = p * (el.scrollWidth - el.clientWidth);
        else el.scrollTop = p * (el.scrollHeight - el.clientHeight);
      });
    }
  }
  describe(el, n);
}

let inertNow = new Set();  // what cover() made inert

// --- access: roles and names -------------------------------------------------------------------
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
const isControl = (c) => c.button === 1 || c.toggle !== undefined || c.slider || c.input !== undefined;
// Keys whose change leaves what is covered or shown as it is.
const contentKeys = new Set(['text', 'valueText', 'label', 'fill', 'sprite', 'color', 'image', 'input',
                             'placeholder', 'maxLength', 'toggle', 'slider', 'button']);

function barValue(n) {
  const stack = [...(n.children || [])];
  while (stack.length) {
    const c = stack.shift();
    if (c.sprite !== undefined || c.color !== undefined || c.image) return c.fill === undefined ? 1 : c.fill;
    stack.push(...(c.children || []));
  }
  return 0;
}

function describe(el, n) {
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

// Puts `kids` in order from `ref` on and drops whatever follows them.
function order(parent, ref, kids) {
  for (const k of kids) {
    if (k === ref) { ref = ref.nextSibling; continue; }
    parent.insertBefore(k, ref);
  }
  while (ref) { const next = ref.nextSibling; parent.removeChild(ref); ref = next; }
}

function build(n, seen) {
  seen.add(n.id);
  let el = elements.get(n.id);
  if (!el) {
    el = document.createElement('div');
    el._id = n.id;
    elements.set(n.id, el);
  }
  update(el, n);
  const fixed = el._parts ? Object.keys(el._parts).length : 0;
  const kids = (n.children || []).map((c) => build(c, seen));
  // Keep the widget parts first, then the children in scene order.
  order(el, el.childNodes[fixed] || null, kids);
  return el;
}

// Elements drawn or changed since the last check of their overflow style, and those whose
// text can scroll (a text part in a box that scrolls): only these are measured after a change,
// so a page of a thousand cards does not read every box's height.
const styleUnread = new Set(), textBoxes = new Set();

// Whether the element's own text runs past its box and scrolls there; its overflow style is
// read again only when its classes change.
function textScrolls(el) {
  if (!el._parts || !el._parts.text || !el.isConnected) return false;
  if (el._overflowFor !== el.className) {
    el._overflowFor = el.className;
    el._overflowScrolls = /^(auto|scroll)$/.test(getComputedStyle(el).overflowY);
  }
  return el._overflowScrolls && el.scrollHeight > el.clientHeight + 1;
}

// Whether a text scrolls is known once it is laid out, so it is read again after every draw
// and every diff: a text added, changed or moved into a smaller box may start to scroll.
function describeScrollingTexts() {
  // A drawn text part in a box whose overflow style scrolls (the style read just before).
  const canScroll = (el) => el.isConnected && el._parts && el._parts.text && el._overflowScrolls;
  for (const el of styleUnread) {
    textScrolls(el);
    if (canScroll(el)) textBoxes.add(el);
    else if (!el._textScrolls) textBoxes.delete(el);
  }
  styleUnread.clear();
  for (const el of textBoxes) {
    if (!el.isConnected) { textBoxes.delete(el); continue; }  // dropped with its tree
    const scrolls = textScrolls(el);
    if (scrolls !== !!el._textScrolls) { el._textScrolls = scrolls; describe(el, el._node); }
    if (!scrolls && !canScroll(el)) textBoxes.delete(el);
  }
}

function draw(scene) {
  const seen = new Set();
  const roots = scene.roots.map((r) => build(r, seen));
  order(stage, stage.firstChild, roots);
  for (const [id, el] of elements) if (!seen.has(id)) { el.remove(); elements.delete(id); }
  describeScrollingTexts();
  cover();
  describeGroups();
  hearUpdate();
  document.body.dataset.version = String(version);
}

// --- access: only what is on screen ------------------------------------------------------------
// Screens and dialogs that are off the phone or faded out are inert, and so is everything the
// topmost shown one draws over (its backdrop excepted). Focus moves into what opens and goes
// back to where it was when that closes.

let topId = null;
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
function shown(el) { return !el._unseen && el.isConnected && onPhone(el) && opacityOf(el) >= 0.05; }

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

function cover() {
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
  syncBackEntry();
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
document.addEventListener('focusin', (e) => { if (stage.contains(e.target)) lastFocus = e.target; });

// The focus the page moves itself (into what opens, back to where it was) shows its ring only
// to a keyboard user: not on load, nor after a tap (a phone shows no ring at all).
let keyboardUsed = false;
document.addEventListener('keydown', () => { keyboardUsed = true; }, true);
document.addEventListener('pointerdown', () => { keyboardUsed = false; }, true);
function quietFocus() { return {preventScroll: true, focusVisible: keyboardUsed}; }

// --- updates: only what changed ---------------------------------------------------------------

// Drops an element and forgets every node drawn inside it.
function dropTree(el) {
  for (const inner of el.querySelectorAll('*')) if (inner._id !== undefined) elements.delete(inner._id);
  elements.delete(el._id);
  el.remove();
}

// The children of a parent (the stage for roots) after its widget parts.
function childSlot(parentId) {
  const parent = parentId ? elements.get(parentId) : stage;
  if (!parent) return null;
  return {parent, fixed: parent === stage || !parent._parts ? 0 : Object.keys(parent._parts).length};
}

// Applies a diff from the server to what is drawn, touching only the nodes it names; false when
// it does not fit what is drawn (the whole scene is asked for then).
function applyDiff(d) {
  // A node's role depends on the controls inside it (a card holding a button is a group), so
  // the node data of the drawn tree stays whole: changes are made in place, and added and
  // removed children are entered in their parent's list; what they touch is described again.
  const touched = new Set();
  for (const id of d.removed) {
    const el = elements.get(id);
    if (!el) continue;
    const p = el.parentElement;
    if (p && p._node && p._node.children) p._node.children = p._node.children.filter((c) => c.id !== id);
    if (p) touched.add(p);
    dropTree(el);
  }
  const bars = new Set();  // parents of a changed picture: only progress bars above read it
  let moved = d.removed.length > 0 || d.added.length > 0 || d.order.length > 0;
  for (const c of d.changed) {
    const el = elements.get(c.id);
    if (!el) return false;
    const n = el._node;
    const hadText = !!n.text, hadControl = !!isControl(n);
    for (const [k, v] of Object.entries(c.set)) if (k !== 'children') n[k] = v;
    for (const k of c.unset) if (k !== 'children') delete n[k];
    update(el, n);
    moved = moved || c.unset.length > 0 || Object.keys(c.set).some((k) => !contentKeys.has(k));
    if (!el.parentElement) continue;
    // Ancestors read whether a node holds text or a control, and a bar's picture; a text or
    // a count that only reads otherwise leaves them as they are.
    if (hadText !== !!n.text || hadControl !== !!isControl(n)) touched.add(el.parentElement);
    else if (['fill', 'sprite', 'color', 'image'].some((k) => k in c.set)) bars.add(el.parentElement);
  }
  for (const o of d.order) {
    const slot = childSlot(o.id);
    if (!slot) return false;
    let ref = slot.parent.childNodes[slot.fixed] || null;
    for (const id of o.children) {
      const k = elements.get(id);
      if (!k) continue;  // added below
      if (k === ref) { ref = ref.nextSibling; continue; }
      slot.parent.insertBefore(k, ref);
    }
  }
  for (const a of d.added) {
    const slot = childSlot(a.parent);
    if (!slot) return false;
    const el = build(a.node, new Set());
    slot.parent.insertBefore(el, slot.parent.childNodes[slot.fixed + a.index] || null);
    const pn = slot.parent._node;
    if (pn) (pn.children || (pn.children = [])).splice(a.index, 0, a.node);
    touched.add(slot.parent);
  }
  const described = new Set();
  for (const p of touched)
    for (let e = p; e && e !== stage && !described.has(e); e = e.parentElement) {
      described.add(e);
      if (e._node) describe(e, e._node);
    }
  for (const p of bars)
    for (let e = p; e && e !== stage; e = e.parentElement)
      if (e._node && e._node.role === 'progress' && !described.has(e)) { described.add(e); describe(e, e._node); }
  describeScrollingTexts();
  // What is covered or off the phone moves only with places, sizes, fades, classes and the
  // tree itself; new texts, counts and fills leave it.
  if (moved) cover();
  describeGroups();
  hearUpdate();
  document.body.dataset.version = String(version);
  return true;
}

// --- input -----------------------------------------------------------------------------------

function nodeOf(target) {
  for (let el = target; el && el !== stage; el = el.parentElement) if (el._node) return el;
  return null;
}

let dragStart = null;
let dragged = false;
stage.addEventListener('pointerdown', (e) => {
  let el = nodeOf(e.target);
  while (el && !(el._node.drag)) el = nodeOf(el.parentElement);
  dragStart = el ? {el, x: e.clientX} : null;
  dragged = false;
});
stage.addEventListener('pointerup', (e) => {
  if (!dragStart) return;
  const dx = (e.clientX - dragStart.x) / scale;
  if (Math.abs(dx) > 12) {
    dragged = true;
    send(dragStart.el._node.id, 'drag', {value: Math.round(dx)});
  }
  dragStart = null;
});
// A tap (or Enter/Space) goes to the nearest switch or button from the element outwards.
// Buttons whose work is the browser's (a download, a file to pick), by a class of theirs;
// the tap still goes to the app first, so a tap it refuses does nothing here either.
const pageActions = {};
function pageAction(n) {
  for (const c of (n.cls || '').split(/\s+/)) if (pageActions[c]) return pageActions[c];
  return null;
}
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
stage.addEventListener('click', (e) => {
  if (dragged) { dragged = false; return; }
  if (tapOutside(e.target)) return;
  activate(e.target);
});

// --- access: keyboard -------------------------------------------------------------------------

// The topmost open dialog closes through its own close button, as a tap on it would, and only
// while that button is shown and takes taps.
function topDialog() {
  const el = topId === null ? null : elements.get(topId);
  return el && el.dataset.role === 'dialog' ? el : null;
}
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

const PAGE_KEYS = {ArrowLeft: 1, ArrowRight: -1};
const STEP_KEYS = {ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1};
document.addEventListener('keydown', (e) => {
  if (e.altKey || e.ctrlKey || e.metaKey) return;
  const dialog = topDialog();
  if (e.key === 'Escape' && dialog) { e.preventDefault(); closeDialog(dialog); return; }
  if (accessKey(e, dialog)) return;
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
});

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
function tabInScreenOrder(dialog, e) {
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
window.addEventListener('popstate', () => {
  if (backDropping) { backDropping = false; return; }
  if (!backEntry) return;
  backEntry = false;
  goBack();
});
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

// --- sound -----------------------------------------------------------------------------------

let audio = null;
function unlockAudio() {
  if (!audio && window.AudioContext) audio = new AudioContext();
  if (audio && audio.state === 'suspended') audio.resume();
}
function tone(cue) {
  if (!audio) return;
  let h = 0;
  for (const c of cue) h = (h * 31 + c.charCodeAt(0)) >>> 0;
  const freq = 330 + (h % 24) * 30;
  const t = audio.currentTime;
  const osc = audio.createOscillator(), gain = audio.createGain();
  osc.type = /Error/.test(cue) ? 'square' : 'sine';
  osc.frequency.setValueAtTime(freq, t);
  gain.gain.setValueAtTime(0.0001, t);
  gain.gain.exponentialRampToValueAtTime(0.15, t + 0.01);
  gain.gain.exponentialRampToValueAtTime(0.0001, t + 0.14);
  osc.connect(gain).connect(audio.destination);
  osc.start(t);
  osc.stop(t + 0.15);
}

// With reduced motion a moving screen is drawn where it comes to rest: changes that follow
// each other closely are drawn once they pause (and at least once a second).
const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');
let pendingScene = null, pendingTimer = null, pendingSince = 0;
function show(scene) {
  if (!reducedMotion.matches) { draw(scene); return; }
  const now = performance.now();
  if (!pendingTimer) pendingSince = now;
  pendingScene = scene;
  clearTimeout(pendingTimer);
  pendingTimer = setTimeout(showHeldNow, Math.max(0, Math.min(150, pendingSince + 1000 - now)));
}
function showHeldNow() {
  if (!pendingTimer) return;
  clearTimeout(pendingTimer);
  pendingTimer = null;
  draw(pendingScene);
}

// --- the feed ----------------------------------------------------------------------------------

// A diff is applied only to the version it starts from: an input's answer and the feed can
// both bring one, in either order. False: it starts from another version.
function applyUpdate(d) {
  if (d.from !== version) return false;
  version = d.version;
  // Steps that add or remove nodes come one by one, to be applied in turn.
  if (!(d.steps || [d]).every(applyDiff)) version = 0;  // drawn anew on the next answer
  return true;
}

// One event stream per page brings each change (/api/events). A stream that ends is opened
// again at once from the version drawn; one that cannot be opened says so on the page and is
// tried again each second. A stream that brings a diff from another version (an input's
// answer came first) is opened again from the version drawn.
let stream = null, streamRetry = null, run = '', notificationsMark = null, streamHeard = 0, feedLost = false;

function openFeed(delay = 0) {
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
    if (feedLost && window.onFeedBack) window.onFeedBack();
    feedLost = false;
    if (statusLine.textContent === notAnswering) statusLine.textContent = '';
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
    if (!opened) statusLine.textContent = notAnswering;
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
  if (!data.diff) {
    version = data.version;
    show(data.scene);
  } else if (!applyUpdate(data.diff)) {
    openFeed();  // from another version than the one drawn
    return;
  }
  if (!version) openFeed();  // the diff did not fit what is drawn: the whole scene comes
  else if (restarted) refreshSide();
}

// A stream that has said nothing for longer than the server's pings (15 s) is a connection
// that went away unnoticed (a phone that changed networks): it is opened again.
setInterval(() => { if (stream && performance.now() - streamHeard > 40000) openFeed(); }, 5000);
reducedMotion.addEventListener('change', () => openFeed());

// --- side panel --------------------------------------------------------------------------------

const list = document.getElementById('notifications');
let notifTimer = null;
function refreshNotifications() {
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
    if (window.onNotificationsListed) window.onNotificationsListed(notifications, seenSince);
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

// The launch this page shows: a restart asked for it happens once, however often it is clicked.
let launch = null;

async function refreshSide() {
  const res = await fetch('/api/info').catch(() => null);
  if (!res || !res.ok) return;
  const info = await res.json();
  launch = info.launch;
  const clock = document.getElementById('clock');
  clock.hidden = !info.virtualClock;
  document.getElementById('now').textContent = info.now;
  refreshNotifications();
}

const restartButton = document.getElementById('restart');
restartButton.addEventListener('click', async () => {
  unlockAudio();
  if (restartButton.disabled) return;
  restartButton.disabled = true;
  try {
    // The relaunched screens take this window's shape.
    const body = {aspect: phone.clientWidth / phone.clientHeight};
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

(async function start() {
  // The running app is joined as it is: its screens keep the shape they were made for.
  await post('/api/view', {aspect: phone.clientWidth / phone.clientHeight}).catch(() => {});
  refreshSide();
  openFeed();
})();
