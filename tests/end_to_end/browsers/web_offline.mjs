// The page as an installed web app, in a real browser: once loaded, it starts again with its
// server stopped (the network gone, as far as the page can tell), by its own name and by its
// folder (the manifest's start), and draws the reference's frames; a new version put on the
// server replaces the old one, once the old one's last page has closed or when the user starts
// again from an ended page.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { close, ended, frameMismatch, launch, loopWaiting, open, pageFiles, passes, scratch, server, shutdown, site, until } from '../../support/web/harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await shutdown(browser); });

// Waits until the page has kept itself: its service worker active, with every file of the page
// and both images in its caches.
async function kept(page) {
  await until(page, 'the page to keep itself for starts without a network', async (files) => {
    const registration = await navigator.serviceWorker.getRegistration();
    if (!registration || !registration.active || registration.active.state !== 'activated') return false;
    const names = [];
    for (const name of await caches.keys()) {
      for (const request of await (await caches.open(name)).keys()) names.push(new URL(request.url).pathname.split('/').pop());
    }
    return [...files, 'vurn.tga', 'rockchecker.tga'].every((file) => names.includes(file));
  }, pageFiles.filter((file) => file !== 'service-worker.js'));
}

// A page that runs and draws the reference's first frame.
async function draws(page) {
  await loopWaiting(page);
  await passes(page, 1);
  assert.equal(await frameMismatch(page, 0), '', 'the first frame');
  assert.equal(await page.evaluate(() => document.getElementById('status').hidden), true, 'nothing said');
}

// How the page is started again: by its own address, or by its folder, as the manifest starts it.
const addresses = { 'by its own name': (url) => url, 'by its folder': (url) => url.replace(/index\.html$/, '') };

for (const [how, address] of Object.entries(addresses)) {
  test(`once loaded, the page starts ${how} with its server stopped and draws`, async () => {
    const own = await server();
    const name = `offline-${how.split(' ').pop()}`;
    const url = site(name, { at: own.origin });
    const context = await browser.createBrowserContext();
    const first = await open(browser, url, { context });
    await draws(first);
    await kept(first);
    await close(first, { shared: true });
    own.stop();
    const again = await open(browser, address(url), { context });
    await draws(again);
    await passes(again, 1);
    assert.equal(await frameMismatch(again, 1), '', 'and the next');
    assert.deepEqual([...first.errors, ...again.errors], []);
    await context.close();
  });
}

// A version of the page that differs from the built one: a mark in the page, and a service
// worker of another version.
function newVersion(name) {
  const folder = path.join(scratch, 'site', name);
  const page = path.join(folder, 'index.html');
  fs.writeFileSync(page, fs.readFileSync(page, 'utf8').replace('<head>', '<head>\n<meta name="version-mark" content="new">'));
  const worker = path.join(folder, 'service-worker.js');
  const source = fs.readFileSync(worker, 'utf8');
  const changed = source.replace(/const version = '[^']*';/, "const version = 'a newer one';");
  assert.notEqual(changed, source, 'the service worker names its version');
  fs.writeFileSync(worker, changed);
}

const marked = (page) => page.evaluate(() => document.querySelector('meta[name="version-mark"]') !== null);

// How the new version comes to be used, once the browser has fetched it.
const takingOver = {
  'the old version\'s last page closed': async (context, page, url) => {
    await close(page, { shared: true });
    return open(browser, url, { context });
  },
  '"Start again" on the ended page': async (context, page) => {
    await page.keyboard.press('ArrowUp');
    await page.evaluate(() => window.frameGate.step(1));
    assert.equal((await ended(page, 'Up')).code, 0);
    await page.click('#again');
    return page;
  },
};

for (const [how, takeOver] of Object.entries(takingOver)) {
  test(`a new version on the server replaces the kept one, after ${how}`, async () => {
    const name = `update-${how.split(' ')[1].replace(/[^a-z]/gi, '')}`;
    const url = site(name);
    const context = await browser.createBrowserContext();
    const first = await open(browser, url, { context });
    await draws(first);
    await kept(first);
    await close(first, { shared: true });
    newVersion(name);
    // The next start is the kept version, which meanwhile fetches the new one.
    const second = await open(browser, url, { context });
    await draws(second);
    assert.equal(await marked(second), false, 'the kept version starts');
    await until(second, 'the new version to be fetched', async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return registration.waiting !== null && registration.waiting.state === 'installed';
    });
    const third = await takeOver(context, second, url);
    await until(third, 'the new version to load', () => document.querySelector('meta[name="version-mark"]') !== null);
    await draws(third);
    assert.deepEqual([...first.errors, ...second.errors, ...third.errors], []);
    await context.close();
  });
}
