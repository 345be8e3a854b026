// A generic renderer of the app's scene: one element per active node. The first scene comes
// whole; after it, diffs name only the nodes that were added, removed or changed. What the user
// does with the elements is input.js's; what they are to a screen reader is access.js's.

import {stage, elements, part, dropPart, reducedMotion} from './page.js';
import {describe, isControl, cover, describeGroups, hearUpdate} from './access.js';

// The scene version drawn (0: none, or what is drawn no longer fits the server's).
export let version = 0;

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

  if (n.scroll) {
    // Where the app says the box is scrolled to (`_scrollSet`: where it was last put or
    // reported from, so that a report is not scrolled back to).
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
  hearUpdate(version);
  document.body.dataset.version = String(version);
}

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

// Keys whose change leaves what is covered or shown as it is.
const contentKeys = new Set(['text', 'valueText', 'label', 'fill', 'sprite', 'color', 'image', 'input',
                             'placeholder', 'maxLength', 'toggle', 'slider', 'button']);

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
  hearUpdate(version);
  document.body.dataset.version = String(version);
  return true;
}

// A diff is applied only to the version it starts from: an input's answer and the feed can
// both bring one, in either order. False: it starts from another version.
export function applyUpdate(d) {
  if (d.from !== version) return false;
  version = d.version;
  // Steps that add or remove nodes come one by one, to be applied in turn.
  if (!(d.steps || [d]).every(applyDiff)) version = 0;  // drawn anew on the next answer
  return true;
}

// --- whole scenes ------------------------------------------------------------------------------

// With reduced motion a moving screen is drawn where it comes to rest: changes that follow
// each other closely are drawn once they pause (and at least once a second).
let pendingScene = null, pendingTimer = null, pendingSince = 0;

// The whole scene at `v`: drawn now, or held until the screen rests.
export function showScene(v, scene) {
  version = v;
  if (!reducedMotion.matches) { draw(scene); return; }
  const now = performance.now();
  if (!pendingTimer) pendingSince = now;
  pendingScene = scene;
  clearTimeout(pendingTimer);
  pendingTimer = setTimeout(showHeldNow, Math.max(0, Math.min(150, pendingSince + 1000 - now)));
}

// A scene held back for the screen to rest is drawn at once.
export function showHeldNow() {
  if (!pendingTimer) return;
  clearTimeout(pendingTimer);
  pendingTimer = null;
  draw(pendingScene);
}
