// One running copy per browser profile and origin: a second page of the program ends with 0
// without drawing, while the first keeps running and is told, its box's OK focused when it shows
// one; once the first has ended, or its tab was closed, a new page starts normally.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { box, close, ended, exitCode, frameMismatch, launch, loopWaiting, open, passes, screenshot, shutdown, site, until } from '../../support/web/harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await shutdown(browser); });

const told = 'info: ostrel: another start asked this page to come forward';

// True when nothing of the scene shows: every pixel above the status line, but for the page's
// button, is the page's black.
async function blank(page) {
  const shot = await screenshot(page);
  const { button, status } = await page.evaluate(() => {
    const again = document.getElementById('again');
    const box = again.getBoundingClientRect();
    return { button: again.hidden ? null : { left: box.left - 1, top: box.top - 1, right: box.right + 1, bottom: box.bottom + 1 },
             status: document.getElementById('status').getBoundingClientRect().top };
  });
  const rows = Math.floor(status) - 1;
  for (let y = 0; y < rows; ++y) {
    for (let x = 0; x < shot.width; ++x) {
      if (button && x >= button.left && x < button.right && y >= button.top && y < button.bottom) continue;
      const at = (y * shot.width + x) * 4;
      if (shot.data[at] || shot.data[at + 1] || shot.data[at + 2]) return false;
    }
  }
  return true;
}

const elsewhere = 'Ostrel is already open in another tab or window of this browser: go back to it there, or ' +
                  'close it and start again here.';

async function firstPage(context, url) {
  const page = await open(browser, url, { context });
  await loopWaiting(page);
  await passes(page, 1);
  return page;
}

test('a second page ends with 0 without drawing; the first runs on and is told', async () => {
  const context = await browser.createBrowserContext();
  const url = site('second');
  const first = await firstPage(context, url);
  const second = await open(browser, url, { context });
  const end = await ended(second, 'the second start');
  assert.deepEqual(end, { code: 0, said: elsewhere });
  assert.ok(await blank(second), 'the second page drew nothing');
  assert.equal(await second.evaluate(() => window.frameGate.passes + window.frameGate.waiting), 0,
               'the second page never started its loop');
  // Browsers let no page raise its own tab (README), so the user does: a hidden tab gets no frames.
  await first.bringToFront();
  await passes(first, 2);
  assert.equal(await exitCode(first), null, 'the first runs on');
  assert.equal(await frameMismatch(first, 2), '', 'and goes on drawing');
  assert.ok(first.messages.includes(told), `the first is told: ${first.messages.join(' | ')}`);
  assert.deepEqual([...first.errors, ...second.errors], []);
  await context.close();
});

test('a first page showing a box has its OK focused when a second page asks it forward', async () => {
  const context = await browser.createBrowserContext();
  const url = site('second-box', { missing: ['vurn.tga'] });
  const first = await open(browser, url, { context });
  await until(first, 'the box "Can\'t Find TGA"', () => document.querySelector('dialog.box[open] p')?.textContent === "Can't Find TGA");
  // The user has left the box meanwhile: the focus is on the page's body.
  await first.evaluate(() => document.activeElement.blur());
  assert.equal((await box(first)).focused, false, 'the OK has lost the focus');
  const second = await open(browser, url, { context });
  assert.equal((await ended(second, 'the second start')).code, 0);
  for (let waited = 0; !first.messages.includes(told); waited += 50) {
    assert.ok(waited < 30000, `the first is told: ${first.messages.join(' | ')}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.deepEqual(await box(first), { caption: 'Error', text: "Can't Find TGA", onTop: true, focused: true });
  assert.equal(await exitCode(first), null, 'the first still waits on its box');
  assert.deepEqual([...first.errors, ...second.errors], []);
  await context.close();
});

// A browser slow to answer about locks: every question waits a while before it is asked, so
// that two pages starting together both ask before either has its answer. (Firefox runs this
// before the page has its lock manager, and then answers at its own pace.)
function slowLocks() {
  if (typeof LockManager === 'undefined') return;
  for (const method of ['query', 'request']) {
    const asked = LockManager.prototype[method];
    LockManager.prototype[method] = function (...args) {
      return new Promise((resolve) => setTimeout(resolve, 300)).then(() => asked.apply(this, args));
    };
  }
}

test('two pages started at the same moment make one running copy', async () => {
  const context = await browser.createBrowserContext();
  const url = site('together');
  const pages = await Promise.all([0, 1].map(() => open(browser, url, { context, before: slowLocks })));
  // Each either ends or comes to wait at the frame gate, its loop started.
  for (const page of pages) {
    await until(page, 'the start to end or its loop to run', () =>
      document.documentElement.dataset.exitCode !== undefined || window.frameGate.waiting > 0);
  }
  const codes = await Promise.all(pages.map((page) => exitCode(page)));
  assert.deepEqual([...codes].sort(), [0, null], `one ends with 0 and one runs, not: ${codes.join(', ')}`);
  assert.deepEqual(pages.flatMap((page) => page.errors), []);
  await context.close();
});

// How the first copy goes away before the next page opens.
const departures = ['ends with the Up arrow', 'has its tab closed'];

for (const departure of departures) {
  test(`after the first ${departure}, a new page starts normally`, async () => {
    const context = await browser.createBrowserContext();
    const url = site(`after-${departure.split(' ')[0]}-${departure.split(' ').pop()}`);
    const first = await firstPage(context, url);
    if (departure.startsWith('ends')) {
      await first.keyboard.press('ArrowUp');
      await first.evaluate(() => window.frameGate.step(1));
      assert.equal((await ended(first, 'Up')).code, 0);
    } else {
      await first.close();
    }
    const next = await open(browser, url, { context });
    await loopWaiting(next);
    await passes(next, 1);
    assert.equal(await frameMismatch(next, 0), '', 'the new page draws');
    assert.equal(await exitCode(next), null);
    assert.deepEqual(next.errors, []);
    await context.close();
  });
}
