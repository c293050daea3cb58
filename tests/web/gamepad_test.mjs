// Gamepads in the browser, mapped as the desktop maps them. The pads are
// the page's own stand-ins for the browser's Gamepad API, which the test
// moves as a player moves a real pad.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import * as h from './harness.mjs';

const { test } = h;

const web = h.usePage();

// The standard layout's buttons.
const kButtons = { A: 0, B: 1, X: 2, Y: 3, Back: 8, Start: 9, PadLeft: 14, PadRight: 15 };

async function openWithPads(context) {
  await context.addInitScript(() => {
    window.testPads = [];
    Object.defineProperty(Navigator.prototype, 'getGamepads', {
      configurable: true,
      value: () => window.testPads.slice(),
    });
  });
  const page = await h.openGame(context);
  // The page listens for pads from a click on.
  await page.click(5, 5);
  return page;
}

// The wake-ups over a second of the threads named `name` among this
// process's descendants: the browser's.
async function wakeUpsOf(name) {
  const parents = new Map();
  for (const entry of readdirSync('/proc').filter((e) => /^\d+$/.test(e))) {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch { /* gone meanwhile */ }
  }
  const ours = (pid) => pid === process.pid || (parents.has(pid) && pid > 1 && ours(parents.get(pid)));
  const tasks = [];
  for (const [pid] of parents) {
    if (pid === process.pid || !ours(pid)) continue;
    try {
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        const at = `/proc/${pid}/task/${task}`;
        if (readFileSync(`${at}/comm`, 'utf8').trim() === name) tasks.push(at);
      }
    } catch { /* gone meanwhile */ }
  }
  const switches = () => tasks.reduce((sum, at) => {
    try {
      const status = readFileSync(`${at}/status`, 'utf8');
      return sum + [...status.matchAll(/ctxt_switches:\s+(\d+)/g)].reduce((n, m) => n + Number(m[1]), 0);
    } catch {
      return sum;  // gone meanwhile
    }
  }, 0);
  const before = switches();
  await new Promise((resolve) => setTimeout(resolve, 1000));
  return switches() - before;
}

// First in the file: the browser's look for pads is one for all its
// pages, 240 wake-ups a second while any of them listens for a pad.
const looks = async () => (await wakeUpsOf('Gamepad polling')) > 100;
const rests = async () => (await wakeUpsOf('Gamepad polling')) < 20;

test('nothing looks for pads before the page is touched, nor while the keyboard plays; a click looks at once, a rested keyboard later', async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await h.openGame(context);
  assert.ok(await rests(), 'the browser looks for pads before anyone touched the page');
  await h.press(page, 'Shift');
  assert.ok(await rests(), 'the browser looks for pads while the keyboard plays');
  // The keyboard has rested: its player may have taken up a pad.
  await h.waitFor('the browser\'s look for pads once the keyboard rested', looks, { timeout: h.seconds(45) });
  await h.press(page, 'Shift');
  await h.waitFor('the look to stop at a key', rests, { timeout: h.seconds(5) });
  await page.click(5, 5);
  await h.waitFor('the look at a click', looks, { timeout: h.seconds(5) });
  await context.close();
});

// Pad `index` plugged in (told once, as the browser tells it), holding the
// named buttons, its left stick at `x` (-1 left .. 1 right).
async function setPad(page, index, { buttons = [], x = 0 } = {}) {
  await page.evaluate(({ index, pressed, x }) => {
    const known = window.testPads.some((pad) => pad && pad.index === index);
    const pad = {
      index, id: `test pad ${index}`, connected: true, mapping: 'standard', timestamp: performance.now(),
      axes: [x, 0, 0, 0],
      buttons: Array.from({ length: 17 }, (_, b) => ({ pressed: pressed.includes(b), touched: false,
                                                       value: pressed.includes(b) ? 1 : 0 })),
    };
    window.testPads[index] = pad;
    if (!known) window.dispatchEvent(Object.assign(new Event('gamepadconnected'), { gamepad: pad }));
  }, { index, pressed: buttons.map((name) => kButtons[name]), x });
  await h.nextFrames(page);
}

// Pad 0 holding `state` for a moment, then nothing.
async function tapPad(page, state) {
  await setPad(page, 0, state);
  await setPad(page, 0);
}

