// The keyboard in the browser: the page takes the game's keys from the
// browser and leaves it the rest, and keys work again after the page has
// lost the keyboard and got it back.
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

const { test } = h;

const web = h.usePage();

test('the page takes the keys the game uses and leaves the browser its shortcuts', async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await h.openGame(context);
  // Whether the page kept each key from the browser, seen after every
  // handler of the page's own.
  await page.evaluate(() => {
    window.taken = [];
    window.addEventListener('keydown', (event) => window.taken.push(event.defaultPrevented));
  });
  const cases = [
    // Keys of the game (on the title screen, where none of them leaves it).
    ['s', true], ['ArrowLeft', true], ['ArrowRight', true], ['F9', true], ['c', true],
    // Shortcuts of the browser, and keys the game has no use for.
    ['Control+r', false], ['Control+w', false], ['Control+t', false], ['Control+Shift+r', false],
    ['Control+l', false], ['F5', false], ['F12', false], ['Alt+ArrowLeft', false],
  ];
  for (const [keys, taken] of cases) {
    await page.evaluate(() => { window.taken = []; });
    await h.chord(page, keys);
    const seen = await page.evaluate(() => window.taken);
    // Only the last key of a chord is the one pressed; Ctrl, Shift and Alt
    // alone are the browser's.
    assert.equal(seen.at(-1), taken, `${keys} ${taken ? 'is' : 'is not'} the page's`);
    assert.ok(seen.slice(0, -1).every((prevented) => !prevented), `${keys}: a modifier was taken`);
  }
  // C showed the credits; any key goes back to the title.
  await h.press(page, 'Space');
  await h.waitForTitle(page);
  await context.close();
});

test('keys work again after the page loses the keyboard and gets it back', { needs: ['cdp'] }, async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await h.openGame(context);
  await h.startRound(page);

  // Left held when another window takes the keyboard: its release goes
  // there, not to the page.
  await page.keyboard.down('ArrowLeft');
  await h.waitForPicture(page, 'the catcher on the left', (p) => h.catcherPosition(p) === 1);
  const cdp = await h.cdpOf(page);
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: false });
  const other = await context.newPage();
  await other.native.bringToFront();
  await h.waitFor('the page to lose the keyboard', () => page.evaluate(() => !document.hasFocus()));
  await other.keyboard.up('ArrowLeft');
  await page.native.bringToFront();
  await h.waitFor('the page to get the keyboard back', () => page.evaluate(() => document.hasFocus()));

  await h.moveCatcher(page, 3, h.arrowKeys(page));
  await h.moveCatcher(page, 1, h.arrowKeys(page));
  await context.close();
});

test('a letter is the key it gives, or with ?keys=position the key where it lies', { needs: ['cdp'] }, async () => {
  // On a Dvorak keyboard E lies where a US keyboard has D, and D where it
  // has H: by letter that E starts an Easy round, by position that D a
  // Hard one.
  for (const [query, key, code] of [['', 'e', 'KeyD'], ['?keys=position', 'd', 'KeyH']]) {
    const context = await web.newContext(h.kDesktop);
    const page = await h.openGame(context, { query });
    const cdp = await h.cdpOf(page);
    await h.startRound(page, () => h.pressOnLayout(cdp, key, code));
    assert.deepEqual(await h.errorsOf(page), []);
    await context.close();
  }
});

test('a key reaches the machine at the time it was pressed, though the machine runs a frame at a time', async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await h.openGame(context);
  await page.evaluate(() => {
    window.pressed = [];
    window.addEventListener('keydown', (event) => window.pressed.push(event.timeStamp));
  });
  // Left, which the title does nothing with, at every point of a frame.
  for (let n = 0; n < 12; ++n) {
    await h.press(page, 'ArrowLeft', { hold: 20 });
    await new Promise((resolve) => setTimeout(resolve, 37 + 5 * n));
  }
  // Hidden, the page keeps the game so far as last.replay: each byte with
  // the machine time it reached the keyboard controller.
  await h.setHidden(page, true);
  const [pressed, replay] = await page.evaluate(
      () => [window.pressed, window.localStorage.getItem('falldowns/last.replay')]);
  await context.close();
  // Left's make code is E0 4B: the machine time of its E0, in ms.
  const lines = replay.split('\n').map((line) => line.split(' '));
  const times = lines.flatMap(([time, byte], n) =>
      byte === 'E0' && lines[n + 1] && lines[n + 1][1] === '4B' ? [Number(time) / 1193.18] : []);
  assert.equal(times.length, pressed.length, `${pressed.length} presses, ${times.length} in the replay`);
  // Machine time runs with the page's clock: from press to press, the
  // machine's times are as far apart as the presses' time stamps.
  const off = times.map((ms, n) => ms - times[0] - (pressed[n] - pressed[0]));
  assert.ok(off.every((ms) => Math.abs(ms) <= 2), `keys off their press by ${off.map((ms) => ms.toFixed(2)).join(', ')} ms`);
});
