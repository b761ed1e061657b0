// A lost WebGL context in a real browser, lost on purpose through WEBGL_lose_context as a phone
// loses it (memory pressure, a GPU reset, a long time in the background): while it is away the
// page says it waits and the program runs on; given back, the next frame is the reference's
// again. Not given back, the toolkit's box says so and the program ends with 1; the time it has
// runs only while the page is in view.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { box, close, ended, exitCode, frameMismatch, launch, loopWaiting, open, passes, shutdown, site, until } from '../../support/web/harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await shutdown(browser); });

const waiting = 'The browser has taken the picture away; waiting for it to come back.';

// A running page after its first frame, step 0; then its context lost, and the page saying so.
async function lost(name) {
  const page = await open(browser, site(name));
  await loopWaiting(page);
  await passes(page, 1);
  assert.equal(await frameMismatch(page, 0), '', 'before the loss');
  await page.evaluate(() => {
    window.loseContext = document.getElementById('screen').getContext('webgl').getExtension('WEBGL_lose_context');
    window.loseContext.loseContext();
  });
  await until(page, 'the page to say it waits', (text) => {
    const status = document.getElementById('status');
    return !status.hidden && status.textContent === text;
  }, waiting);
  return page;
}

test('a context given back: the next frame is drawn as before, one step on for each pass', async () => {
  const page = await lost('context-back');
  // The program runs on meanwhile: two passes, two steps.
  await passes(page, 2);
  assert.equal(await exitCode(page), null, 'still running while the context is away');
  await page.evaluate(() => window.loseContext.restoreContext());
  await until(page, 'the context to come back', () => document.getElementById('status').hidden);
  await passes(page, 1);
  assert.equal(await frameMismatch(page, 3), '', 'the first frame after the context came back');
  await passes(page, 1);
  assert.equal(await frameMismatch(page, 4), '', 'and the next');
  assert.equal(await exitCode(page), null);
  assert.deepEqual(page.errors, []);
  await close(page);
});

// The toolkit's box, as the user reads it, and its line on the console.
const gone = 'The browser has taken away what Ostrel draws with and has not given it back. ' +
             'Ostrel has to stop; starting it again may help.';
const goneLine = (name) => `error: GLUT|ES: /${name}/ostrel: the browser took the WebGL context away and has not given it back`;

async function boxThenEnd(page, name) {
  await until(page, "the toolkit's box", () => document.querySelector('dialog.box[open]') !== null);
  assert.deepEqual(await box(page), { caption: 'Ostrel', text: gone, onTop: true, focused: true });
  assert.equal(await exitCode(page), null, 'the toolkit waits on its box');
  await page.keyboard.press('Enter');
  const end = await ended(page, 'the box answered');
  assert.deepEqual(end, { code: 1, said: 'Ostrel has stopped after the error it showed.' });
  assert.equal(await page.evaluate(() => window.frameGate.waiting), 0, 'the loop has stopped');
  assert.deepEqual(page.messages.filter((line) => line.startsWith('error:')), [goneLine(name)]);
  assert.deepEqual(page.errors, []);
}

test("a context not given back: the toolkit's box says so, then the end with 1", async () => {
  const page = await lost('context-gone');
  await boxThenEnd(page, 'context-gone');
  await close(page);
});

test('a context lost while the page is hidden: no box until the page has been in view for the time it has', async () => {
  const context = await browser.createBrowserContext();
  const page = await open(browser, site('context-hidden'), { context });
  await loopWaiting(page);
  await passes(page, 1);
  // Hidden as a phone's browser hides a page: another tab in front.
  await page.evaluate(() => {
    window.hiddenSince = null;
    document.addEventListener('visibilitychange', () => {
      window.hiddenSince = document.visibilityState === 'hidden' ? performance.now() : null;
    });
  });
  const other = await context.newPage();
  await other.bringToFront();
  await until(page, 'the page to be hidden', () => document.visibilityState === 'hidden');
  await page.evaluate(() => {
    document.getElementById('screen').getContext('webgl').getExtension('WEBGL_lose_context').loseContext();
  });
  // Well past the 5 seconds the context has in view.
  await until(page, 'the page to have been hidden 8 s', () => window.hiddenSince !== null && performance.now() - window.hiddenSince > 8000);
  assert.equal(await page.evaluate(() => document.querySelector('dialog.box') !== null), false, 'no box while hidden');
  assert.equal(await exitCode(page), null, 'still running while hidden');
  // In view again, the time runs.
  await page.bringToFront();
  await boxThenEnd(page, 'context-hidden');
  await context.close();
});
