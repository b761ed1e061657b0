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

// A private X server; its display name. stop() in cleanups ends it.
async function xServer(cleanups) {
  const x = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                  { stdio: ['ignore', 'pipe', 'pipe'] });
  let running = true;
  x.on('exit', () => { running = false; });
  cleanups.push(() => { if (running) x.kill('SIGTERM'); });
  const number = await new Promise((resolve, reject) => {
    let said = '';
    x.stdout.on('data', (data) => {
      said += data;
      if (said.includes('\n')) resolve(said.trim());
    });
    x.on('exit', (code, signal) => reject(new Error(`Xvfb ended (${code ?? signal}) before it was ready`)));
    x.on('error', reject);
  });
  return `:${number}`;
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
