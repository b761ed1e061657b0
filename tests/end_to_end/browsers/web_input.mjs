// Input in a real browser: a tap or a click opens the menu at that point with "Quit" readable at
// once, moved in where it would reach past the viewport's edge; choosing it ends the program with
// 0 and stops its loop, a dismissed menu changes nothing; the keys that open a menu on the web
// open it too; the open menu has its keys wherever the focus went, and leaves the browser's
// shortcuts alone; the Up arrow ends with 0 and every other key changes nothing; after the end,
// "Start again" starts the program anew.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { close, ended, exitCode, frameMismatch, launch, loopWaiting, open, passes, screenshot, settings, shutdown, site } from '../../support/web/harness.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await shutdown(browser); });

// A running page after its first frame: one pass, so the scene shows step 0.
async function running(name) {
  const page = await open(browser, site(name));
  await loopWaiting(page);
  await passes(page, 1);
  return page;
}

async function press(page, how, x, y) {
  if (how === 'tap') await page.touchscreen.tap(x, y);
  else await page.mouse.click(x, y);
}

// The open menu as a person sees it: its entries' labels, whether the first entry is the topmost
// thing at its centre and has the focus, where it is, and the colour shown at its frame.
async function menu(page) {
  const seen = await page.evaluate(() => {
    const list = document.querySelector('[role=menu]');
    if (!list) return null;
    const items = [...list.querySelectorAll('[role=menuitem]')];
    const box = items[0].getBoundingClientRect(), frame = list.getBoundingClientRect();
    return {
      labels: items.map((item) => item.textContent),
      onTop: document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2) === items[0],
      focused: document.activeElement === items[0],
      left: frame.left, top: frame.top, right: frame.right, bottom: frame.bottom,
      width: frame.width, height: frame.height, centre: [box.left + box.width / 2, box.top + box.height / 2],
    };
  });
  if (seen) {
    const shot = await screenshot(page);
    const at = (Math.round(seen.top + 2) * shot.width + Math.round(seen.left + 2)) * 4;
    seen.frameColour = [...shot.data.subarray(at, at + 3)];
  }
  return seen;
}

// How the menu is opened and how "Quit" is chosen.
const choosing = [
  ['tap', 'tap'],
  ['click', 'click'],
  ['click', 'Enter'],
  ['tap', 'Enter'],
];

for (const [opening, choice] of choosing) {
  test(`a ${opening} opens the menu at that point; "Quit" by ${choice} ends with 0`, async () => {
    const page = await running(`quit-${opening}-${choice}`);
    await press(page, opening, 60, 90);
    const shown = await menu(page);
    assert.ok(shown, 'a menu is open');
    assert.deepEqual(shown.labels, ['Quit']);
    assert.ok(shown.onTop && shown.focused, `"Quit" is on top and focused: ${JSON.stringify(shown)}`);
    assert.deepEqual([shown.left, shown.top], [60, 90], 'the menu opens at the point');
    assert.deepEqual(shown.frameColour, [244, 244, 244], 'the menu is drawn where it is');
    if (choice === 'Enter') await page.keyboard.press('Enter');
    else await press(page, choice, ...shown.centre);
    assert.equal(await exitCode(page), null, 'the choice reaches the program in its next pass');
    await page.evaluate(() => window.frameGate.step(1));
    const end = await ended(page, 'Quit');
    assert.equal(end.code, 0);
    assert.equal(end.said, 'Ostrel has ended.');
    assert.equal(await page.evaluate(() => window.frameGate.waiting), 0, 'the loop has stopped');
    assert.deepEqual(page.errors, []);
    await close(page);
  });
}

// Where the tap is near an edge of the 240 x 320 viewport, and which edges the menu is moved in
// from: it ends at each such edge and keeps its other side at the tap.
const nearEdges = [
  [230, 90, ['right']],
  [60, 315, ['bottom']],
  [236, 318, ['right', 'bottom']],
];

