// The frame in a real browser against the shared reference: at a portrait and a landscape
// viewport, consecutive frames one scroll step apart, from a folder whose name is not ASCII, and
// a viewport that changes size reshaping the next frame; and the page's manifest.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { close, frameMismatch, launch, loopWaiting, open, passes, settings, setViewport, shutdown, site } from '../../support/web/harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await shutdown(browser); });

// Viewport width and height in CSS pixels, and device pixels per CSS pixel.
const viewports = [
  [240, 320, 1],
  [320, 240, 1],
  [240, 320, 2],
];

for (const [width, height, scale] of viewports) {
  test(`${width} x ${height} at ${scale}x: the first frame is aligned, and each next one a step on`, async () => {
    const page = await open(browser, site(`scene-${width}x${height}x${scale}`), { width, height, scale });
    await loopWaiting(page);
    // The first pass draws before its idle step; each later one shows one more step.
    for (let step = 0; step < 3; ++step) {
      await passes(page, 1);
      assert.equal(await frameMismatch(page, step), '', `frame ${step + 1}`);
    }
    assert.deepEqual(page.errors, []);
    await close(page);
  });
}

test('from a folder named in any script, with a query string, the page reads its images and draws', async () => {
  const url = site('Zürich €uro Москва');
  const page = await open(browser, `${url}?--help&x=1`);
  await loopWaiting(page);
  await passes(page, 1);
  assert.equal(await frameMismatch(page, 0), '');
  assert.deepEqual(page.errors, []);
  await close(page);
});

test('the page is installable: Chromium finds nothing against it, and its manifest asks for the whole screen, upright', { skip: settings.browser !== 'chromium' && 'only Chromium says how it reads a manifest' }, async () => {
  // In the browser's own profile: Chromium installs nothing from a private (incognito) context.
  const page = await open(browser, site('manifest'), { gated: false, context: browser.defaultBrowserContext() });
  const session = await page.createCDPSession();
  // What Chromium itself says stands in the way of installing the page: nothing.
  const installability = await session.send('Page.getInstallabilityErrors');
  assert.deepEqual(installability.installabilityErrors, []);
  const read = await session.send('Page.getAppManifest');
  assert.deepEqual(read.errors, []);
  const manifest = JSON.parse(read.data);
  assert.equal(manifest.display, 'fullscreen');
  assert.equal(manifest.orientation, 'portrait');
  assert.deepEqual(manifest.icons.map((icon) => `${icon.sizes} ${icon.purpose || 'any'}`),
                   ['48x48 any', '128x128 any', '192x192 any', '512x512 any', '512x512 maskable']);
  // Each icon is a picture of its side, beside the page, and compressed: its file takes less than
  // half the bytes of its pixels (stored uncompressed it would take more than all of them).
  for (const icon of manifest.icons) {
    const { side, bytes } = await page.evaluate(async (source) => {
      const picture = new Image();
      picture.src = source;
      await picture.decode();
      const file = await (await fetch(source)).arrayBuffer();
      return { side: `${picture.naturalWidth}x${picture.naturalHeight}`, bytes: file.byteLength };
    }, icon.src);
    assert.equal(side, icon.sizes);
    const pixels = Number(icon.sizes.split('x')[0]) ** 2 * 3;
    assert.ok(bytes < pixels / 2, `${icon.src}: ${bytes} bytes for ${pixels} bytes of pixels`);
  }
  await close(page, { shared: true });
});

test('a viewport that changes size reshapes the next frame', async () => {
  const page = await open(browser, site('resize'), { width: 240, height: 320 });
  await loopWaiting(page);
  await passes(page, 2);
  assert.equal(await frameMismatch(page, 1), '', 'before the resize');
  await setViewport(page, 400, 300);
  await passes(page, 1);
  assert.equal(await frameMismatch(page, 2), '', 'after the resize to 400 x 300');
  assert.deepEqual(page.errors, []);
  await close(page);
});
