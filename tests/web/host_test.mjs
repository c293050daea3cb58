// What the page does around the game as the window does around it: the
// round in play counts when the tab is closed, the game stands still while
// the page is hidden, and the speaker sounds from the first key, as loud as
// the address asks.
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

const { test } = h;

const web = h.usePage();

test('a tab closed mid-round counts the round in play, as a closed window does', async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await h.openGame(context);
  await h.startRound(page);
  const score = await h.playFor(page, 2, h.arrowKeys(page));
  // No "Game Over", no quit: the tab goes while the figures still fall.
  await page.close();

  // The round played on until the tab went: its score may have grown.
  const again = await h.openGame(context, { highScore: [0, 1, 2, 3].map((n) => score + n) });
  assert.deepEqual(await h.errorsOf(again), []);
  await context.close();
});

test('the game stands still while the page is hidden, and goes on when it is seen', async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await h.openGame(context);
  await h.startRound(page);
  await h.waitForPicture(page, 'a figure', (p) => h.laneCells(p).length > 0);

  await h.setHidden(page, true);
  // A frame already on its way may still come; then nothing moves, though
  // a figure steps on several times a second in play.
  await new Promise((resolve) => setTimeout(resolve, h.seconds(0.5)));
  const frames = await page.evaluate(() => window.falldowns.frames);
  const still = JSON.stringify(h.laneCells(await h.readPicture(page)));
  await new Promise((resolve) => setTimeout(resolve, 3000));
  assert.equal(await page.evaluate(() => window.falldowns.frames), frames);
  assert.equal(JSON.stringify(h.laneCells(await h.readPicture(page))), still);

  await h.setHidden(page, false);
  await h.waitForPicture(page, 'the figures moving again',
                         (p) => JSON.stringify(h.laneCells(p)) !== still);
  assert.deepEqual(await h.errorsOf(page), []);
  await context.close();
});

// The loudest sample of each block the page rendered for its audio
// worklet, and how many audio contexts the page made.
function listen(context) {
  return context.addInitScript(() => {
    window.soundPeaks = [];
    window.soundNodes = 0;
    const post = MessagePort.prototype.postMessage;
    MessagePort.prototype.postMessage = function (message, ...rest) {
      if (message && message.samples) {
        let peak = 0;
        for (const sample of message.samples) peak = Math.max(peak, Math.abs(sample));
        window.soundPeaks.push(peak);
      }
      return post.call(this, message, ...rest);
    };
    const Context = window.AudioContext;
    window.AudioContext = class extends Context {
      constructor(...args) {
        super(...args);
        ++window.soundNodes;
      }
    };
  });
}

// The loudest the page sounds once a round has begun, its start cue and
// the ticks of the falling figures; 0 when it made no sound at all.
async function loudest(query) {
  const context = await web.newContext(h.kDesktop);
  await listen(context);
  const page = await h.openGame(context, { query });
  // Browsers let a page play only after a key or a tap.
  assert.equal(await page.evaluate(() => window.soundNodes), 0);
  await h.startRound(page);
  await h.waitForPicture(page, 'a figure', (p) => h.laneCells(p).length > 0);
  // A context may take a moment to play its first sound (firefox's): a
  // tone, well above the edges' ripple.
  if (await page.evaluate(() => window.soundNodes)) {
    await h.waitFor('a sound', () => page.evaluate(() => window.soundPeaks.some((peak) => peak > 0.005)));
  }
  const peak = await page.evaluate(() => Math.max(0, ...window.soundPeaks));
  const nodes = await page.evaluate(() => window.soundNodes);
  assert.deepEqual(await h.errorsOf(page), []);
  const warnings = await h.warningsOf(page);
  await context.close();
  return { peak, nodes, warnings };
}

test('the speaker sounds from the first key, at the volume the address asks', async () => {
  // The square wave's level follows the square of the volume: at the
  // default 30 it swings 0.072 of full scale either way, and the
  // band-limited edges overshoot by a ninth of their step.
  const normal = await loudest('');
  assert.ok(normal.peak > 0.06 && normal.peak < 0.095, `peak ${normal.peak} at volume 30`);
  const louder = await loudest('?volume=60');
  const ratio = louder.peak / normal.peak;
  assert.ok(ratio > 3.6 && ratio < 4.4, `volume 60 is ${ratio} times volume 30, not 4`);
  // At 0 the page opens no sound at all.
  const silent = await loudest('?volume=0');
  assert.equal(silent.nodes, 0);
  // A volume the page cannot read is named, and the default taken.
  const unread = await loudest('?volume=loud');
  assert.ok(unread.warnings.some((text) => text.includes("'loud'")), `no word of 'loud': ${unread.warnings}`);
  assert.ok(unread.peak > 0.06 && unread.peak < 0.095, `peak ${unread.peak} at volume 'loud'`);
});

test('a setting of the address the page does not know is named, and the default taken', async () => {
  const context = await web.newContext(h.kDesktop);
  // Its title is the headless host's, with no ghosts of the elements.
  const page = await h.openGame(context, { query: '?lcd=bright&scale=big&keys=qwerty' });
  const warnings = await h.warningsOf(page);
  for (const value of ['bright', 'big', 'qwerty']) {
    assert.ok(warnings.some((text) => text.includes(`'${value}'`)), `no word of '${value}': ${warnings}`);
  }
  // Letters by the letter they give, the default: E typed where a US
  // keyboard has D starts a round (where the driver can type on another
  // layout; elsewhere E, where it lies on either).
  if (h.engine.offers.includes('cdp')) {
    const cdp = await h.cdpOf(page);
    await h.startRound(page, () => h.pressOnLayout(cdp, 'e', 'KeyD'));
  } else {
    await h.startRound(page);
  }
  assert.deepEqual(await h.errorsOf(page), []);
  await context.close();
});
