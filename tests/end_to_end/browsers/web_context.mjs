// A lost WebGL context in a real browser, lost on purpose through WEBGL_lose_context as a phone
// loses it (memory pressure, a GPU reset, a long time in the background): while it is away the
// page says it waits and the program runs on; given back, the next frame is the reference's
// again. Not given back, the toolkit's box says so and the program ends with 1.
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

test("a context not given back: the toolkit's box says so, then the end with 1", async () => {
  const page = await lost('context-gone');
  await until(page, "the toolkit's box", () => document.querySelector('dialog.box[open]') !== null);
  const text = '/context-gone/ostrel: the browser took the WebGL context away and has not given it back';
  assert.deepEqual(await box(page), { caption: 'GLUT|ES', text, onTop: true, focused: true });
  assert.equal(await exitCode(page), null, 'the toolkit waits on its box');
  await page.keyboard.press('Enter');
  const end = await ended(page, 'the box answered');
  assert.deepEqual(end, { code: 1, said: 'Ostrel has ended with exit code 1.' });
  assert.equal(await page.evaluate(() => window.frameGate.waiting), 0, 'the loop has stopped');
  assert.deepEqual(page.messages.filter((line) => line.startsWith('error:')), [`error: GLUT|ES: ${text}`]);
  assert.deepEqual(page.errors, []);
  await close(page);
});
