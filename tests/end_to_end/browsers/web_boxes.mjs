// Failures at start in a real browser: an image that is not on the server (404) or of a type the
// loader refuses shows the loader's box, then "Error loading textures", each a modal dialog on
// top that the program waits on, each also written to the console; once both are answered the
// program ends with 1. An image larger than the browser's largest texture is the toolkit's fatal
// error: its box, then the end with 1. An image replaced on the server is read anew at the next
// start, also from a server that lets the browser keep what it fetched.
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
    assert.equal(end.said, 'Ostrel has stopped after the error it showed.');
    const lines = page.messages.filter((line) => line.startsWith('error: Error:'));
    assert.deepEqual(lines, [`error: Error: ${first}`, 'error: Error: Error loading textures']);
    assert.deepEqual(page.errors, []);
    await close(page);
  });
}

// The browser's largest texture side, as WebGL says it.
async function largestTexture() {
  const page = await open(browser, 'about:blank', { gated: false });
  const side = await page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl');
    return gl.getParameter(gl.MAX_TEXTURE_SIZE);
  });
  await close(page);
  return side;
}

// The image, and whether it is too wide or too tall.
const tooLarge = [
  ['vurn.tga', 'wide'],
  ['rockchecker.tga', 'tall'],
];

for (const [image, how] of tooLarge) {
  test(`${image} too ${how} for the largest texture: the toolkit's box, then the end with 1`, async () => {
    const largest = await largestTexture();
    // Twice the largest where the loader's 16-bit sides allow, else the largest they allow.
    const long = Math.min(2 * largest, 32767);
    const [width, height] = how === 'wide' ? [long, 4] : [4, long];
    const name = `too-${how}`;
    const url = site(name);
    const written = tool('large', path.join(scratch, 'site', name, image), String(width), String(height));
    assert.equal(written.status, 0, written.output);
    const page = await open(browser, url);
    await until(page, "the toolkit's box", () => document.querySelector('dialog.box[open]') !== null);
    const text = `Ostrel cannot show one of its pictures: at ${width} x ${height} pixels it is larger than this browser can draw, ${largest} x ${largest} at most.`;
    const line = `/${name}/ostrel: an image of ${width} x ${height} pixels is larger than the largest texture this browser takes, ${largest} x ${largest}`;
    assert.deepEqual(await box(page), { caption: 'Ostrel', text, onTop: true, focused: true });
    assert.equal(await exitCode(page), null, 'the toolkit waits on its box');
    await page.keyboard.press('Enter');
    const end = await ended(page, 'the box answered');
    assert.equal(end.code, 1);
    assert.deepEqual(page.messages.filter((message) => message.startsWith('error:')), [`error: GLUT|ES: ${line}`]);
    assert.deepEqual(page.errors, []);
    await close(page);
  });
}

// What the server says about keeping its answers: nothing to keep, or keep them for an hour (as
// an ordinary static server may), so that only a page that asks again gets the replaced image.
const servers = [['says no-cache', false], ['lets the browser keep its answers', true]];

for (const [server, cached] of servers) {
  test(`an image replaced on the server is the one read at the next start, when the server ${server}`, async () => {
    const name = cached ? 'replaced-cached' : 'replaced';
    const url = site(name, { cached });
    const context = await browser.createBrowserContext();
    const first = await open(browser, url, { context });
    await until(first, 'the loop', () => window.frameGate.waiting > 0);
    await close(first, { shared: true });
    assert.equal(tool('wrong-type', path.join(scratch, 'site', name, 'rockchecker.tga')).status, 0);
    const again = await open(browser, url, { context });
    await until(again, 'the box "Incorrect texture type"', () => document.querySelector('dialog.box[open] p')?.textContent === 'Incorrect texture type');
    await context.close();
  });
}