for (const [x, y, edges] of nearEdges) {
  test(`a tap at (${x}, ${y}) opens the menu moved in from the ${edges.join(' and ')} edge`, async () => {
    const page = await running(`edge-${x}-${y}`);
    await press(page, 'tap', x, y);
    const shown = await menu(page);
    assert.ok(shown, 'a menu is open');
    const expected = [edges.includes('right') ? 240 - shown.width : x, edges.includes('bottom') ? 320 - shown.height : y];
    assert.deepEqual([shown.left, shown.top], expected, `the menu's corner: ${JSON.stringify(shown)}`);
    assert.ok(shown.right <= 240 && shown.bottom <= 320, `the whole menu is on screen: ${JSON.stringify(shown)}`);
    assert.ok(shown.onTop && shown.focused, `"Quit" is on top and focused: ${JSON.stringify(shown)}`);
    assert.deepEqual(shown.frameColour, [244, 244, 244], 'the menu is drawn where it is');
    await page.keyboard.press('Enter');
    await page.evaluate(() => window.frameGate.step(1));
    assert.equal((await ended(page, 'Quit')).code, 0);
    await close(page);
  });
}

// How the focus leaves the open menu, and what the keys then do: Escape closes it; Up comes
// back to "Quit" and Enter chooses it.
const focusLeaving = {
  'Tab': (page) => page.keyboard.press('Tab'),
  'Shift+Tab': async (page) => {
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
  },
  'the focus moved elsewhere': (page) => page.evaluate(() => document.activeElement.blur()),
};

for (const [leaving, leave] of Object.entries(focusLeaving)) {
  test(`after ${leaving} in the open menu, Escape closes it`, async () => {
    const page = await running(`leave-escape-${leaving.replace(/[^a-z]+/gi, '-')}`);
    await press(page, 'tap', 60, 90);
    assert.ok(await menu(page), 'a menu is open');
    await leave(page);
    await page.keyboard.press('Escape');
    assert.equal(await menu(page), null, 'the menu is gone');
    await passes(page, 2);
    assert.equal(await exitCode(page), null, 'still running');
    assert.equal(await frameMismatch(page, 2), '', 'the scene goes on');
    assert.deepEqual(page.errors, []);
    await close(page);
  });

  test(`after ${leaving} in the open menu, Up comes back to "Quit" and Enter chooses it`, async () => {
    const page = await running(`leave-enter-${leaving.replace(/[^a-z]+/gi, '-')}`);
    await press(page, 'tap', 60, 90);
    assert.ok(await menu(page), 'a menu is open');
    await leave(page);
    await page.keyboard.press('ArrowUp');
    const shown = await menu(page);
    assert.ok(shown && shown.focused, `"Quit" has the focus again: ${JSON.stringify(shown)}`);
    await page.keyboard.press('Enter');
    assert.equal(await menu(page), null, 'the menu is gone');
    await page.evaluate(() => window.frameGate.step(1));
    assert.equal((await ended(page, 'Quit')).code, 0);
    assert.deepEqual(page.errors, []);
    await close(page);
  });
}

// How an open menu is dismissed.
const dismissals = ['Escape', 'click elsewhere', 'tap elsewhere'];

for (const dismissal of dismissals) {
  test(`a menu dismissed by ${dismissal} changes nothing`, async () => {
    const page = await running(`dismiss-${dismissal.replace(/ /g, '-')}`);
    await press(page, 'click', 30, 40);
    assert.ok(await menu(page), 'a menu is open');
    if (dismissal === 'Escape') await page.keyboard.press('Escape');
    else await press(page, dismissal.split(' ')[0], 200, 300);
    assert.equal(await menu(page), null, 'the menu is gone and no other opened');
    await passes(page, 2);
    assert.equal(await exitCode(page), null, 'still running');
    assert.equal(await frameMismatch(page, 2), '', 'the scene goes on');
    assert.deepEqual(page.errors, []);
    await close(page);
  });
}

test('the Up arrow ends with 0 and stops the loop', async () => {
  const page = await running('up');
  await page.keyboard.press('ArrowUp');
  await page.evaluate(() => window.frameGate.step(1));
  const end = await ended(page, 'Up');
  assert.equal(end.code, 0);
  assert.equal(await page.evaluate(() => window.frameGate.waiting), 0, 'the loop has stopped');
  assert.deepEqual(page.errors, []);
  await close(page);
});

// The keys that open the menu from the keyboard: at the pointer's last place, or in the middle
// of the screen when the pointer has not been seen.
async function pressKeys(page, keys) {
  for (const key of keys.slice(0, -1)) await page.keyboard.down(key);
  await page.keyboard.press(keys[keys.length - 1]);
  for (const key of keys.slice(0, -1).reverse()) await page.keyboard.up(key);
}

