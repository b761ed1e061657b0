// The README's web run command without a display, around a page built beside this tree: it
// records a still and the animation of the program's own frames and reports the exit code; a
// start that fails has its boxes reported and ends with 1; usage errors exit with 2 and say why.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, test } from 'node:test';

import { PNG, scratch, settings, shutdown, site, tool } from '../../support/web/harness.mjs';

after(async () => { await shutdown(null); });

const script = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..', 'scripts', 'web.sh');

function webSh(...args) {
  const run = spawnSync('/bin/bash', [script, ...args], { encoding: 'utf8', env: { ...process.env, DISPLAY: '' } });
  if (run.error) throw run.error;
  return { status: run.status, output: run.stdout + run.stderr };
}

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

// Arguments and what the command says.
const refusals = [
  [['bogus'], 'unknown command: bogus'],
  [['build', '--size', '1x1'], 'build takes no options'],
  [['run', '--size', '0x1'], '--size must be WIDTHxHEIGHT'],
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
  });
}

test('says its usage on --help', () => {
  const run = webSh('--help');
  assert.equal(run.status, 0);
  assert.match(run.output, /^Usage: scripts\/web.sh build/);
});
