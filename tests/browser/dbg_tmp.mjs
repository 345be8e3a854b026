import {startApp, node, settle, passIntro} from './helpers.mjs';
const app = await startApp(['--virtual-clock']);
const {page, url} = app;
await page.addInitScript(() => {
  window.__msgs = [];
  const d = Object.getOwnPropertyDescriptor(EventSource.prototype, 'onmessage');
  Object.defineProperty(EventSource.prototype, 'onmessage', {set(fn) { d.set.call(this, (e) => { window.__msgs.push([Math.round(performance.now()), e.data.length, (e.data.match(/"pos"/g)||[]).length]); fn(e); }); }, get() { return d.get.call(this); }});
});
await page.goto(url);
await passIntro(page);
await settle(page, 1500);
await page.setViewportSize({width: 360, height: 740});
await page.emulateMedia({reducedMotion: 'reduce'});
await settle(page, 1500);
await page.evaluate(() => { window.__msgs = []; window.__t0 = Math.round(performance.now()); });
await node(page, 'CreateTaskButton').click();
await settle(page, 1500);
console.log(JSON.stringify(await page.evaluate(() => [window.__t0, window.__msgs])));
await app.stop();