const openingKeys = [
  [['Enter'], null],
  [[' '], null],
  [['ContextMenu'], null],
  [['Shift', 'F10'], null],
  [['Enter'], [50, 70]],
];

for (const [keys, pointer] of openingKeys) {
  const name = keys.map((key) => (key === ' ' ? 'Space' : key)).join('+');
  // WebDriver's keys, which Firefox is driven by, have no context-menu key.
  const skip = name === 'ContextMenu' && settings.browser === 'firefox' && 'WebDriver BiDi has no context-menu key';
  test(`${name} opens the menu ${pointer ? 'at the pointer' : 'in the middle of the screen'}; Enter then chooses "Quit"`, { skip }, async () => {
    const page = await running(`key-menu-${name}-${pointer ? 'pointer' : 'middle'}`);
    if (pointer) await page.mouse.move(...pointer);
    await pressKeys(page, keys);
    const shown = await menu(page);
    assert.ok(shown, `a menu is open after ${name}`);
    assert.deepEqual(shown.labels, ['Quit']);
    assert.ok(shown.onTop && shown.focused, `"Quit" is on top and focused: ${JSON.stringify(shown)}`);
    // (Moved in from the right edge where it would reach past it, as at a tap.)
    const [x, y] = pointer || [120, 160];
    assert.deepEqual([shown.left, shown.top], [Math.min(x, 240 - shown.width), y], 'where the menu opens');
    // The key that opened it chose nothing, also when it is let go over "Quit".
    await passes(page, 1);
    assert.equal(await exitCode(page), null, 'still running with the menu open');
    assert.ok(await menu(page), 'the menu stays open');
    await page.keyboard.press('Enter');
    await page.evaluate(() => window.frameGate.step(1));
    assert.equal((await ended(page, 'Quit')).code, 0);
    assert.deepEqual(page.errors, []);
    await close(page);
  });
}

// The browser's shortcuts while the menu is open: each key goes on past the page's own handlers
// with its default action not taken away, and the menu stays open.
const shortcuts = [['F5'], ['Alt', 'ArrowLeft'], ['Control', 'l'], ['a']];

test(`with the menu open, the browser's shortcuts are left to it: ${shortcuts.map((keys) => keys.join('+')).join(', ')}`, async () => {
  const page = await open(browser, site('menu-shortcuts'), {
    // Last of all the page's handlers, at the window as the key bubbles up: what reaches the
    // browser, and whether its default action was taken away. The test then takes it away
    // itself, so that the browser does not act on it and leave the page.
    before: () => {
      window.keysPassed = [];
      window.addEventListener('keydown', (event) => {
        window.keysPassed.push({ key: event.key, prevented: event.defaultPrevented });
        event.preventDefault();
      });
    },
  });
  await loopWaiting(page);
  await passes(page, 1);
  await press(page, 'tap', 60, 90);
  assert.ok(await menu(page), 'a menu is open');
  for (const keys of shortcuts) {
    await page.evaluate(() => { window.keysPassed.length = 0; });
    await pressKeys(page, keys);
    const passed = await page.evaluate(() => window.keysPassed);
    assert.deepEqual(passed.filter((key) => key.key === keys[keys.length - 1]),
                     [{ key: keys[keys.length - 1], prevented: false }], `${keys.join('+')} goes on to the browser`);
    assert.ok(await menu(page), `the menu is still open after ${keys.join('+')}`);
  }
  // The menu's own keys stay the menu's.
  await page.evaluate(() => { window.keysPassed.length = 0; });
  await page.keyboard.press('ArrowDown');
  assert.deepEqual(await page.evaluate(() => window.keysPassed), [], 'ArrowDown is the menu\'s');
  assert.deepEqual(page.errors, []);
  await close(page);
});

test('every other key changes nothing', async () => {
  const page = await running('other-keys');
  const keys = ['ArrowDown', 'ArrowLeft', 'ArrowRight', 'F1', 'F2', 'F3', 'F4', 'Escape', 'a', 'Tab'];
  let step = 0;
  for (const key of keys) {
    await page.keyboard.press(key);
    await passes(page, 1);
    step += 1;
    assert.equal(await exitCode(page), null, `still running after ${key}`);
  }
  assert.equal(await frameMismatch(page, step), '', 'the scene goes on');
  assert.deepEqual(page.errors, []);
  await close(page);
});
