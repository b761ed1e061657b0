// What the browser tests share: the built page served over http on 127.0.0.1 from a folder per
// case, one real browser per test program (browsers.mjs), a page per case behind the frame gate
// (frame_gate.js), so that a test lets the loop pass one frame at a time, and the frame check,
// which leaves the judging to the shared reference (scene_tool).
//
// Run by CTest as: node TEST.mjs --browser chromium|firefox --page DIR --tool FILE --driver DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import { drivers, frameGate, launch as launchBrowser, setViewport as setBrowserViewport } from './browsers.mjs';

function options() {
  const wanted = { browser: null, page: null, tool: null, driver: null };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    if (!(name in wanted) || argv[i + 1] === undefined) throw new Error(`bad argument ${argv[i]}`);
    wanted[name] = argv[i + 1];
  }
  for (const [name, value] of Object.entries(wanted)) if (!value) throw new Error(`--${name} is missing`);
  if (!['chromium', 'firefox'].includes(wanted.browser)) throw new Error(`no browser ${wanted.browser}`);
  return wanted;
}
export const settings = options();

const { puppeteer, PNG } = await drivers(settings.driver);
export { PNG };

// Where this test program keeps its files, removed at its end.
export const scratch = fs.mkdtempSync(path.join(os.tmpdir(), `ostrel-web-${settings.browser}-`));
// What the browsers and their driver write to the temporary folder goes into this one, and so
// goes with it.
fs.mkdirSync(path.join(scratch, 'tmp'));
process.env.TMPDIR = path.join(scratch, 'tmp');
const cleanups = [];
process.on('exit', () => {
  for (const cleanup of cleanups.reverse()) {
    try { cleanup(); } catch (failure) { console.error(failure); }
  }
  fs.rmSync(scratch, { recursive: true, force: true });
});

// The shared tool: writes fixtures, compares frames. Throws with its words when it fails.
export function tool(...args) {
  const run = spawnSync(settings.tool, args, { encoding: 'utf8' });
  if (run.error) throw run.error;
  return { status: run.status, output: (run.stdout || '') + (run.stderr || '') };
}

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.tga': 'application/octet-stream',
};

// How the server treats a site's files, by the site's folder name (site() sets it): held, the
// answers for those files (the images, unless named) waiting until release() of the site is
// called; cached, answers that let a browser keep them for an hour, with what it needs to ask
// whether they changed; dropped, files whose connection is cut as the answer begins, cut, files
// whose connection is cut halfway through the answer.
const behaviours = new Map();

