// The page records the game played in it: the game of the best score plays
// again from a link, and a replay file dropped on the page plays too, both
// to the score the game came to; a file that is no replay is named with
// its line.
import assert from 'node:assert/strict';
import * as h from './harness.mjs';

const { test } = h;

const web = h.usePage();

// `fn` on the page, false while the page loads again (a drop reloads it).
const across = (page, fn) => () => page.evaluate(fn).catch(() => false);

function drop(page, text, name) {
  return page.evaluate(([text, name]) => {
    const data = new DataTransfer();
    data.items.add(new File([text], name, { type: 'text/plain' }));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, [text, name]);
}

// Plays a round to a point or two, ends it with Esc and quits from the
// title; the score.
async function playAndQuit(page) {
  await h.startRound(page);
  const score = await h.playFor(page, 2, h.arrowKeys(page));
  await h.endRound(page, () => h.press(page, 'Escape'));
  await h.waitForTitle(page, [score, score + 1, score + 2]);
  await h.press(page, 'Escape');
  await h.waitFor('the game to end', () => page.evaluate(() => window.falldowns.ended));
  return page.evaluate(() => ({
    best: window.localStorage.getItem('falldowns/best.link'),
    file: window.localStorage.getItem('falldowns/last.replay'),
    high: window.localStorage.getItem('falldowns/high.dat'),
  }));
}

// Waits for a replay on `page` to end as it was recorded.
async function playedAsRecorded(page, what, high) {
  await h.waitFor(`${what} to play to its end`, across(page, () => window.falldowns.ended),
                  { timeout: h.seconds(120) });
  const said = await page.evaluate(() => ({
    said: document.getElementById('replay-said').textContent,
    ended: document.getElementById('ended-text').textContent,
  }));
  assert.match(said.said, new RegExp(`^Watching ${what}\\.`));
  assert.match(said.ended, new RegExp(`The replay came to a score of ${high} after`), said.ended);
  assert.match(said.ended, /FALLDOWNS has ended\./, said.ended);
}

test('the game of the best score plays from a link, and a dropped replay file plays', async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await h.openGame(context);
  const kept = await playAndQuit(page);
  const high = parseInt(kept.high, 10);
  assert.ok(high > 0, `high.dat holds ${kept.high}`);
  assert.ok(kept.best, 'no best game kept');
  assert.match(kept.best, /^[A-Za-z0-9_-]+$/);
  assert.match(kept.file, /^falldowns replay 1\n/);
  await page.close();

  const linked = await context.newPage();
  await linked.goto(`${context.url}#replay=${kept.best}`);
  await playedAsRecorded(linked, 'the link\'s game', high);
  // Watching kept nothing of its own.
  assert.equal(await linked.evaluate(() => window.localStorage.getItem('falldowns/high.dat')), kept.high);
  await linked.close();

  const dropped = await h.openGame(context, { highScore: high });
  await drop(dropped, kept.file, 'game.replay');
  await h.waitFor('the page to load the dropped game',
                  across(dropped, () => location.hash === '#replay-file' && window.falldowns.ready));
  await playedAsRecorded(dropped, 'the dropped game', high);
  assert.deepEqual(await h.errorsOf(dropped), []);
  await context.close();
});

test('a dropped file that is no replay is refused, naming its line', async () => {
  const context = await web.newContext(h.kDesktop);
  const page = await h.openGame(context);
  await drop(page, 'falldowns replay 1\nseed 5\nturbo 0\nbest 0\n100 ZZ\n', 'bad.replay');
  await h.waitFor('the refusal', across(page, () => location.hash === '#replay-file' && window.falldowns.ended));
  const ended = await page.evaluate(() => document.getElementById('ended-text').textContent);
  assert.match(ended, /the dropped file:5: 'ZZ' is no key byte/, ended);
  await context.close();
});
