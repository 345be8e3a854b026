// Starts `kinwell serve` on a free port with a fresh data folder, and a headless browser.
import {spawn, execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {chromium} from 'playwright-core';

import {freePort} from './free_port.mjs';

export const artifacts = process.env.KINWELL_ARTIFACTS || path.join(os.tmpdir(), 'kinwell-artifacts');
fs.mkdirSync(artifacts, {recursive: true});

function findChromium() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  throw new Error('no chromium on PATH');
}

// `seed(binary, data)`, when given, fills the data directory before the app starts.
export async function startApp(extraArgs = [], {seed} = {}) {
  const binary = process.env.KINWELL_BINARY;
  if (!binary) throw new Error('KINWELL_BINARY is not set');
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'kinwell-browser-'));
  if (seed) seed(binary, data);
  const port = await freePort();
  const proc = spawn(binary, ['serve', '--data', data, '--port', String(port), ...extraArgs],
                     {stdio: ['ignore', 'pipe', 'pipe']});
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error('no address line; stderr: ' + stderr)), 15000);
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/running at (http:\/\/\S+)/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    proc.on('exit', (code) => { clearTimeout(timer); reject(new Error(`kinwell exited ${code}: ${stderr}`)); });
  });
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({executablePath: findChromium(), headless: true, args});
  // The journeys' own scripts (axe-core, waitForFunction) run inside the page, which its
  // policy would refuse; fortress.test.mjs checks the page under that policy.
  const page = await browser.newPage({viewport: {width: 900, height: 940}, bypassCSP: true});
  return {
    url, page, browser, proc, data,
    async stop() {
      await browser.close().catch(() => {});
      const exited = new Promise((r) => proc.once('exit', r));
      proc.kill('SIGTERM');
      await Promise.race([exited, new Promise((r) => setTimeout(r, 5000))]);
      if (proc.exitCode === null) proc.kill('SIGKILL');
      fs.rmSync(data, {recursive: true, force: true});
    },
  };
}

// Every screen a journey stops at is also checked with axe-core (checkAccess below).
export async function shot(page, name) {
  await page.screenshot({path: path.join(artifacts, name + '.png')});
  await checkAccess(page, name);
}

// The drawn node named `name` (the renderer puts the node's name in data-name).
export function node(page, name) {
  return page.locator(`[data-name="${name}"]`);
}

// Lets a screen's slide or fade finish before the next tap.
export function settle(page, ms = 700) {
  return page.waitForTimeout(ms);
}

// Waits until the named node's element stops moving (an animation or a glide has ended).
export async function settled(page, name) {
  await page.waitForFunction((n) => {
    const el = document.querySelector(`[data-name="${n}"]`);
    if (!el) return false;
    const r = el.getBoundingClientRect();
    const key = `${r.left},${r.top},${r.width}`;
    el._same = el._lastRect === key ? (el._same || 0) + 1 : 0;
    el._lastRect = key;
    return el._same >= 3;
  }, name, {polling: 250, timeout: 5000});
}

// The tutorial's pager at rest on page n (from 1): each page is one stage width. The drawn
// position is rounded, so the glide's last frames already read the page's place: it must
// also have stopped moving.
export async function pagerOn(page, n) {
  await page.waitForFunction((x) => {
    const el = document.querySelector('[data-name="TutorialPager"]');
    return el && (x === 0 ? !/translate/.test(el.style.transform) : el.style.transform.includes(`translate(${x}px,`));
  }, -(n - 1) * 1080, {timeout: 5000});
  await settled(page, 'TutorialPager');
}

// A fresh install's first launch: the tutorial, gender and avatar pages, then the main page.
export async function passIntro(page) {
  await node(page, 'IntroContinue').click();
  await node(page, 'GenderContinue').waitFor({state: 'visible'});
  await settle(page, 600);
  await node(page, 'GenderContinue').click();
  await node(page, 'AvatarTitle').waitFor({state: 'visible'});
  await settle(page, 600);
  await node(page, 'IconChoiceIntro').first().click();
  await node(page, 'AvatarConfirm').click();
  await node(page, 'IntroTutorialPage').waitFor({state: 'detached'});
  await node(page, 'CreateTaskButton').waitFor({state: 'visible'});
  await settle(page, 600);
}

// The text the server holds for the first node named `name` that shows one (its whole scene,
// read apart from what the page drew); null when none does.
export function serverText(page, name) {
  return page.evaluate(async (n) => {
    const {scene} = await (await fetch('/api/scene')).json();
    const stack = [...scene.roots];
    while (stack.length) {
      const x = stack.shift();
      if (x.name === n && x.text !== undefined) return x.text;
      stack.push(...(x.children || []));
    }
    return null;
  }, name);
}

// The name of the node whose element (or whose face) has the focus; the focused element's tag
// where it is no node's.
export function focused(page) {
  return page.evaluate(() => {
    for (let e = document.activeElement; e; e = e.parentElement) if (e.dataset && e.dataset.name) return e.dataset.name;
    return document.activeElement ? document.activeElement.tagName : null;
  });
}

// Waits until the dialog or screen `name` is on top: not inert, and holding the focus.
export function onTop(page, name) {
  return page.waitForFunction((n) => {
    const el = document.querySelector(`[data-name="${n}"]`);
    return el && !el.closest('[inert]') && el.contains(document.activeElement);
  }, name, {timeout: 8000});
}

