// Debian's browsers under puppeteer-core, for the browser tests, the web run command's recording
// and the benchmarks: Chromium headless on SwiftShader, Firefox ESR on an Xvfb of its own (headless
// Firefox offers no WebGL). Every process started here is this process's child, checked when it
// starts and stopped when the caller's cleanup runs.
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

// The frame gate's source (frame_gate.js), to put in front of a page's scripts.
export const frameGate = fs.readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), 'frame_gate.js'), 'utf8');

// puppeteer-core and pngjs as npm installed them into driver (package.json beside this folder).
export async function drivers(driver) {
  const require = createRequire(path.join(path.resolve(driver), 'node_modules') + '/');
  const puppeteer = (await import(pathToFileURL(require.resolve('puppeteer-core')))).default;
  const { PNG } = await import(pathToFileURL(require.resolve('pngjs')));
  return { puppeteer, PNG };
}

// One try at a private X server on that display number: its number once it accepts connections,
// null when another server holds the number.
function xServerOn(number, size, cleanups) {
  const x = spawn('Xvfb', [`:${number}`, '-displayfd', '1', '-screen', '0', `${size}x24`, '-nolisten', 'tcp'],
                  { stdio: ['ignore', 'pipe', 'pipe'] });
  let running = true;
  let said = '', complaint = '';
  const ended = new Promise((resolve) => x.on('exit', () => { running = false; resolve(); }));
  // Ended on SIGTERM, the server removes its lock and socket; it is waited for, so that they are
  // gone when the cleanups are done.
  cleanups.push(() => {
    if (!running) return;
    x.kill('SIGTERM');
    waitForExit(x.pid, 10);
  });
  x.stderr.on('data', (data) => { complaint += data; });
  return new Promise((resolve, reject) => {
    x.stdout.on('data', (data) => {
      said += data;
      if (said.includes('\n')) resolve(said.trim());
    });
    x.on('error', reject);
    ended.then(() => {
      if (/already active|already running|in use/i.test(complaint)) resolve(null);
      else reject(new Error(`Xvfb ended before it was ready: ${complaint.trim()}`));
    });
  });
}

// Waits, blocking, until the process is gone (a cleanup runs where nothing asynchronous can).
function waitForExit(pid, seconds) {
  const until = Date.now() + seconds * 1000;
  const nap = new Int32Array(new SharedArrayBuffer(4));
  for (;;) {
    try {
      process.kill(pid, 0);
    } catch {
      return;
    }
    if (Date.now() > until) {
      try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ }
      return;
    }
    Atomics.wait(nap, 0, 0, 20);
  }
}

// A private X server; its display name. The cleanups end it. Its number is one of the tests'
// own, above those desktops take (wlroots' Xwayland looks only at :0 to :32), from this process's
// id as the C++ tests' screens take theirs, in a range of its own beside theirs.
export async function xServer(cleanups, size = '1280x1024') {
  for (let attempt = 0; attempt < 8; ++attempt) {
    const number = 31000 + (process.pid * 8 + attempt) % 30000;
    const taken = await xServerOn(number, size, cleanups);
    if (taken !== null) return `:${taken}`;
  }
  throw new Error('no free display number for Xvfb');
}

// Chromium on the user's display showing the page, for a person to use: not headless, with the
// profile folder given (a browser of its own), drawing with the GPU where Chromium takes it and
// with SwiftShader where it blocklists the display's GL (an Xvfb, a virtual machine without a
// GPU). Its sandbox refuses to run as root, the one case it is left out in. The page opens as an
// application window (no address bar to take the keys), and none of the driver's own settings
// for automated tests apply.
export async function show(puppeteer, profile, url) {
  const args = [`--app=${url}`, '--enable-unsafe-swiftshader', '--no-first-run', '--no-default-browser-check',
                `--user-data-dir=${profile}`];
  if (process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: false, args, ignoreDefaultArgs: true,
                            defaultViewport: null, protocolTimeout: 60000 });
}

// kind: 'chromium' or 'firefox'; folder: where its profile and home go; noWebGL: started without;
// unlimited: Chromium drawing frames as fast as it can rather than at the display's rate.
export async function launch(puppeteer, kind, folder, cleanups, { noWebGL = false, unlimited = false } = {}) {
  if (kind === 'chromium') {
    const args = ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'];
    if (noWebGL) args.push('--disable-webgl', '--disable-3d-apis');
    if (unlimited) args.push('--disable-frame-rate-limit', '--disable-gpu-vsync');
    return puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
                              userDataDir: path.join(folder, 'profile'), protocolTimeout: 60000 });
  }
  const display = await xServer(cleanups);
  const home = path.join(folder, 'home');
  fs.mkdirSync(home, { recursive: true });
  const prefs = { 'webgl.force-enabled': !noWebGL, 'webgl.disabled': noWebGL, 'gfx.webrender.software': true };
  return puppeteer.launch({ browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: false,
                            extraPrefsFirefox: prefs, protocolTimeout: 60000,
                            env: { ...process.env, DISPLAY: display, HOME: home, MOZ_CRASHREPORTER_DISABLE: '1' } });
}

// The page's viewport, in CSS pixels at that device scale, with touch. puppeteer's setViewport
// also overrides the screen orientation over WebDriver BiDi, a command Firefox ESR 140 does not
// know ("unknown command"), so Firefox gets the viewport alone, as BiDi sets it; its touch input
// (puppeteer's touchscreen: BiDi input actions) needs no override.
export async function setViewport(page, kind, width, height, scale = 1) {
  if (kind !== 'firefox') {
    await page.setViewport({ width, height, deviceScaleFactor: scale, hasTouch: true });
    return;
  }
  // The frame's id is its BiDi browsing context (puppeteer-core as pinned in package-lock.json).
  await page.browser().connection.send('browsingContext.setViewport', {
    context: page.mainFrame()._id, viewport: { width, height }, devicePixelRatio: scale,
  });
}
