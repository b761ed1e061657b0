// While the page cannot start or is still loading, in a real browser: the page says so on its
// status line, readable on top of the black screen, with what to do and a button to try again,
// for a part missing on the server, a connection that fails, a server that stops and a page
// opened from a file; a tap or a key that comes while the images are still on their way is
// handled once the program runs, not lost.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { close, ended, frameMismatch, launch, loopWaiting, open, passes, release, scratch, screenshot, server, settings, shutdown, site, until } from '../../support/web/harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await shutdown(browser); });

// The status line as a person sees it: its text, and whether it is shown inside the viewport
// with light text drawn in it.
async function said(page) {
  const line = await page.evaluate(() => {
    const status = document.getElementById('status');
    const box = status.getBoundingClientRect();
    return { text: status.textContent, hidden: status.hidden || getComputedStyle(status).display === 'none',
             left: box.left, top: box.top, right: box.right, bottom: box.bottom,
             width: window.innerWidth, height: window.innerHeight };
  });
  let light = 0;
  if (!line.hidden) {
    const shot = await screenshot(page);
    for (let y = Math.max(0, Math.floor(line.top)); y < Math.min(shot.height, line.bottom); ++y) {
      for (let x = Math.max(0, Math.floor(line.left)); x < Math.min(shot.width, line.right); ++x) {
        if (shot.data[(y * shot.width + x) * 4] > 200) light += 1;
      }
    }
  }
  // Within half a pixel: layout places it in fractions.
  const inside = line.left > -0.5 && line.top > -0.5 && line.right < line.width + 0.5 && line.bottom < line.height + 0.5;
  return { text: line.text, shown: !line.hidden && inside && light > 20 };
}

// Whether the button to try again is there, on top, and reads as it should.
async function again(page) {
  return page.evaluate(() => {
    const button = document.getElementById('again');
    if (button.hidden) return null;
    const box = button.getBoundingClientRect();
    return { label: button.textContent, onTop: document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2) === button };
  });
}

const connectionFailed = (file) => `Ostrel cannot start: ${file} could not be loaded, as the connection to the server ` +
                                    'failed. Check the connection and try again.';

// How a part of the program or an image fails to come, and what the page says. Each case is a
// site; stop: the server is stopped while the file's answer is held.
const failures = {
  'ostrel.js not on the server': { faults: { missing: ['ostrel.js'] },
    text: 'Ostrel cannot start: its program, ostrel.js, could not be loaded from the server.' },
  'ostrel.wasm not on the server': { faults: { missing: ['ostrel.wasm'] },
    text: 'Ostrel cannot start: its program, ostrel.wasm, is not on the server.' },
  'ostrel.wasm refused by the browser': { faults: { wrongType: [] }, broken: 'ostrel.wasm',
    text: /^Ostrel cannot start: this browser cannot run its program, ostrel\.wasm \(CompileError: .*\)\.$/ },
  'the connection dropped as ostrel.wasm comes': { faults: { dropped: ['ostrel.wasm'] }, text: connectionFailed('ostrel.wasm') },
  'the connection dropped halfway through ostrel.wasm': { faults: { cut: ['ostrel.wasm'] }, text: connectionFailed('ostrel.wasm') },
  'the server stopped before ostrel.wasm came': { faults: { held: ['ostrel.wasm'] }, stop: true, text: connectionFailed('ostrel.wasm') },
  'the connection dropped as an image comes': { faults: { dropped: ['rockchecker.tga'] }, text: connectionFailed('rockchecker.tga') },
};

