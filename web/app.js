// A generic renderer of the app's scene: one element per active node. The server runs the
// app; this page only draws what it is sent and sends back what the user does.
'use strict';

const STAGE_WIDTH = 1080;
const stage = document.getElementById('stage');
const phone = document.getElementById('phone');
const statusLine = document.getElementById('status');
const elements = new Map(); // node id -> element
let version = 0;
let soundNext = null;
let scale = 1;

function layoutPhone() {
  const w = phone.clientWidth, h = phone.clientHeight;
  scale = w / STAGE_WIDTH;
  stage.style.width = STAGE_WIDTH + 'px';
  stage.style.height = (h / scale) + 'px';
  stage.style.transform = `scale(${scale})`;
}
window.addEventListener('resize', layoutPhone);
layoutPhone();

async function post(path, body) {
  const res = await fetch(path, {
    method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body || {}),
  });
  let data = {};
  try { data = await res.json(); } catch (e) { /* not JSON */ }
  if (!res.ok) statusLine.textContent = data.error || ('refused: ' + res.status);
  else statusLine.textContent = '';
  return {ok: res.ok, status: res.status, data};
}

function send(node, kind, extra) {
  unlockAudio();
  return post('/api/input', Object.assign({node, kind}, extra || {}));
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
    const t = part(el, 'text', () => { const s = document.createElement('span'); s.className = 't'; return s; });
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
      f.addEventListener('change', () => send(el._node.id, 'type', {text: f.value}));
      f.addEventListener('keydown', (e) => { if (e.key === 'Enter') f.blur(); });
      return f;
    });
    i.placeholder = n.placeholder || '';
    if (n.maxLength) i.maxLength = n.maxLength; else i.removeAttribute('maxlength');
    if (document.activeElement !== i && i.value !== n.input) i.value = n.input;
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

function draw(scene) {
  const seen = new Set();
  const roots = scene.roots.map((r) => build(r, seen));
  order(stage, stage.firstChild, roots);
  for (const [id, el] of elements) if (!seen.has(id)) { el.remove(); elements.delete(id); }
  document.body.dataset.version = String(version);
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
stage.addEventListener('click', (e) => {
  if (dragged) { dragged = false; return; }
  for (let el = nodeOf(e.target); el; el = nodeOf(el.parentElement)) {
    const n = el._node;
    if (n.toggle !== undefined) { send(n.id, 'toggle', {on: !n.toggle}); return; }
    if (n.button === 1) { send(n.id, 'tap'); return; }
    if (n.button === 0) return;
  }
});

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

// --- the feed ----------------------------------------------------------------------------------

async function feed() {
  for (;;) {
    try {
      const q = `after=${version}` + (soundNext === null ? '' : `&sounds=${soundNext}`);
      const res = await fetch('/api/scene?' + q);
      if (!res.ok) throw new Error('scene ' + res.status);
      const data = await res.json();
      if (soundNext !== null) for (const cue of data.sounds) tone(cue);
      soundNext = data.soundNext;
      if (data.version !== version) {
        const restarted = data.version < version;
        version = data.version;
        draw(data.scene);
        if (restarted) refreshSide();
        else refreshNotifications();
      }
    } catch (e) {
      statusLine.textContent = 'The app is not answering…';
      await new Promise((r) => setTimeout(r, 1000));
    }
  }
}

// --- side panel --------------------------------------------------------------------------------

const list = document.getElementById('notifications');
let notifTimer = null;
function refreshNotifications() {
  clearTimeout(notifTimer);
  notifTimer = setTimeout(async () => {
    const res = await fetch('/api/notifications');
    if (!res.ok) return;
    const {notifications} = await res.json();
    list.textContent = '';
    if (!notifications.length) {
      const li = document.createElement('li'); li.className = 'empty'; li.textContent = 'None delivered yet.';
      list.appendChild(li);
    }
    for (const n of notifications) {
      const li = document.createElement('li');
      const b = document.createElement('button');
      b.type = 'button';
      b.innerHTML = '<strong></strong><span></span><time></time>';
      b.children[0].textContent = n.title || '';
      b.children[1].textContent = n.text || '';
      b.children[2].textContent = notificationTime(n.time);
      b.addEventListener('click', () => post('/api/notifications/open', {id: n.id}));
      li.appendChild(b);
      list.appendChild(li);
    }
    if (window.onNotificationsListed) window.onNotificationsListed(notifications);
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

async function refreshSide() {
  const res = await fetch('/api/info');
  if (!res.ok) return;
  const info = await res.json();
  const clock = document.getElementById('clock');
  clock.hidden = !info.virtualClock;
  document.getElementById('now').textContent = info.now;
  refreshNotifications();
}

document.getElementById('restart').addEventListener('click', async () => {
  unlockAudio();
  await post('/api/restart');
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
  // The screens classify the view by its shape when they are created.
  await post('/api/view', {aspect: phone.clientWidth / phone.clientHeight}).catch(() => {});
  refreshSide();
  feed();
})();
