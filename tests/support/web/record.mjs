// The web run command's recording, without a display: loads the page in headless Chromium at the
// given size, lets the loop pass frame by frame behind the frame gate, writes the last ten frames,
// one step apart, as PNG files (frame-0.png ... frame-9.png), quits with the Up key as a user
// would and says the exit code. A start that fails has its boxes said and answered. A page that
// stops without an end of the program's (a script error, a page stuck before its first frame)
// has what it says and its error said, and ends the recording with 1.
//   node record.mjs --driver DIR --url URL --size WxH --out DIR
// Exits with the program's exit code, or 1 when the page could not be driven; 2 on bad usage.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { drivers, frameGate, launch } from './browsers.mjs';

const wanted = { driver: null, url: null, size: null, out: null };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const name = argv[i].replace(/^--/, '');
  if (!(name in wanted) || argv[i + 1] === undefined) {
    console.error(`record.mjs: bad argument ${argv[i]}\nusage: node record.mjs --driver DIR --url URL --size WxH --out DIR`);
    process.exit(2);
  }
  wanted[name] = argv[i + 1];
}
const size = /^(\d+)x(\d+)$/.exec(wanted.size || '');
if (!size || !wanted.driver || !wanted.url || !wanted.out) {
  console.error('usage: node record.mjs --driver DIR --url URL --size WxH --out DIR');
  process.exit(2);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-record-'));
// What the browser and its driver write to the temporary folder goes with this one.
fs.mkdirSync(path.join(scratch, 'tmp'));
process.env.TMPDIR = path.join(scratch, 'tmp');
const cleanups = [];
let browser = null;
// Interrupted, it still closes its browser and removes what it wrote.
function finish(code) {
  for (const cleanup of cleanups.splice(0).reverse()) cleanup();
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(code);
}
for (const [signal, code] of [['SIGINT', 130], ['SIGTERM', 143]]) {
  process.on(signal, () => { Promise.resolve(browser?.close()).catch(() => {}).finally(() => finish(code)); });
}
let code = 1;
try {
  const { puppeteer } = await drivers(wanted.driver);
  browser = await launch(puppeteer, 'chromium', scratch, cleanups);
  const page = await browser.newPage();
  // The boxes are said below as they are answered; a script error of the page is said at once,
  // and stops the recording.
  let broken = null;
  page.on('pageerror', (failure) => {
    console.log(`page: ${failure.message || failure}`);
    broken = broken || failure;
  });
  await page.setViewport({ width: Number(size[1]), height: Number(size[2]), deviceScaleFactor: 1, hasTouch: true });
  await page.evaluateOnNewDocument(frameGate);
  await page.goto(wanted.url);
  const state = () => page.evaluate(() => ({
    ended: document.documentElement.dataset.exitCode,
    box: document.querySelector('dialog.box[open]') !== null,
    waiting: window.frameGate.waiting,
    passes: window.frameGate.passes,
  }));
  // Waits until the program has ended, shows a box or the test holds; a page broken meanwhile,
  // or one that has done none of these in two minutes (far beyond a start or a frame on a loaded
  // machine), is the recording's failure.
  const settle = async (test) => {
    const until = Date.now() + 120000;
    for (;;) {
      const now = await state();
      if (now.ended !== undefined || now.box || test(now)) return now;
      if (broken || Date.now() > until) {
        const said = await page.evaluate(() => document.getElementById('status')?.textContent || '');
        throw new Error(broken ? `the page stopped on an error${said ? `; it says: ${said}` : ''}`
          : `the page did nothing for two minutes${said ? `; it says: ${said}` : ''}`);
      }
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  };
  let now = await settle((s) => s.waiting > 0);
  let frame = 0;
  // Twenty passes, the last ten kept: a whole cycle of the scroll.
  while (now.ended === undefined && !now.box && frame < 20) {
    const passes = now.passes;
    await page.evaluate(() => window.frameGate.step(1));
    now = await settle((s) => s.passes > passes && s.waiting > 0);
    if (now.ended === undefined && frame >= 10) {
      await page.screenshot({ path: path.join(wanted.out, `frame-${frame - 10}.png`) });
    }
    frame += 1;
  }
  if (now.ended === undefined && !now.box) {
    await page.keyboard.press('ArrowUp');
    await page.evaluate(() => window.frameGate.step(1));
  }
  for (;;) {
    now = await settle(() => false);
    if (now.ended !== undefined) break;
    const shown = await page.evaluate(() => {
      const box = document.querySelector('dialog.box[open]');
      return `${box.querySelector('h2').textContent}: ${box.querySelector('p').textContent}`;
    });
    console.log(`box: ${shown}`);
    await page.keyboard.press('Enter');
    await settle((s) => !s.box);
  }
  code = Number(now.ended);
  console.log(`page: ${await page.evaluate(() => document.getElementById('status')?.textContent || '')}`);
  console.log(`exit code: ${code}`);
} catch (failure) {
  console.error(`record.mjs: ${failure.message || failure}`);
  code = 1;
} finally {
  try {
    await browser?.close();
  } finally {
    for (const cleanup of cleanups.reverse()) cleanup();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}
process.exit(code);
