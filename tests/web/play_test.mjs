// The game in the browser as a player meets it: the title, a round played
// with the keys, the quit, and the best score found again in a new page.
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

const { test } = h;

const web = h.usePage();

// From the title: an Easy round played to `points`, ended with Esc, and the
// title again, with the score as the best. Returns the score.
async function playRound(page, points) {
  await h.startRound(page);
  return endRound(page, await h.playFor(page, points, h.arrowKeys(page)));
}

// Esc, and any key for "Game Over" (which ends it by itself too), and the
// title with the round's score as the best. The game plays on until Esc
// reaches it, so the score is read off "Game Over"; should Esc have come
// twice and ended that at once, it is what it was or a little more.
async function endRound(page, atLeast) {
  const over = await h.endRound(page, () => h.press(page, 'Escape'));
  const scores = h.showsMessage(over) ? [h.readScore(over)] : [0, 1, 2, 3].map((n) => atLeast + n);
  assert.ok(scores[0] >= atLeast, `the score went down from ${atLeast} to ${scores[0]}`);
  await h.until('the title', () => h.press(page, 'Space'), h.shows(page, (p) => h.catcherPosition(p) === 0));
  return h.waitForTitle(page, scores);
}

test('a round played with the keys; its score outlives the quit and the page', async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await h.openGame(context);

  await h.startRound(page);
  // The figures come down: the lanes light one cell, then others.
  const first = await h.waitForPicture(page, 'a figure', (p) => h.laneCells(p).length > 0);
  const cells = (p) => JSON.stringify(h.laneCells(p));
  await h.waitForPicture(page, 'a figure moving on', (p) => h.laneCells(p).length > 0 && cells(p) !== cells(first));
  await h.moveCatcher(page, 1, h.arrowKeys(page));
  await h.moveCatcher(page, 3, h.arrowKeys(page));

  const score = await endRound(page, await h.playFor(page, 2, h.arrowKeys(page)));

  // Esc on the title is the game's quit, which saves the score.
  await h.until('the game to end', () => h.press(page, 'Escape'),
                () => page.evaluate(() => window.falldowns.ended));
  assert.deepEqual(await h.errorsOf(page), []);
  await page.reload();
  await h.waitForTitle(page, score);
  assert.deepEqual(await h.errorsOf(page), []);
  await context.close();
});

// The ways a tab goes in a round, a round after one that scored: the next
// page's best is that first round's score.
const kGoings = [
  ['a tab closed during a game keeps the best score so far', [], (page) => page.close()],
  ['a tab hidden during a game keeps the best score, though it never comes back', ['cdp'], async (page) => {
    // Hidden, as behind another tab; then its process is lost, as a phone
    // ends a page in the background, without a word to the page.
    await h.setHidden(page, true);
    const crashed = new Promise((resolve) => page.native.on('crash', resolve));
    const cdp = await h.cdpOf(page);
    cdp.send('Page.crash').catch(() => {});
    await crashed;
  }],
];
for (const [name, needs, go] of kGoings) {
  test(name, { needs }, async () => {
    const context = await web.newContext(h.kDesktop);
    const page = await h.openGame(context);
    const score = await playRound(page, 1);
    await h.startRound(page);
    await go(page);

    const again = await h.openGame(context, { highScore: score });
    assert.deepEqual(await h.errorsOf(again), []);
    await context.close();
  });
}

test('a key pressed while the game loads reaches it once it runs', async () => {
  const context = await web.newContext(h.kDesktop);
  // The game held back, as on a slow network: the page is up, the game not.
  const release = web.server.hold('falldowns.wasm');
  const page = await context.newPage();
  await page.goto(context.url);
  assert.equal(await page.evaluate(() => window.falldowns.ready), false);
  await h.press(page, 'e');
  release();
  // E, and no other key, starts the round.
  await h.waitForPicture(page, 'a round, the catcher in the middle', (p) => h.catcherPosition(p) === 2);
  assert.deepEqual(await h.errorsOf(page), []);
  await context.close();
});

// A browser that keeps nothing for the page (site data blocked, a private
// window) or whose storage is full: the end screen says so, and why.
const kStores = [
  ['blocked', () => {
    Object.defineProperty(window, 'localStorage', {
      get() { throw new DOMException('The operation is insecure.', 'SecurityError'); },
    });
  }, /cannot be kept here: this browser does not let the page store anything/],
  ['full', () => {
    Storage.prototype.setItem = () => { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
  }, /cannot be kept here: this browser's storage for the page is full/],
];
for (const [how, store, says] of kStores) {
  test(`storage ${how}: the end screen says the best score cannot be kept, and why`, async () => {
    const context = await web.newContext(h.kDesktop);
    context.addInitScript(store);
    const page = await h.openGame(context);
    await playRound(page, 1);
    await h.until('the game to end', () => h.press(page, 'Escape'),
                  () => page.evaluate(() => window.falldowns.ended));
    const text = await page.evaluate(() => document.getElementById('ended-text').textContent);
    assert.match(text, says);
    assert.doesNotMatch(text, /is kept in this browser/);
    await context.close();
  });
}
