// Touch: on a phone held sideways the casing's arrows move the catcher and
// the keys beside the LCD are the game's other keys, a finger each; on a
// desktop without touch none of it shows.
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

const { test } = h;

const web = h.usePage();

// The middle of each arrow button as the picture draws it, its orange face
// in the lower corners of the casing, on the page, the picture lying at
// `rect`.
function arrowPoint(rect, side) {
  const pic = h.pictureIndices();
  let [sx, sy, n] = [0, 0, 0];
  for (let y = 120; y < 180; ++y) {
    for (let x = side < 0 ? 0 : 280; x < (side < 0 ? 40 : 320); ++x) {
      if (pic[y * h.kWidth + x] === 201) [sx, sy, n] = [sx + x, sy + y, n + 1];
    }
  }
  return h.pagePoint(rect, sx / n, sy / n);
}

async function tapArrow(page, side) {
  const { x, y } = arrowPoint(await h.pictureRect(page), side);
  await page.tap(x, y);
}

// A control's box on the page, or null where it is not shown.
function boxOf(page, selector) {
  return page.evaluate((selector) => {
    const element = document.querySelector(selector);
    if (!element || element.getClientRects().length === 0) return null;
    const { x, y, width, height } = element.getBoundingClientRect();
    return { x, y, width, height };
  }, selector);
}
const keyBox = (page, name) => boxOf(page, `.touch-key[data-key="${name}"]`);
const middle = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
async function tapKey(page, name) {
  const { x, y } = middle(await keyBox(page, name));
  await page.tap(x, y);
}

// The touch keys shown, as a first touch shows them where the browser
// does not say its screen is one: a tap on the LCD's middle, where no
// control lies.
async function showTouch(page) {
  const rect = await h.pictureRect(page);
  const { x, y } = h.pagePoint(rect, 160, 100);
  await page.tap(x, y);
  await h.waitFor('the touch keys', () => keyBox(page, 'E'));
}

// Fingers (id -> point) coming down, beside those already down, or
// lifting, as the screen tells them.
function touch(cdp, type, fingers) {
  const touchPoints = [...fingers].map(([id, { x, y }]) => ({ id, x, y, radiusX: 4, radiusY: 4, force: 1 }));
  return cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
}

// Every key within the screen, none over the picture, each big enough for
// a finger: beside the LCD on a phone held sideways, under it upright.
async function checkKeys(page, where) {
  await showTouch(page);
  const screen = await h.pictureRect(page);
  const viewport = page.viewportSize();
  assert.ok(screen.x >= 0 && screen.x + screen.width <= viewport.width, 'the picture leaves the screen');
  for (const name of ['E', 'H', 'C', 'S', 'F9', 'Esc']) {
    const box = await keyBox(page, name);
    assert.ok(box, `no ${name} key`);
    const inside = box.x >= 0 && box.y >= 0 && box.x + box.width <= viewport.width &&
                   box.y + box.height <= viewport.height;
    const clear = where === 'beside'
      ? box.x + box.width <= screen.x || box.x >= screen.x + screen.width
      : box.y >= screen.y + screen.height;
    assert.ok(inside && clear, `${name} at ${JSON.stringify(box)}: not ${where} the LCD on the screen`);
    assert.ok(box.width >= 40 && box.height >= 40, `${name} is too small for a finger`);
  }
}

test('the touch keys lie beside the LCD held sideways, under it upright', { needs: ['touch'] }, async () => {
  const upright = { ...h.kPhone, viewport: { width: h.kPhone.viewport.height, height: h.kPhone.viewport.width } };
  for (const [device, where] of [[h.kPhone, 'beside'], [upright, 'under']]) {
    const context = await web.newContext(device);
    // Upright the picture is too small to be read back pixel by pixel
    // (harness.mjs, readPicture).
    await checkKeys(await h.openGame(context, { title: false }), where);
    await context.close();
  }
});