async function unplug(page, index) {
  await page.evaluate((index) => {
    const pad = window.testPads[index];
    window.testPads[index] = null;
    window.dispatchEvent(Object.assign(new Event('gamepaddisconnected'), { gamepad: pad }));
  }, index);
  await h.nextFrames(page);
}

test('each button is the key the desktop makes of it', async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await openWithPads(context);
  await h.recordKeys(page, { forward: false });
  const cases = [['A', 'E'], ['B', 'H'], ['Y', 'C'], ['X', 'S'], ['Start', 'F9'], ['Back', 'Esc'],
                 ['PadLeft', 'Left'], ['PadRight', 'Right']];
  for (const [button, key] of cases) {
    await page.evaluate(() => { window.keyLog = []; });
    await tapPad(page, { buttons: [button] });
    assert.deepEqual(await h.keyLog(page), [`${key} down`, `${key} up`], button);
  }
  await context.close();
});

test('the stick presses past its mark and lets go only well within it; a key is up when no pad holds it', async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await openWithPads(context);
  await h.recordKeys(page, { forward: false });
  // 16000 and 10000 of 32767, as on the desktop: 0.488 and 0.305.
  const steps = [
    [0.45, []], [0.5, ['Right down']], [0.35, []], [0.31, []], [0.29, ['Right up']],
    [-0.5, ['Left down']], [-0.31, []], [0.6, ['Left up', 'Right down']], [0, ['Right up']],
  ];
  for (const [x, keys] of steps) {
    await page.evaluate(() => { window.keyLog = []; });
    await setPad(page, 0, { x });
    assert.deepEqual(await h.keyLog(page), keys, `stick at ${x}`);
  }

  // Two pads hold Left, one by its d-pad, one by its stick: it goes up
  // only when both have let go, the second by being unplugged.
  await page.evaluate(() => { window.keyLog = []; });
  await setPad(page, 0, { buttons: ['PadLeft'] });
  await setPad(page, 1, { x: -1 });
  await setPad(page, 0);
  assert.deepEqual(await h.keyLog(page), ['Left down']);
  await unplug(page, 1);
  assert.deepEqual(await h.keyLog(page), ['Left down', 'Left up']);
  await context.close();
});

test('once a pad has come, the keyboard does not stop the page hearing of one', async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await openWithPads(context);
  await h.recordKeys(page, { forward: false });
  await setPad(page, 0);
  await unplug(page, 0);
  await h.press(page, 'Shift');
  await tapPad(page, { buttons: ['A'] });
  assert.deepEqual(await h.keyLog(page), ['E down', 'E up']);
  await context.close();
});

test('what a pad holds goes up while the page has lost the keyboard, and down again after', { needs: ['cdp'] }, async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await openWithPads(context);
  await h.recordKeys(page, { forward: false });
  await setPad(page, 0, { buttons: ['PadLeft'] });
  const cdp = await h.cdpOf(page);
  await cdp.send('Emulation.setFocusEmulationEnabled', { enabled: false });
  const other = await context.newPage();
  await other.native.bringToFront();
  await h.waitFor('Left to go up', async () => (await h.keyLog(page)).join() === 'Left down,Left up');
  await page.native.bringToFront();
  await h.waitFor('Left to go down again', async () => (await h.keyLog(page)).at(-1) === 'Left down');
  assert.deepEqual(await h.keyLog(page), ['Left down', 'Left up', 'Left down']);
  await context.close();
});

test('a round played with a pad', async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await openWithPads(context);
  const push = (button) => () => tapPad(page, { buttons: [button] });
  await h.startRound(page, push('A'));
  // The d-pad and the stick move the catcher, a place a push, as on the
  // desktop, whose pads repeat nothing.
  await h.moveCatcher(page, 1,
                      (direction) => tapPad(page, { buttons: [direction < 0 ? 'PadLeft' : 'PadRight'] }));
  await h.moveCatcher(page, 3, (direction) => tapPad(page, { x: direction }));
  // Start pauses and goes on.
  for (const shown of [true, false]) {
    await h.until(shown ? '"Pause"' : 'the pause over', push('Start'),
                  h.shows(page, (p) => h.showsMessage(p) === shown));
  }
  // Back ends the game.
  await h.endRound(page, push('Back'));
  await context.close();
});
