// What each engine plays: the sound server's output recorded while a round
// is played, and every cue the page rendered found in it, at its pitch, its
// length and its time, though the page's sound stops between cues and
// while the page is hidden.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import * as h from './harness.mjs';

const { test } = h;
const web = h.usePage();
const kRate = 48000;

// The tones in `samples` (-1..1 at `rate` a second): where the wave swings
// beyond a floor for a while, with its pitch by its zero crossings.
export function tonesIn(samples, rate) {
  const frame = Math.round(rate / 1000);
  const loud = [];
  for (let at = 0; at + frame <= samples.length; at += frame) {
    let peak = 0;
    for (let i = at; i < at + frame; ++i) peak = Math.max(peak, Math.abs(samples[i]));
    loud.push(peak > 0.02);
  }
  const tones = [];
  for (let f = 0; f < loud.length;) {
    if (!loud[f]) {
      ++f;
      continue;
    }
    const start = f;
    // A tone ends at 3 ms without sound; a new one may follow at once.
    let end = f;
    while (f < loud.length && (loud[f] || f - end < 3)) {
      if (loud[f]) end = f;
      ++f;
    }
    // Its half periods: from beyond half its swing one way to beyond half
    // of it the other, so the edges' ripple counts for nothing.
    const from = start * frame, to = (end + 1) * frame;
    let peak = 0;
    for (let i = from; i < to; ++i) peak = Math.max(peak, Math.abs(samples[i]));
    let side = 0, halves = 0;
    for (let i = from; i < to; ++i) {
      const now = samples[i] > peak / 2 ? 1 : samples[i] < -peak / 2 ? -1 : side;
      if (side && now !== side) ++halves;
      side = now;
    }
    const ms = end + 1 - start;
    tones.push({ at: start, ms, hz: Math.round((halves / 2) * (1000 / ms)) });
  }
  return tones;
}

// Records what the sound server plays until `stop()`: its samples.
function record() {
  const dir = mkdtempSync(join(tmpdir(), 'falldowns-sound-'));
  const file = join(dir, 'heard.raw');
  const parec = spawn('parec', ['--device=falldowns.monitor', '--raw', '--format=s16le', `--rate=${kRate}`,
                                '--channels=1', '--latency-msec=20', file], { stdio: 'ignore' });
  return async () => {
    // What the server still holds comes through before the end.
    await new Promise((resolve) => setTimeout(resolve, 500));
    parec.kill('SIGINT');
    await new Promise((resolve) => parec.on('exit', resolve));
    const bytes = readFileSync(file);
    rmSync(dir, { recursive: true, force: true });
    const samples = new Float32Array(bytes.length >> 1);
    for (let i = 0; i < samples.length; ++i) samples[i] = bytes.readInt16LE(i * 2) / 32768;
    return samples;
  };
}

// Keeps every block of samples the page renders, and counts the times the
// page suspends its audio context.
function keepRendered(context) {
  context.addInitScript(() => {
    window.rendered = [];
    window.suspends = 0;
    const post = MessagePort.prototype.postMessage;
    MessagePort.prototype.postMessage = function (message, ...rest) {
      if (message && message.samples) window.rendered.push(Array.from(message.samples));
      return post.call(this, message, ...rest);
    };
    const suspend = AudioContext.prototype.suspend;
    AudioContext.prototype.suspend = function () {
      ++window.suspends;
      return suspend.call(this);
    };
    window.changes = [];
    const watch = () => {
      if (!window.falldowns) return setTimeout(watch, 0);
      window.falldowns.onSpeaker = (seconds, divisor) => window.changes.push([seconds, divisor]);
    };
    watch();
    const Context = window.AudioContext;
    window.AudioContext = class extends Context {
      constructor(...args) {
        super(...args);
        window.soundRate = this.sampleRate;
      }
    };
  });
}

