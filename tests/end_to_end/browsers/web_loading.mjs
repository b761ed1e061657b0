// While the page cannot start or is still loading, in a real browser: the page says so on its
// status line, readable on top of the black screen; a tap or a key that comes while the images
// are still on their way is handled once the program runs, not lost.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { close, ended, launch, loopWaiting, open, release, screenshot, shutdown, site, until } from '../../support/web/harness.mjs';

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

// The part of the program missing on the server, and what the page says.
const missingParts = [
  ['ostrel.js', 'Ostrel cannot start: its program, ostrel.js, could not be loaded from the server.'],
  ['ostrel.wasm', 'Ostrel cannot start: its program, ostrel.wasm, could not be loaded or compiled ' +
                 '(both async and sync fetching of the wasm failed).'],
];

for (const [part, text] of missingParts) {
  test(`without ${part} on the server, the page says it cannot start`, async () => {
    const page = await open(browser, site(`no-${part.replace('.', '-')}`, { missing: [part] }), { gated: false });
    await until(page, 'the page to say it cannot start', (wanted) => document.getElementById('status').textContent === wanted, text);
    assert.deepEqual(await said(page), { text, shown: true });
    await close(page);
  });
}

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
      assert.deepEqual(await ended(page, 'Up'), { code: 0, said: 'Ostrel has ended with exit code 0.' });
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