for (const [what, { faults, broken, stop, text }] of Object.entries(failures)) {
  test(`${what}: the page says it cannot start, and offers to try again`, async () => {
    const name = `fails-${what.replace(/[^a-z]+/gi, '-')}`;
    const own = stop ? await server() : null;
    const url = site(name, { ...faults, ...(own ? { at: own.origin } : {}) });
    if (broken) fs.writeFileSync(path.join(scratch, 'site', name, broken), 'not WebAssembly');
    const page = await open(browser, url, { gated: false });
    if (stop) {
      await until(page, 'the page to ask for its program', () => typeof ostrelPage === 'object');
      own.stop();
    }
    await until(page, 'the page to say it cannot start', () => document.documentElement.dataset.exitCode !== undefined ||
                /cannot start/.test(document.getElementById('status').textContent));
    const shown = await said(page);
    if (typeof text === 'string') assert.deepEqual(shown, { text, shown: true });
    else assert.ok(text.test(shown.text) && shown.shown, `said: ${JSON.stringify(shown)}`);
    assert.deepEqual(await again(page), { label: 'Start again', onTop: true });
    assert.equal(await page.evaluate(() => document.querySelector('dialog.box') !== null), false, 'no box: the program never ran');
    await close(page);
  });
}

// The built page opened from a file, as a user may try first: Chromium refuses the page's
// fetches, and the page says to serve it; Firefox lets a page read the files of its own folder,
// and the program runs.
test('opened from a file, the page says to serve it, or runs where the browser lets it', async () => {
  const name = 'from-a-file';
  site(name);
  const page = await open(browser, pathToFileURL(path.join(scratch, 'site', name, 'index.html')).href);
  if (settings.browser === 'firefox') {
    await loopWaiting(page);
    await passes(page, 1);
    assert.equal(await frameMismatch(page, 0), '');
    assert.equal((await said(page)).shown, false, 'nothing is said while it runs');
  } else {
    const text = 'Ostrel cannot start from a file opened in the browser: browsers do not let such a page load ' +
                 'ostrel.wasm. Put its folder on a web server and open it from there (scripts/web.sh serve does so ' +
                 'for a build).';
    await until(page, 'the page to say it cannot start', () => /cannot start/.test(document.getElementById('status').textContent));
    const shown = await said(page);
    // Which of its fetches the browser refuses first is the browser's affair.
    const texts = [text, ...['vurn.tga', 'rockchecker.tga'].map((image) => text.replace('ostrel.wasm', image))];
    assert.ok(texts.includes(shown.text) && shown.shown, `said: ${JSON.stringify(shown)}`);
  }
  assert.deepEqual(page.errors, []);
  await close(page);
});

// What comes while the images are late, and what it does once the program runs.
const early = {
  'a tap': {
    give: (page) => page.touchscreen.tap(60, 90),
    then: async (page) => {
      await loopWaiting(page);
      const menu = await page.evaluate(() => {
        const list = document.querySelector('[role=menu]');
        if (!list) return null;
        const box = list.getBoundingClientRect();
        return { labels: [...list.children].map((item) => item.textContent), left: box.left, top: box.top,
                 focused: document.activeElement === list.firstChild };
      });
      assert.deepEqual(menu, { labels: ['Quit'], left: 60, top: 90, focused: true }, 'the menu opens at the tap');
      assert.equal((await said(page)).shown, false, 'nothing is said while it runs');
    },
  },
  'the Up arrow': {
    give: (page) => page.keyboard.press('ArrowUp'),
    then: async (page) => {
      await loopWaiting(page);
      await page.evaluate(() => window.frameGate.step(1));
      assert.deepEqual(await ended(page, 'Up'), { code: 0, said: 'Ostrel has ended.' });
    },
  },
};

for (const [what, { give, then }] of Object.entries(early)) {
  test(`while the images are late the page says it is loading; ${what} meanwhile is handled once it runs`, async () => {
    const name = `late-${what.replace(/[^a-z]+/gi, '-')}`;
    const page = await open(browser, site(name, { held: true }));
    // The program's script is there and waits for the images.
    await until(page, 'the program to wait for its images', () => typeof ostrelPage === 'object' && window.frameGate.waiting === 0);
    assert.deepEqual(await said(page), { text: 'Loading Ostrel…', shown: true });
    await give(page);
    release(name);
    await then(page);
    assert.deepEqual(page.errors, []);
    await close(page);
  });
}
