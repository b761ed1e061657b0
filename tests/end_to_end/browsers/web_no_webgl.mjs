// A browser started without WebGL: the toolkit's own box, and the end with 1 once it is answered.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { box, close, ended, exitCode, launch, open, shutdown, site, until } from '../../support/web/harness.mjs';

let browser;
before(async () => { browser = await launch({ noWebGL: true }); });
after(async () => { await shutdown(browser); });

test("no WebGL: the toolkit's box, then the end with 1", async () => {
  const page = await open(browser, site('no-webgl-Zürich'));
  await until(page, "the toolkit's box", () => document.querySelector('dialog.box[open]') !== null);
  assert.deepEqual(await box(page), {
    caption: 'Ostrel', text: 'Ostrel cannot draw in this browser: it offers no WebGL, or has it turned off.', onTop: true, focused: true,
  });
  assert.equal(await exitCode(page), null, 'the toolkit waits on its box');
  await page.keyboard.press('Enter');
  const end = await ended(page, 'the box answered');
  assert.equal(end.code, 1);
  assert.equal(end.said, 'Ostrel has stopped after the error it showed.');
  assert.deepEqual(page.messages.filter((line) => line.startsWith('error: GLUT|ES:')),
                   ['error: GLUT|ES: /no-webgl-Zürich/ostrel: this browser offers no WebGL']);
  assert.deepEqual(page.errors, []);
  await close(page);
});
