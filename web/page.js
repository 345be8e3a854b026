// What every part of the page shares: the phone and its stage, the drawn elements, and the
// requests to the server. The server runs the app; the page only draws what it is sent and
// sends back what the user does.

export const STAGE_WIDTH = 1080;
export const stage = document.getElementById('stage');
export const phone = document.getElementById('phone');
const statusLine = document.getElementById('status');
const toast = document.getElementById('toast');

// This page, to the server: its feed and its visibility carry it.
export const pageId = Array.from(crypto.getRandomValues(new Uint8Array(12)), (b) => b.toString(16).padStart(2, '0')).join('');

export const reducedMotion = window.matchMedia('(prefers-reduced-motion: reduce)');

// --- the phone's stage ---------------------------------------------------------------------------

// Screen pixels per stage pixel.
export let scale = 1;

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

export function startPage() {
  window.addEventListener('resize', layoutPhone);
  layoutPhone();
}

// The phone's shape, as the server makes screens for it.
export function aspect() { return phone.clientWidth / phone.clientHeight; }

// --- the drawn elements --------------------------------------------------------------------------

export const elements = new Map();  // node id -> element

// The drawn node an event target is in (the stage itself is none).
export function nodeOf(target) {
  for (let el = target; el && el !== stage; el = el.parentElement) if (el._node) return el;
  return null;
}

// A node's widget parts (its picture, text, field, ...) stand before its children.
export function part(el, key, make) {
  if (!el._parts) el._parts = {};
  if (!el._parts[key]) {
    el._parts[key] = make();
    el.insertBefore(el._parts[key], el.firstChild ? el.firstChild : null);
  }
  return el._parts[key];
}
export function dropPart(el, key) {
  if (el._parts && el._parts[key]) { el._parts[key].remove(); delete el._parts[key]; }
}

// --- requests --------------------------------------------------------------------------------------

// Said when a request gets no answer at all (the app stopped, or the network went).
export const notAnswering = 'The app is not answering…';

export async function post(path, body) {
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

// The side panel's status line: `connected` clears what a lost connection said there.
export function sayStatus(text) { statusLine.textContent = text; }
export function connected() {
  if (statusLine.textContent === notAnswering) statusLine.textContent = '';
}

let toastTimer = null;
export function showToast(text) {
  toast.textContent = text;
  toast.hidden = false;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { toast.hidden = true; }, 5000);
}