test('held sideways, the keys play and the casing arrows move the catcher', { needs: ['touch'] }, async () => {
  const context = await web.newContext(h.kPhone);
  const page = await h.openGame(context);
  await showTouch(page);
  await h.recordKeys(page);
  await h.startRound(page, () => tapKey(page, 'E'));
  await h.moveCatcher(page, 1, (direction) => tapArrow(page, direction));
  await h.moveCatcher(page, 3, (direction) => tapArrow(page, direction));
  // Every press went up again.
  const counts = (log, name, state) => log.filter((entry) => entry === `${name} ${state}`).length;
  await h.waitFor('every key up', async () => {
    const log = await h.keyLog(page);
    return ['E', 'Left', 'Right'].every((name) => counts(log, name, 'down') > 0 &&
                                                  counts(log, name, 'down') === counts(log, name, 'up'));
  });

  await h.endRound(page, () => tapKey(page, 'Esc'));
  await context.close();
});

test('a thumb rolls from one arrow to the other; one finger holds an arrow while another taps a key',
     { needs: ['touch', 'cdp'] }, async () => {
  const context = await web.newContext(h.kPhone);
  const page = await h.openGame(context);
  await h.recordKeys(page);
  const cdp = await h.cdpOf(page);
  const rect = await h.pictureRect(page);
  const left = arrowPoint(rect, -1);
  const right = arrowPoint(rect, +1);
  const pause = middle(await keyBox(page, 'F9'));
  await h.startRound(page, () => tapKey(page, 'E'));

  // A thumb on the left arrow, put down again where a miss meanwhile put
  // the catcher back in the middle.
  let down = false;
  const thumbOnLeft = async () => {
    if (down) await touch(cdp, 'touchEnd', new Map([[1, left]]));
    await touch(cdp, 'touchStart', new Map([[1, left]]));
    down = true;
  };
  const onLeft = h.shows(page, (p) => h.catcherPosition(p) === 1);
  const last = async (count) => (await h.keyLog(page)).slice(-count);

  // Rolled onto the right arrow, it lets go of Left and holds Right.
  await h.until('the catcher on the left', thumbOnLeft, onLeft);
  await touch(cdp, 'touchMove', new Map([[1, right]]));
  await h.waitForPicture(page, 'the catcher further right', (p) => h.catcherPosition(p) > 1);
  await touch(cdp, 'touchEnd', new Map([[1, right]]));
  await h.waitFor('Right to go up', async () => (await last(1))[0] === 'Right up');
  assert.deepEqual(await last(4), ['Left down', 'Left up', 'Right down', 'Right up']);

  // Held on the left, while a second finger taps F9: the pause comes, and
  // the second finger's lift lets go of its own key alone.
  down = false;
  await h.until('the catcher on the left', thumbOnLeft, onLeft);
  const tapping = new Map([[2, pause]]);
  await touch(cdp, 'touchStart', new Map([[1, left], ...tapping]));
  const paused = await h.waitForPicture(page, '"Pause"', h.showsMessage);
  assert.equal(h.catcherPosition(paused), 1);
  await touch(cdp, 'touchEnd', tapping);
  await h.waitFor('F9 to go up', async () => (await last(1))[0] === 'F9 up');
  assert.deepEqual(await last(3), ['Left down', 'F9 down', 'F9 up'],
                   'the second finger let go of the first one\'s key');
  await touch(cdp, 'touchEnd', new Map([[1, left]]));
  await h.waitFor('Left to go up', async () => (await last(1))[0] === 'Left up');

  await h.until('the pause over', () => tapKey(page, 'F9'),
                h.shows(page, (p) => !h.showsMessage(p) && h.catcherPosition(p) > 0));
  await context.close();
});

test('a desktop without touch shows no touch keys, and a click on an arrow is no key', async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await h.openGame(context);
  assert.equal(await page.evaluate(() => [...document.querySelectorAll('.touch-key')]
    .filter((key) => key.getClientRects().length > 0).length), 0);
  await h.recordKeys(page);
  const { x, y } = arrowPoint(await h.pictureRect(page), -1);
  await page.click(x, y);
  assert.deepEqual(await h.keyLog(page), []);
  // The picture keeps the whole page.
  const rect = await h.pictureRect(page);
  assert.equal(Math.round(rect.width), 1280);
  await context.close();
});
