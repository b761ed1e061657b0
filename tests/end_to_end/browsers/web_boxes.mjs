// Failures at start in a real browser: an image that is not on the server (404) or of a type the
// loader refuses shows the loader's box, then "Error loading textures", each a modal dialog on
// top that the program waits on, each also written to the console; once both are answered the
// program ends with 1. An image replaced on the server is read anew at the next start.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import path from 'node:path';

import { box, close, ended, exitCode, launch, open, scratch, shutdown, site, tool, until } from '../../support/web/harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await shutdown(browser); });

// The fault, the loader's box it gives, and how the boxes are answered.
const failures = [
  [{ missing: ['rockchecker.tga'] }, "Can't Find TGA", 'click'],
  [{ missing: ['vurn.tga'] }, "Can't Find TGA", 'Enter'],
  [{ wrongType: ['rockchecker.tga'] }, 'Incorrect texture type', 'Escape'],
  [{ wrongType: ['vurn.tga'] }, 'Incorrect texture type', 'click'],
];

async function answer(page, how) {
  if (how === 'click') {
    const where = await page.evaluate(() => {
      const button = document.querySelector('dialog.box[open] button').getBoundingClientRect();
      return [button.left + button.width / 2, button.top + button.height / 2];
    });
    await page.mouse.click(...where);
  } else {
    await page.keyboard.press(how);
  }
}

for (const [fault, first, how] of failures) {
  const name = Object.entries(fault).map(([kind, files]) => `${kind} ${files.join(' ')}`).join();
  test(`${name}: "${first}", then "Error loading textures", answered by ${how}; ends with 1`, async () => {
    const page = await open(browser, site(name.replace(/[^a-z.]+/gi, '-'), fault));
    for (const text of [first, 'Error loading textures']) {
      await until(page, `the box "${text}"`, (wanted) => document.querySelector('dialog.box[open] p')?.textContent === wanted, text);
      const shown = await box(page);
      assert.deepEqual(shown, { caption: 'Error', text, onTop: true, focused: true });
      assert.equal(await page.evaluate(() => document.querySelectorAll('dialog.box').length), 1, 'one box at a time');
      assert.equal(await exitCode(page), null, 'the program waits on the box');
      await answer(page, how);
    }
    const end = await ended(page, 'both boxes answered');
    assert.equal(end.code, 1);
    assert.equal(end.said, 'Ostrel has ended with exit code 1.');
    const lines = page.messages.filter((line) => line.startsWith('error: Error:'));
    assert.deepEqual(lines, [`error: Error: ${first}`, 'error: Error: Error loading textures']);
    assert.deepEqual(page.errors, []);
    await close(page);
  });
}

test('an image replaced on the server is the one read at the next start', async () => {
  const url = site('replaced');
  const context = await browser.createBrowserContext();
  const first = await open(browser, url, { context });
  await until(first, 'the loop', () => window.frameGate.waiting > 0);
  await close(first, { shared: true });
  assert.equal(tool('wrong-type', path.join(scratch, 'site', 'replaced', 'rockchecker.tga')).status, 0);
  const again = await open(browser, url, { context });
  await until(again, 'the box "Incorrect texture type"', () => document.querySelector('dialog.box[open] p')?.textContent === 'Incorrect texture type');
  await context.close();
});
