// The README's web run command without a display, around a page built beside this tree: it
// records a still and the animation of the program's own frames and reports the exit code; a
// start that fails has its boxes reported and ends with 1; usage errors exit with 2 and say why.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, test } from 'node:test';

import { xServer } from '../../support/web/browsers.mjs';
import { PNG, scratch, settings, shutdown, site, tool } from '../../support/web/harness.mjs';

after(async () => { await shutdown(null); });

const script = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'scripts', 'web.sh');

function webSh(...args) {
  const run = spawnSync('/bin/bash', [script, ...args], { encoding: 'utf8', env: { ...process.env, DISPLAY: '' } });
  if (run.error) throw run.error;
  return { status: run.status, output: run.stdout + run.stderr };
}

// The command started on the display, as that user (null: the test's own), with a HOME and a
// temporary folder of that user's; the result once it has ended.
function webShOn(display, user, home, ...args) {
  const env = { ...process.env, DISPLAY: display, HOME: home, TMPDIR: home };
  const command = user === null ? ['/bin/bash', script, ...args]
    : ['setpriv', `--reuid=${user}`, `--regid=${user === 'nobody' ? 'nogroup' : user}`, '--clear-groups',
       '/bin/bash', readable.script, ...args];
  const child = spawn(command[0], command.slice(1), { env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (data) => { output += data; });
  child.stderr.on('data', (data) => { output += data; });
  const ended = new Promise((resolve) => child.on('exit', (status) => resolve({ status, output })));
  return { child, ended, output: () => output };
}

// Runs an X client on the display; its standard output, or null when it failed.
function xClient(display, program, ...args) {
  const run = spawnSync(program, args, { encoding: 'utf8', env: { ...process.env, DISPLAY: display } });
  return run.status === 0 ? run.stdout : null;
}

// Presses the key as a user would, with the pointer over the window titled Ostrel (the page's),
// every half second until the command has ended; what it said then.
async function pressUntilEnded(run, display, key) {
  const until = Date.now() + 120000;
  for (;;) {
    const done = await Promise.race([run.ended, new Promise((resolve) => setTimeout(() => resolve(null), 500))]);
    if (done) return done;
    if (Date.now() > until) {
      process.kill(-run.child.pid, 'SIGTERM');
      return { status: null, output: `${run.output()}\n(still running after 120 s; stopped)` };
    }
    const window = (xClient(display, 'xdotool', 'search', '--onlyvisible', '--name', '^Ostrel$') || '').split('\n')[0];
    if (!window) continue;
    const place = xClient(display, 'xdotool', 'getwindowgeometry', '--shell', window) || '';
    const at = Object.fromEntries(place.trim().split('\n').map((line) => line.split('=')));
    if (!at.WIDTH) continue;
    xClient(display, 'xdotool', 'mousemove', String(Number(at.X) + Number(at.WIDTH) / 2),
            String(Number(at.Y) + Number(at.HEIGHT) / 2), 'key', key);
  }
}

// What another user runs: the command and the driver copied where every user may read them (the
// checkout may be in root's home, as on a fresh machine).
const readable = {
  get script() {
    const root = path.join(scratch, 'checkout');
    if (!fs.existsSync(root)) {
      const checkout = path.join(path.dirname(script), '..');
      for (const part of ['scripts', 'tests/support/web']) {
        fs.cpSync(path.join(checkout, part), path.join(root, part), { recursive: true });
      }
    }
    return path.join(root, 'scripts', 'web.sh');
  },
  get driver() {
    const copy = path.join(scratch, 'driver');
    if (!fs.existsSync(copy)) fs.cpSync(settings.driver, copy, { recursive: true });
    return copy;
  },
};

// A folder every user may read, and in it a HOME of that user's own.
function homeOf(user, name) {
  fs.chmodSync(scratch, 0o755);
  const home = path.join(scratch, name);
  fs.mkdirSync(home, { recursive: true });
  if (user !== null) {
    const ids = spawnSync('id', ['-u', user], { encoding: 'utf8' });
    const groups = spawnSync('id', ['-g', user], { encoding: 'utf8' });
    fs.chownSync(home, Number(ids.stdout), Number(groups.stdout));
  }
  return home;
}

// On a display: the page in a Chromium of its own, beside the user's own Chromium already
// running, drawn on a display whose GL Chromium blocklists (an Xvfb); the Up key ends the program
// and the command with 0; as root (Chromium's sandbox refuses root) and as a user.
const asRoot = process.getuid() === 0;
for (const [who, user] of [[asRoot ? 'as root' : 'as the user', null], ['as another user', asRoot ? 'nobody' : undefined]]) {
  test(`on a display ${who}, beside a running Chromium, the program's own exit code`, { skip: user === undefined && 'another user needs root to start as' }, async () => {
    const cleanups = [];
    try {
      const display = await xServer(cleanups, '800x600');
      const home = homeOf(user, `home-${user ?? 'own'}`);
      const page = folder(`display-${user ?? 'own'}`);
      fs.chmodSync(path.join(scratch, 'site'), 0o755);
      // The user's own browser, in the profile of that HOME.
      const own = spawn(user === null ? '/usr/bin/chromium' : 'setpriv',
                        [...(user === null ? [] : [`--reuid=${user}`, '--regid=nogroup', '--clear-groups', '/usr/bin/chromium']),
                         ...(asRoot && user === null ? ['--no-sandbox'] : []), '--no-first-run', 'about:blank'],
                        { env: { ...process.env, DISPLAY: display, HOME: home, TMPDIR: home }, detached: true, stdio: 'ignore' });
      cleanups.push(() => { try { process.kill(-own.pid, 'SIGKILL'); } catch { /* gone */ } });
      const until = Date.now() + 60000;
      while (!xClient(display, 'xdotool', 'search', '--onlyvisible', '--class', 'chromium') && Date.now() < until) {
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
      const run = webShOn(display, user, home, 'run', '--page', page, '--driver', user === null ? settings.driver : readable.driver);
      const result = await pressUntilEnded(run, display, 'Up');
      assert.equal(result.status, 0, result.output);
      assert.match(result.output, /page: Ostrel has ended\.\n/);
      assert.match(result.output, /== the program exited with 0/);
      assert.doesNotMatch(result.output, /Opening in existing browser session/);
    } finally {
      for (const cleanup of cleanups.reverse()) cleanup();
    }
  });
}

test('on a display, a failing start ends the command with the program\'s exit code', async () => {
  const cleanups = [];
  try {
    const display = await xServer(cleanups, '800x600');
    const home = homeOf(null, 'home-failing');
    const page = folder('display-missing', { missing: ['rockchecker.tga'] });
    // Each box is answered with Return, as a user would.
    const result = await pressUntilEnded(webShOn(display, null, home, 'run', '--page', page, '--driver', settings.driver),
                                         display, 'Return');
    assert.equal(result.status, 1, result.output);
    assert.match(result.output, /page: Ostrel has stopped after the error it showed\./);
    assert.match(result.output, /The program failed with exit code 1\./);
  } finally {
    for (const cleanup of cleanups.reverse()) cleanup();
  }
});

test('a display that cannot be reached is said so and the page recorded headless instead', () => {
  const out = path.join(scratch, 'unreachable');
  const run = spawnSync('/bin/bash', [script, 'run', '--page', folder('unreachable'), '--out', out, '--driver', settings.driver],
                        { encoding: 'utf8', env: { ...process.env, DISPLAY: ':65530' } });
  const output = run.stdout + run.stderr;
  assert.equal(run.status, 0, output);
  assert.match(output, /Cannot reach the display :65530; recording in headless Chromium instead\./);
  assert.ok(fs.statSync(path.join(out, 'ostrel.webp')).size > 0, 'the animation is there');
});

test('interrupted while it records, it stops its browser and server and leaves no file behind', async () => {
  const temporary = path.join(scratch, 'interrupted-tmp');
  fs.mkdirSync(temporary);
  const child = spawn('/bin/bash', [script, 'run', '--headless', '--page', folder('interrupted'), '--out',
                                    path.join(scratch, 'interrupted-out'), '--driver', settings.driver],
                      { env: { ...process.env, DISPLAY: '', TMPDIR: temporary }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (data) => { output += data; });
  child.stderr.on('data', (data) => { output += data; });
  const ended = new Promise((resolve) => child.on('exit', (status, signal) => resolve(status ?? signal)));
  const until = Date.now() + 60000;
  while (!output.includes('== recording') && Date.now() < until) await new Promise((resolve) => setTimeout(resolve, 100));
  assert.match(output, /== recording/);
  child.kill('SIGTERM');
  assert.equal(await ended, 143, output);
  const left = fs.readdirSync(temporary, { recursive: true });
  assert.deepEqual(left, [], `left in ${temporary}: ${left.join(', ')}\n${output}`);
});

test('a busy port is said in a line, without a traceback, with what to do about it', async () => {
  const busy = net.createServer();
  await new Promise((resolve) => busy.listen(0, '127.0.0.1', resolve));
  try {
    const port = String(busy.address().port);
    const run = webSh('run', '--headless', '--page', folder('busy'), '--port', port, '--out', path.join(scratch, 'busy-out'),
                      '--driver', settings.driver);
    assert.equal(run.status, 1, run.output);
    assert.ok(run.output.includes(`The web server did not start on 127.0.0.1, port ${port}: [Errno 98] Address already in use.`), run.output);
    // And what to do about it, for a port the user chose.
    assert.ok(run.output.includes('Choose another --port, or leave it out for a free one.'), run.output);
    assert.doesNotMatch(run.output, /Traceback|line \d/);
  } finally {
    busy.close();
  }
});

// Once it has built the page, the command lets the build folder go: another command building
// there does not wait while this one serves. In a copy of the checkout's sources of its own, whose
// build folder the test then locks as a second command would.
test('serving, it lets the build folder go for the next command', { timeout: 480000 }, async () => {
  const checkout = path.join(path.dirname(script), '..');
  const copy = path.join(scratch, 'serve-checkout');
  fs.cpSync(checkout, copy, {
    recursive: true,
    filter: (from) => {
      const top = path.relative(checkout, from).split(path.sep)[0];
      return !top.startsWith('build') && top !== '.git';
    },
  });
  const child = spawn('/bin/bash', [path.join(copy, 'scripts', 'web.sh'), 'serve'],
                      { env: { ...process.env, DISPLAY: '' }, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (data) => { output += data; });
  child.stderr.on('data', (data) => { output += data; });
  const ended = new Promise((resolve) => child.on('exit', (status, signal) => resolve({ status, signal })));
  try {
    const serving = await Promise.race([
      ended.then(() => false),
      new Promise((resolve) => {
        const look = () => (output.includes('Ctrl+C stops the server') ? resolve(true) : setTimeout(look, 100));
        look();
      }),
    ]);
    assert.ok(serving, `the command ended before it served:\n${output}`);
    const second = spawnSync('flock', ['-n', path.join(copy, 'build-web'), 'true'], { encoding: 'utf8' });
    assert.equal(second.status, 0, `the build folder is still held while the page is served:\n${output}`);
  } finally {
    process.kill(-child.pid, 'SIGINT');
    const end = await ended;
    assert.equal(end.status, 130, `${JSON.stringify(end)}\n${output}`);
    fs.rmSync(copy, { recursive: true, force: true });
  }
});

// The folder a site() case lives in, for the command to serve.
function folder(name, faults) {
  site(name, faults);
  return path.join(scratch, 'site', name);
}

test('records the program\'s frames and reports exit code 0', () => {
  const out = path.join(scratch, 'pictures');
  const run = webSh('run', '--headless', '--page', folder('run'), '--out', out, '--driver', settings.driver);
  assert.equal(run.status, 0, run.output);
  assert.match(run.output, /== the program exited with 0/);
  assert.match(run.output, new RegExp(`still: +${out}/ostrel.png`));
  assert.ok(fs.statSync(path.join(out, 'ostrel.webp')).size > 0, 'the animation is there');
  // The still is the last of twenty passes: nineteen steps on.
  const still = PNG.sync.read(fs.readFileSync(path.join(out, 'ostrel.png')));
  const raw = path.join(scratch, 'still.rgba');
  fs.writeFileSync(raw, still.data);
  const compared = tool('compare', raw, String(still.width), String(still.height), '19');
  assert.equal(compared.status, 0, compared.output);
});

test('a failing start has its boxes reported and ends with 1', () => {
  const run = webSh('run', '--headless', '--page', folder('run-missing', { missing: ['rockchecker.tga'] }),
                    '--out', path.join(scratch, 'none'), '--driver', settings.driver);
  assert.equal(run.status, 1, run.output);
  assert.match(run.output, /box: Error: Can't Find TGA\nbox: Error: Error loading textures\n/);
  assert.match(run.output, /The program failed with exit code 1\./);
});

// Pages that stop without an end of the program's: the command says what the page says and
// ends with 1 rather than wait for good.
const brokenPages = {
  'a page whose program the browser cannot run': {
    file: 'ostrel.wasm', broken: 'not WebAssembly',
    said: /page: Ostrel cannot start: this browser cannot run its program, ostrel\.wasm \(CompileError: /,
  },
  'a page whose script fails before the program runs': {
    file: 'ostrel.js', broken: 'throw new Error("a broken build");\n',
    said: /page: .*a broken build[^]*the page stopped on an error; it says: Loading Ostrel…/,
  },
};

for (const [what, { file, broken, said }] of Object.entries(brokenPages)) {
  test(`${what}: the command says so and ends with 1`, () => {
    const name = `broken-${what.split(' ').pop()}`;
    const page = folder(name);
    fs.writeFileSync(path.join(page, file), broken);
    const run = webSh('run', '--headless', '--page', page, '--out', path.join(scratch, `${name}-out`), '--driver', settings.driver);
    assert.equal(run.status, 1, run.output);
    assert.match(run.output, said);
    assert.match(run.output, /The program failed with exit code 1\./);
  });
}

// Arguments and what the command says.
const refusals = [
  [['bogus'], 'unknown command: bogus'],
  [['build', '--size', '1x1'], 'build takes no options'],
  [['run', '--size', '0x1'], '--size must be WIDTHxHEIGHT'],
  [['run', '--size', '8193x10'], '--size must be WIDTHxHEIGHT in pixels, each from 1 to 8192'],
  // Checked before anything is built: no --page here.
  [['run', '--out', '/dev/null/pictures'], '--out: cannot write pictures into /dev/null/pictures'],
  [['run', '--port', '70000'], '--port must be a port number'],
  [['run', '--page', '/nonexistent'], '--page: no built page'],
  [['run', '--size'], '--size needs a value'],
  [['run', '--frobnicate'], 'unknown option of run: --frobnicate'],
];

for (const [args, said] of refusals) {
  test(`refuses ${args.join(' ')} with exit 2`, () => {
    const run = webSh(...args);
    assert.equal(run.status, 2, run.output);
    assert.ok(run.output.includes(said), run.output);
    assert.doesNotMatch(run.output, /== building/);
  });
}

test('says its usage on --help', () => {
  const run = webSh('--help');
  assert.equal(run.status, 0);
  assert.match(run.output, /^Usage: scripts\/web.sh build/);
});
