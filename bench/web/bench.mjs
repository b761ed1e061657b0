// Measures the web build against the plain Emscripten program of the same scene, side by side in
// one headless Chromium, the two interleaved round by round: the time from navigation to the
// first frame at 240 x 320 (each load in a fresh browser context, so nothing is cached), and the
// median frame time at 1024 x 768 with Chromium drawing as fast as it can. Prints one line per
// contender and measure: "name measure=value value ...".
//   node bench.mjs --driver DIR --origin URL --rounds N
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { drivers, launch } from '../../tests/support/web/browsers.mjs';

const wanted = { driver: null, origin: null, rounds: '9' };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) wanted[argv[i].replace(/^--/, '')] = argv[i + 1];
const rounds = Number(wanted.rounds);
const probe = fs.readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), 'probe.js'), 'utf8');
const contenders = { program: `${wanted.origin}/ostrel/index.html`, plain: `${wanted.origin}/plain/plain.html` };

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-web-bench-'));
const cleanups = [];
const { puppeteer } = await drivers(wanted.driver);
const browser = await launch(puppeteer, 'chromium', scratch, cleanups, { unlimited: true });
// Loads url in a fresh context at that viewport, waits for its first frame and measures the page.
async function load(url, width, height, measure) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.setViewport({ width, height, deviceScaleFactor: 1 });
    await page.evaluateOnNewDocument(probe);
    await page.goto(url);
    await page.waitForFunction(() => window.frameProbe.firstFrame !== null, { timeout: 60000, polling: 20 });
    return await measure(page);
  } finally {
    await context.close();
  }
}
const results = { program: { first: [], frame: [] }, plain: { first: [], frame: [] }, second: [], locks: [], channel: [] };
try {
  for (let round = 0; round < rounds; ++round) {
    const order = Object.entries(contenders);
    for (const [name, url] of (round % 2 ? order.reverse() : order)) {
      results[name].first.push(await load(url, 240, 320, (page) => page.evaluate(() => window.frameProbe.firstFrame)));
      // The frame loop at 1024 x 768: the median time between frames over two seconds, once it has
      // drawn for a while (a median, since the shared machine now and then stalls a frame).
      results[name].frame.push(await load(url, 1024, 768, async (page) => {
        await new Promise((resolve) => setTimeout(resolve, 300));
        await page.evaluate(() => { window.frameProbe.intervals = []; });
        await new Promise((resolve) => setTimeout(resolve, 2000));
        return page.evaluate(() => {
          const sorted = window.frameProbe.intervals.slice().sort((a, b) => a - b);
          return sorted[Math.floor(sorted.length / 2)];
        });
      }));
    }
  }
  // A second start while the program runs: navigation to its end (exit 0), against the same
  // page's first frame; and the two ways a page could ask whether another runs, inside the
  // running page: one Web Locks query, and a BroadcastChannel question answered by another page.
  const context = await browser.createBrowserContext();
  const first = await context.newPage();
  await first.setViewport({ width: 240, height: 320, deviceScaleFactor: 1 });
  await first.evaluateOnNewDocument(probe);
  await first.goto(contenders.program);
  await first.waitForFunction(() => window.frameProbe.firstFrame !== null, { timeout: 60000, polling: 20 });
  await first.evaluate(() => {
    const answer = new BroadcastChannel('bench-question');
    answer.onmessage = () => answer.postMessage('here');
  });
  for (let round = 0; round < rounds; ++round) {
    const second = await context.newPage();
    await second.setViewport({ width: 240, height: 320, deviceScaleFactor: 1 });
    await second.evaluateOnNewDocument(probe);
    await second.goto(contenders.program);
    await second.waitForFunction(() => window.frameProbe.ended !== null, { timeout: 60000, polling: 5 });
    results.second.push(await second.evaluate(() => window.frameProbe.ended));
    results.locks.push(await second.evaluate(async () => {
      const start = performance.now();
      await navigator.locks.query();
      return performance.now() - start;
    }));
    results.channel.push(await second.evaluate(() => new Promise((resolve) => {
      const ask = new BroadcastChannel('bench-question');
      const start = performance.now();
      ask.onmessage = () => { resolve(performance.now() - start); ask.close(); };
      ask.postMessage('anyone?');
    })));
    await second.close();
  }
  await context.close();
} finally {
  await browser.close();
  for (const cleanup of cleanups.reverse()) cleanup();
  fs.rmSync(scratch, { recursive: true, force: true });
}
for (const name of ['second', 'locks', 'channel']) {
  console.log(`${name} ms=${results[name].map((v) => v.toFixed(3)).join(' ')}`);
  delete results[name];
}
for (const [name, measured] of Object.entries(results)) {
  console.log(`${name} first=${measured.first.map((v) => v.toFixed(2)).join(' ')}`);
  console.log(`${name} frame=${measured.frame.map((v) => v.toFixed(3)).join(' ')}`);
}