test('every cue the page renders is heard, whole, at its pitch and its time, though the sound stops in each rest', async () => {
  const context = await web.newContext(h.kDesktop);
  keepRendered(context);
  const page = await h.openGame(context);
  const stop = record();
  // A first key (one the title does nothing with) lets the page play; then
  // the page hidden and seen again, its sound stopped and started again,
  // and the round's first cue must be heard whole after that.
  await h.press(page, 'ArrowLeft');
  await h.waitFor('the sound to start', () => page.evaluate(() => window.soundRate));
  await new Promise((resolve) => setTimeout(resolve, 500));
  await h.setHidden(page, true);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  await h.setHidden(page, false);
  const suspended = await page.evaluate(() => window.suspends);
  assert.ok(suspended > 0, 'the sound played on while the page was hidden');
  // A round of figures stepping down (a cue each), misses among them; the
  // picture is not read meanwhile, which would take the page's time.
  await h.press(page, 'e');
  await new Promise((resolve) => setTimeout(resolve, h.seconds(8)));
  assert.ok(h.catcherPosition(await h.readPicture(page)) > 0, 'no round started');
  // The sound stops in the rests between the cues.
  const rests = (await page.evaluate(() => window.suspends)) - suspended;
  await h.endRound(page, () => h.press(page, 'Escape'));
  const heard = tonesIn(await stop(), kRate);
  const changes = await page.evaluate(() => window.changes);
  const rate = await page.evaluate(() => window.soundRate);
  const rendered = tonesIn(Float32Array.from((await page.evaluate(() => window.rendered)).flat()), rate);
  assert.deepEqual(await h.errorsOf(page), []);
  await context.close();

  assert.ok(rendered.length >= 5, `only ${rendered.length} cues rendered`);
  const list = (tones) => tones.map(({ hz, ms }) => `${hz} Hz ${ms} ms`).join(', ');
  // The recording starts before the page's sound and ends after it: each
  // rendered cue in turn, the same pitch within 3 % and length within 4 ms.
  // (A short high tone, ten samples a period, is measured less closely.)
  const same = (a, b) => Math.abs(a.hz - b.hz) <= (b.ms < 30 ? 0.08 : 0.03) * b.hz && Math.abs(a.ms - b.ms) <= 4;
  let from = 0;
  for (const [n, cue] of rendered.entries()) {
    const found = heard.slice(from).findIndex((tone) => same(tone, cue));
    assert.ok(found >= 0, `cue ${n + 1} of ${rendered.length} (${cue.hz} Hz, ${cue.ms} ms) not heard;\n` +
                          `rendered: ${list(rendered)}\nheard: ${list(heard)}`);
    // Nothing else was heard between two cues.
    assert.equal(found, 0, `heard ${list(heard.slice(from, from + found))} before cue ${n + 1}`);
    from += found + 1;
  }
  assert.equal(heard.length, from, `heard more than was rendered: ${list(heard.slice(from))}`);

  // Each cue where its machine time puts it, those after a rest (a
  // suspended context to wake) as those in a run of cues: its start in the
  // recording less its machine time is the same for all, within 10 ms (the
  // page renders on its own thread, whose moments wander). The machine
  // stood still while the page was hidden, before the round. In Firefox
  // and WebKitGTK the first sound after the page was hidden is off by its
  // own (up to 15 and 70 ms, late or early, as it was when the context
  // played on through every rest): it is left out; and their output
  // wanders more in a round, by up to 19 and 25 ms.
  const starts = changes.filter(([, divisor], n) => divisor > 0 && (n === 0 || changes[n - 1][1] === 0));
  const cues = starts.slice(-heard.length);
  assert.equal(cues.length, heard.length, `${heard.length} cues heard, ${starts.length} started`);
  const offsets = heard.map((tone, n) => tone.at - cues[n][0] * 1000);
  const [firstCounted, within] = { chromium: [0, 10], firefox: [1, 20], webkit: [1, 30] }[h.engineName];
  const first = offsets[firstCounted];
  const spread = offsets.map((offset) => (offset - first).toFixed(0)).join(', ');
  assert.ok(rests >= 3, `the sound stopped ${rests} times in the round`);
  assert.ok(offsets.slice(firstCounted).every((offset) => Math.abs(offset - first) <= within),
            `cues heard off their time by ${spread} ms against the first`);
});