// The text of the first node named `name`, trimmed.
export async function text(page, name) {
  return (await node(page, name).first().innerText()).trim();
}

// Waits until the first node named `name` reads `want`.
export function waitText(page, name, want, timeout = 5000) {
  return page.waitForFunction(([n, w]) => {
    const el = document.querySelector(`[data-name="${n}"]`);
    return el && el.innerText.trim() === w;
  }, [name, want], {timeout});
}

// On the complex task screen: opens the sub-task sheet, picks the person card at `card` (the
// preselected one when null), sets `hugs` with the sheet's plus and minus, runs `beforeAdd`
// (say, a screenshot) and adds the sub-task.
export async function addSubTask(page, card, hugs, beforeAdd = async () => {}) {
  await node(page, 'AddSubTaskButton').click();
  await node(page, 'SheetAdd').waitFor({state: 'visible'});
  await settle(page);
  if (card !== null) {
    const pick = page.locator('[data-name="SheetCards"] [data-name="HugPersonChoiceItem"]').nth(card);
    await pick.click();
    await node(pick, 'GreenSelectionCheckMark').waitFor({state: 'visible'});
  }
  let n = Number((await node(page, 'SheetReps').innerText()).trim());
  while (n !== hugs) {
    const up = n < hugs;
    await node(page, up ? 'SheetPlus' : 'SheetMinus').click();
    n += up ? 1 : -1;
    await waitText(page, 'SheetReps', String(n));
  }
  await beforeAdd();
  await node(page, 'SheetAdd').click();
  await node(page, 'AddSubTaskSheet').waitFor({state: 'detached'});
}

// From the create-task card through the choice sheet: `choice` is 'ChoiceSimple' or
// 'ChoiceComplex'; returns once the creation screen has slid in.
export async function openCreation(page, choice) {
  await node(page, 'CreateTaskButton').click();
  await node(page, choice).waitFor({state: 'visible'});
  await settle(page);
  await node(page, choice).click();
  await settle(page, 800);
}

// axe-core over the page as it stands; fails on any serious or critical finding, naming the
// rule, the nodes and `where` (the screen the journey is on).
const axeSource = fs.readFileSync(new URL('./node_modules/axe-core/axe.min.js', import.meta.url), 'utf8');
export async function checkAccess(page, where) {
  if (!(await page.evaluate(() => !!window.axe))) await page.addScriptTag({content: axeSource});
  const found = await page.evaluate(async () => {
    const r = await window.axe.run(document, {resultTypes: ['violations']});
    return r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => `${v.id} (${v.impact}): ${v.help}\n    ` +
        v.nodes.slice(0, 6).map((n) => n.target.join(' ') + ' ' + (n.failureSummary || '').split('\n')[1]).join('\n    '));
  });
  if (found.length) throw new Error(`accessibility on ${where}:\n  ${found.join('\n  ')}`);
}

// Every shown text that `selector` picks (a text part of the stage is scaled with it): its
// size on the screen and its contrast (axe's own colour reading), and whether it counts as
// large (24 px, or 18.66 px bold), where 3:1 is enough in place of 4.5:1. checkAccess loads axe.
export function measureTexts(page, selector = '#stage .t') {
  return page.evaluate((sel) => {
    const scale = document.getElementById('phone').clientWidth / 1080;
    const c = window.axe.commons.color;
    window.axe.setup(document);
    const out = [];
    for (const t of document.querySelectorAll(sel)) {
      if (t.closest('[inert]') || !t.textContent.trim() || !t.getClientRects().length) continue;
      const cs = getComputedStyle(t);
      const px = parseFloat(cs.fontSize) * (t.closest('#stage') ? scale : 1);
      const bold = Number(cs.fontWeight) >= 700;
      const fg = c.getForegroundColor(t), bg = c.getBackgroundColor(t, []);
      out.push({name: t.parentElement.dataset.name || t.tagName, text: t.textContent.trim().slice(0, 30), px,
        ratio: fg && bg ? c.getContrast(bg, fg) : null, large: px >= 24 || (bold && px >= 18.66)});
    }
    window.axe.teardown();
    return out;
  }, selector);
}

// Waits until the page's drawn version has not moved for `quietMs` (at most `maxMs`).
export function versionAtRest(page, quietMs = 250, maxMs = 5000) {
  return page.evaluate(([quiet, most]) => new Promise((resolve) => {
    let seen = document.body.dataset.version, since = performance.now();
    const until = since + most;
    const check = () => {
      const now = performance.now();
      if (document.body.dataset.version !== seen) { seen = document.body.dataset.version; since = now; }
      if (now - since >= quiet || now > until) resolve();
      else setTimeout(check, 20);
    };
    check();
  }), [quietMs, maxMs]);
}

// Scrolls the main list (the box that holds the hug cards) to its end, or to its top.
export function scrollCardList(page, toEnd) {
  return page.evaluate((end) => {
    let el = document.querySelector('[data-name="HugButton"]');
    while (el && !(el._node && el._node.scroll)) el = el.parentElement;
    el.scrollTop = end ? el.scrollHeight : 0;
  }, toEnd);
}
