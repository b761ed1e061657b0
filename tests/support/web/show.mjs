// The web run command on a display: the page in a Chromium of its own, with a profile of its own
// (a Chromium the user already has open would otherwise take the page over and return at once),
// until the program ends or the browser is closed. The program's boxes and input are the user's.
//   node show.mjs --driver DIR --url URL
// Exits with the program's exit code once the page says it has ended (the browser is then
// closed), with 0 when the browser is closed while the program runs, as closing its window quits
// it, and with 1 when the browser could not be started or driven; 2 on bad usage.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { drivers, show } from './browsers.mjs';

const wanted = { driver: null, url: null };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const name = argv[i].replace(/^--/, '');
  if (!(name in wanted) || argv[i + 1] === undefined) {
    console.error(`show.mjs: bad argument ${argv[i]}\nusage: node show.mjs --driver DIR --url URL`);
    process.exit(2);
  }
  wanted[name] = argv[i + 1];
}
if (!wanted.driver || !wanted.url) {
  console.error('usage: node show.mjs --driver DIR --url URL');
  process.exit(2);
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ostrel-show-'));
const removeProfile = () => fs.rmSync(profile, { recursive: true, force: true });
// Interrupted, it closes its browser and removes the profile as on any other end.
let browser = null;
const stop = async (code) => {
  try {
    await browser?.close();
  } catch {
    // Gone already.
  }
  removeProfile();
  process.exit(code);
};
process.on('SIGINT', () => stop(130));
process.on('SIGTERM', () => stop(143));

let code = 1;
try {
  const { puppeteer } = await drivers(wanted.driver);
  browser = await show(puppeteer, profile, wanted.url);
  const closed = new Promise((resolve) => browser.once('disconnected', () => resolve(null)));
  const page = await (await browser.waitForTarget((target) => target.type() === 'page')).page();
  // A script error of the page ends it as the program's failure would: the program cannot go on.
  let broken = null;
  page.on('pageerror', (failure) => { broken = broken || failure; });
  // The page's own word, once it has one; null while the program runs or when the browser goes.
  const ended = (async () => {
    for (;;) {
      const said = await page.evaluate(() => (document.documentElement.dataset.exitCode === undefined ? null
        : { code: Number(document.documentElement.dataset.exitCode),
            text: document.getElementById('status')?.textContent || '' })).catch(() => null);
      if (said) return said;
      if (broken) return { code: 1, text: `a script error stopped it: ${broken.message || broken}` };
      if (!browser.connected) return null;
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
  })();
  const result = await Promise.race([ended, closed]);
  if (result) {
    console.log(`page: ${result.text}`);
    code = result.code;
  } else {
    console.log('the browser was closed while the program ran');
    code = 0;
  }
} catch (failure) {
  console.error(`show.mjs: ${failure.message || failure}`);
  code = 1;
}
await stop(code);
