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

// The screens a player holds, either way up: phones, a tablet, a small
// old phone.
const kLayouts = [[390, 844], [844, 390], [1024, 768], [768, 1024], [480, 320], [320, 480]];

// Every control the fingers have at `page`'s layout: each touch key, the
// fullscreen button and the casing's arrows, with the point a finger
// taps, the element that must be there, and what its tap must do.
async function controls(page) {
  const rect = await h.pictureRect(page);
  const list = [];
  for (const name of ['E', 'H', 'C', 'S', 'F9', 'Esc']) {
    list.push({ name, at: middle(await keyBox(page, name)), selector: `.touch-key[data-key="${name}"]`,
                does: [`${name} down`, `${name} up`] });
  }
  list.push({ name: 'fullscreen', at: middle(await boxOf(page, '#fullscreen')), selector: '#fullscreen',
              does: ['fullscreen'] });
  for (const [name, side] of [['Left', -1], ['Right', 1]]) {
    list.push({ name, at: arrowPoint(rect, side), selector: '#screen', does: [`${name} down`, `${name} up`] });
  }
  return list;
}

test('at every layout every control is on top where a finger taps it, and acts; nothing zooms', { needs: ['touch'] },
     async () => {
  for (const [width, height] of kLayouts) {
    const layout = `${width}x${height}`;
    const context = await web.newContext({ ...h.kPhone, viewport: { width, height }, deviceScaleFactor: 2 });
    // The fullscreen button's call, counted, and no screen taken.
    context.addInitScript(() => {
      window.fullscreenCalls = 0;
      Element.prototype.requestFullscreen = function () {
        ++window.fullscreenCalls;
        return Promise.resolve();
      };
    });
    const page = await h.openGame(context, { title: false });
    await showTouch(page);
    await h.recordKeys(page, { forward: false });
    const rect = await h.pictureRect(page);
    for (const control of await controls(page)) {
      const { x, y } = control.at;
      assert.ok(x >= 0 && y >= 0 && x < width && y < height, `${layout}: ${control.name} is off the screen`);
      const there = await page.evaluate(({ x, y, selector }) => {
        const found = document.elementFromPoint(x, y);
        return found && found.closest(selector) ? true : found ? found.id || found.className || found.tagName : null;
      }, { x, y, selector: control.selector });
      assert.equal(there, true, `${layout}: at ${control.name}'s middle lies ${there}`);
      await page.evaluate(() => { window.keyLog = []; window.fullscreenCalls = 0; });
      await page.tap(x, y);
      const did = await h.waitFor(`${layout}: ${control.name} to act`, () => page.evaluate(() => {
        const done = window.fullscreenCalls ? ['fullscreen'] : window.keyLog;
        return done.length >= (window.fullscreenCalls ? 1 : 2) ? done : null;
      }), { timeout: h.seconds(5) });
      assert.deepEqual(did, control.does, `${layout}: a tap on ${control.name}`);
    }
    // Upright, the picture is at the top and the keys lie together under
    // it at the bottom, under the thumbs.
    if (height > width) {
      assert.ok(Math.abs(rect.y) < 1, `${layout}: the picture starts at ${rect.y}, not the top`);
      const boxes = await Promise.all(['E', 'H', 'C', 'S', 'F9', 'Esc'].map((name) => keyBox(page, name)));
      const top = Math.min(...boxes.map((box) => box.y));
      const low = Math.max(...boxes.map((box) => box.y + box.height));
      assert.ok(top >= rect.y + rect.height, `${layout}: a key lies over the picture`);
      assert.ok(height - low <= 48, `${layout}: the keys end ${height - low} px above the bottom`);
      assert.ok(low - top <= 2 * boxes[0].height + 16, `${layout}: the key rows lie ${low - top} px apart`);
    }
    // Wherever a finger lands, a double tap or a pinch zooms nothing:
    // something on the way up from what it touches takes no gesture.
    const zooms = await page.evaluate(({ width, height }) => {
      const found = [];
      for (let y = 2; y < height; y += height / 12) {
        for (let x = 2; x < width; x += width / 12) {
          let element = document.elementFromPoint(x, y);
          while (element && getComputedStyle(element).touchAction !== 'none') element = element.parentElement;
          if (!element) found.push(`${Math.round(x)},${Math.round(y)}`);
        }
      }
      return found;
    }, { width, height });
    assert.deepEqual(zooms, [], `${layout}: the page zooms at these points`);
    assert.deepEqual(await h.errorsOf(page), []);
    await context.close();
  }
});