// The static server: files as they are on disk, 404 for anything else; nothing cached unless the
// site says otherwise.
const handle = (request, response) => {
  const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  const file = path.join(scratch, 'site', path.normalize(name));
  const behaviour = behaviours.get(name.split('/')[1]) || {};
  const base = path.basename(name);
  if (behaviour.dropped?.includes(base)) {
    request.socket.destroy();
    return;
  }
  const answer = () => fs.readFile(file.endsWith('/') ? file + 'index.html' : file, (failure, bytes) => {
    if (failure) {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
      return;
    }
    const headers = { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' };
    if (behaviour.cached) {
      const stat = fs.statSync(file);
      headers['Cache-Control'] = 'max-age=3600';
      headers['Last-Modified'] = stat.mtime.toUTCString();
      headers.ETag = `"${stat.size}-${stat.mtimeMs}"`;
      if (request.headers['if-none-match'] === headers.ETag) {
        response.writeHead(304, headers);
        response.end();
        return;
      }
    }
    if (behaviour.cut?.includes(base)) {
      headers['Content-Length'] = String(bytes.length);
      response.writeHead(200, headers);
      response.write(bytes.subarray(0, bytes.length >> 1), () => request.socket.destroy());
      return;
    }
    response.writeHead(200, headers);
    response.end(bytes);
  });
  if (behaviour.held && behaviour.heldFiles.includes(base)) behaviour.held.push(answer);
  else answer();
};

// A server of the sites on a port of its own; its origin, and stop(), which ends it and every
// connection it has, as a server that goes away.
export async function server() {
  const serving = http.createServer(handle);
  await new Promise((resolve) => serving.listen(0, '127.0.0.1', resolve));
  let stopped = false;
  const stop = () => {
    if (stopped) return;
    stopped = true;
    serving.closeAllConnections();
    serving.close();
  };
  cleanups.push(stop);
  return { origin: `http://127.0.0.1:${serving.address().port}`, stop };
}
const main = await server();
export const origin = main.origin;

// The page's icons, as the web build makes them.
export const icons = ['icon-48.png', 'icon-128.png', 'icon-192.png', 'icon-512.png'];

// The page's own files, as the web build makes them.
export const pageFiles = ['index.html', 'ostrel.js', 'ostrel.wasm', 'manifest.webmanifest', 'service-worker.js', ...icons];

// A folder of the site holding the page and, unless told otherwise, the frame fixtures; returns
// its URL (at the server's origin given, or the tests' own). missing: files not there (404),
// images or the page's own; wrongType: images the loader refuses; held: the images' answers (or
// those of the files named) wait until release(name); cached: the server lets the browser keep
// its answers; dropped, cut: files whose answers break off (see behaviours).
export function site(name, { missing = [], wrongType = [], held = false, cached = false, dropped = [], cut = [],
                             at = origin } = {}) {
  const folder = path.join(scratch, 'site', name);
  fs.mkdirSync(folder, { recursive: true });
  for (const file of pageFiles) {
    fs.copyFileSync(path.join(settings.page, file), path.join(folder, file));
  }
  const fixtures = tool('fixtures', folder);
  if (fixtures.status !== 0) throw new Error(`scene_tool fixtures: ${fixtures.output}`);
  for (const file of missing) fs.rmSync(path.join(folder, file));
  for (const image of wrongType) {
    const written = tool('wrong-type', path.join(folder, image));
    if (written.status !== 0) throw new Error(`scene_tool wrong-type: ${written.output}`);
  }
  behaviours.set(name, { held: held ? [] : null, heldFiles: Array.isArray(held) ? held : ['vurn.tga', 'rockchecker.tga'],
                         cached, dropped, cut });
  return `${at}/${encodeURIComponent(name)}/index.html`;
}

// Lets the held answers of a site go, and those asked from now on.
export function release(name) {
  const behaviour = behaviours.get(name);
  const held = behaviour.held;
  behaviour.held = null;
  for (const answer of held) answer();
}

// The end of the test program: its browser closed, its server and X server stopped.
export async function shutdown(browser) {
  try {
    await browser?.close();
  } finally {
    for (const cleanup of cleanups.splice(0).reverse()) cleanup();
  }
}

// The browser of this test program; noWebGL: started without WebGL.
export async function launch({ noWebGL = false } = {}) {
  return launchBrowser(puppeteer, settings.browser, scratch, cleanups, { noWebGL });
}

// The page's viewport, in CSS pixels at that device scale, with touch, in this program's browser.
export async function setViewport(page, width, height, scale = 1) {
  await setBrowserViewport(page, settings.browser, width, height, scale);
}

// A page of its own for a case, at that viewport, its console noted. gated: frames held. Each
// page has a browser context of its own, and so its own origin's locks, unless it is given the
// context to share with another page (a second start).
// before: a function run in the page before any of its own scripts, as the frame gate is.
export async function open(browser, url, { width = 240, height = 320, scale = 1, gated = true, context = null, before = null } = {}) {
  const page = await (context || await browser.createBrowserContext()).newPage();
  page.messages = [];
  page.errors = [];
  page.on('console', (message) => page.messages.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (failure) => page.errors.push(String(failure.message || failure)));
  await setViewport(page, width, height, scale);
  if (gated) await page.evaluateOnNewDocument(frameGate);
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(url);
  return page;
}

// Waits for a condition in the page (a deadline, not a measurement); says what it waited for.
export async function until(page, what, condition, ...args) {
  try {
    await page.waitForFunction(condition, { timeout: 30000, polling: 50 }, ...args);
  } catch (failure) {
    throw new Error(`waited in vain for ${what}\nconsole:\n  ${page.messages.join('\n  ')}\nerrors: ${page.errors.join('; ')}`);
  }
}

// The loop is running and waiting at the gate.
export async function loopWaiting(page) {
  await until(page, 'the loop to wait for a frame', () => window.frameGate.waiting > 0);
}

// Lets count passes of the loop run, and waits until they have.
export async function passes(page, count) {
  const before = await page.evaluate(() => window.frameGate.passes);
  await page.evaluate((n) => window.frameGate.step(n), count);
  await until(page, `${count} more passes of the loop`, (n) => window.frameGate.passes >= n && window.frameGate.waiting > 0, before + count);
}

// What a person sees: the page's pixels, RGBA top row first.
export async function screenshot(page) {
  const png = PNG.sync.read(Buffer.from(await page.screenshot({ type: 'png' })));
  return png;
}

// Compares what the page shows with the reference after step scroll steps; '' when it matches.
export async function frameMismatch(page, step) {
  const shot = await screenshot(page);
  const file = path.join(scratch, `shot-${Date.now()}-${Math.random().toString(36).slice(2)}.rgba`);
  fs.writeFileSync(file, shot.data);
  const compared = tool('compare', file, String(shot.width), String(shot.height), String(step));
  fs.rmSync(file);
  if (compared.status === 0) return '';
  return compared.output || `scene_tool ended with ${compared.status}`;
}

// The exit code the page says the program ended with, once it has; null while it runs.
export async function exitCode(page) {
  return page.evaluate(() => (document.documentElement.dataset.exitCode === undefined
    ? null : Number(document.documentElement.dataset.exitCode)));
}

export async function ended(page, what) {
  await until(page, `the program to end (${what})`, () => document.documentElement.dataset.exitCode !== undefined);
  const said = await page.evaluate(() => document.getElementById('status').textContent);
  return { code: await exitCode(page), said };
}

// The message box on top, as a person sees it: its title and text, and whether it is the
// topmost thing at its button.
export async function box(page) {
  return page.evaluate(() => {
    const open = document.querySelector('dialog.box[open]');
    if (!open) return null;
    const button = open.querySelector('button');
    const where = button.getBoundingClientRect();
    const top = document.elementFromPoint(where.left + where.width / 2, where.top + where.height / 2);
    return { caption: open.querySelector('h2').textContent, text: open.querySelector('p').textContent,
             onTop: top === button, focused: document.activeElement === button };
  });
}

// Closes the page with its browser context, unless the context is shared.
export async function close(page, { shared = false } = {}) {
  if (shared) await page.close();
  else await page.browserContext().close();
}
