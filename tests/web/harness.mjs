// Shared by the browser tests: the built page served on a free localhost
// port, one of three engines driving it (engines.mjs), and the page's
// picture read back as the 320x200 picture, so a test can look at the game
// as a player does and hold it against what the headless host shows.
//
// Set by tests/web/run.sh:
//   FALLDOWNS_WEB_DIR      the built page (index.html, falldowns.js, .wasm)
//   FALLDOWNS_NODE_MODULES where npm ci put the drivers
//   FALLDOWNS_NATIVE       the native build: falldowns (headless) and fall.pic
//   FALLDOWNS_ENGINE       chromium (the default), firefox or webkit
//   FALLDOWNS_CHROMIUM     the browser (default /usr/bin/chromium)
//   FALLDOWNS_TIME_FACTOR  stretches every wait (default 1)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize, sep } from 'node:path';

import { after, before, test as nodeTest } from 'node:test';

import { kEngines, kLacks } from './engines.mjs';
import { decodePng } from './png.mjs';

export const kWidth = 320;
export const kHeight = 200;

const env = process.env;
export const webDir = env.FALLDOWNS_WEB_DIR;
export const nativeBuild = env.FALLDOWNS_NATIVE;
const timeFactor = Number(env.FALLDOWNS_TIME_FACTOR || 1);
export const engineName = env.FALLDOWNS_ENGINE || 'chromium';
export const engine = kEngines[engineName];
if (!engine) throw new Error(`FALLDOWNS_ENGINE=${engineName}: not one of ${Object.keys(kEngines).join(', ')}`);

// A test of what only some engines' drivers offer (`needs`, of
// kEngines' `offers`) is skipped, with the reason, in the others.
export function test(name, options, fn) {
  if (typeof options === 'function') return nodeTest(name, options);
  const lacking = (options.needs || []).filter((need) => !engine.offers.includes(need));
  const skip = lacking.length ? `${engineName}: ${lacking.map((need) => kLacks[need]).join('; ')}` : false;
  return nodeTest(name, { skip }, fn);
}

// A wait for a condition: a generous limit, as a loaded two-core machine
// may take seconds for what takes milliseconds here.
export function seconds(s) {
  return s * 1000 * timeFactor;
}

export async function waitFor(what, condition, { timeout = seconds(30), every = 50 } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    last = await condition();
    if (last) return last;
    if (Date.now() > end) throw new Error(`waited ${timeout / 1000} s for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, every));
  }
}

// ---- the page, served ------------------------------------------------------

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.json': 'application/json',
};

// What a test's page runs before any script of its own: its uncaught errors
// and its console's warnings and errors kept in window.testErrors and
// window.testWarnings, whatever the engine, then the context's own scripts.
function recordProblems() {
  window.testErrors = [];
  window.testWarnings = [];
  window.addEventListener('error', (event) => window.testErrors.push(String(event.message)));
  window.addEventListener('unhandledrejection', (event) => window.testErrors.push(String(event.reason)));
  for (const [type, list] of [['warn', window.testWarnings], ['error', window.testErrors]]) {
    const write = console[type];
    console[type] = (...args) => {
      list.push(args.map(String).join(' '));
      write.apply(console, args);
    };
  }
}

// Serves `dir` on 127.0.0.1 at a port the system picks. `within(scripts)`
// gives an address under which the page's index.html first runs
// `scripts` (sources of functions of no arguments): a context's own
// address, so that every engine runs them as the page loads.
// `hold(name)` keeps the file `name` from the page until the function it
// returns is called, as a slow network would.
export async function serve(dir = webDir) {
  const prefixes = [];
  const held = new Map();
  const server = createServer(async (request, response) => {
    let path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    let scripts = null;
    const prefixed = /^\/~(\d+)(\/.*)$/.exec(path);
    if (prefixed && prefixes[Number(prefixed[1])]) {
      scripts = prefixes[Number(prefixed[1])];
      path = prefixed[2];
    }
    const file = normalize(join(dir, path.endsWith('/') ? path + 'index.html' : path));
    let size = -1;
    try {
      if (file.startsWith(normalize(dir) + sep) && statSync(file).isFile()) size = statSync(file).size;
    } catch {}
    if (size < 0) {
      response.writeHead(404).end();
      return;
    }
    const name = file.slice(normalize(dir).length + 1);
    if (held.has(name)) await held.get(name).promise;
    let body = readFileSync(file);
    if (scripts && extname(file) === '.html') {
      const head = scripts.map((source) => `<script>(${source})();</script>`).join('');
      body = Buffer.from(body.toString().replace('<head>', `<head>${head}`));
    }
    response.writeHead(200, {
      'Content-Type': kTypes[extname(file)] || 'application/octet-stream',
      'Content-Length': body.length,
      'Cache-Control': 'no-store',
    });
    response.end(body);
  });
  // Keep-alive sockets end with the server, so an offline page is offline.
  const sockets = new Set();
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  server.unref();
  const url = `http://127.0.0.1:${server.address().port}/`;
  return {
    url,
    hold(name) {
      let release;
      const promise = new Promise((resolve) => { release = resolve; });
      held.set(name, { promise });
      return () => {
        held.delete(name);
        release();
      };
    },
    within(scripts) {
      prefixes.push([recordProblems.toString(), ...scripts]);
      return `${url}~${prefixes.length - 1}/`;
    },
    close: () => new Promise((resolve) => {
      server.close(resolve);
      for (const socket of sockets) socket.destroy();
    }),
  };
}

// One server and one browser for the tests of a file, started before the
// first and closed after the last. A context's pages are opened at its
// own address (`context.url`), under which its init scripts run first.
export function usePage() {
  let server, browser;
  before(async () => {
    server = await serve();
    browser = await engine.launch({ timeout: seconds(60) });
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  return {
    get url() { return server.url; },
    get server() { return server; },
    // `own`: a server of the context's own instead of the file's.
    async newContext(device, { own = server } = {}) {
      const context = await browser.newContext(device);
      const scripts = [];
      let url = null;
      return {
        native: context.native,
        device,
        // Runs `fn` in every page of the context before the page's own
        // scripts; only before the first page is opened.
        addInitScript(fn) {
          if (url) throw new Error('an init script after the context\'s first page');
          scripts.push(fn.toString());
        },
        get url() {
          url ??= own.within(scripts);
          return url;
        },
        async newPage() {
          const page = await context.newPage();
          page.context = this;
          page.viewportSize = () => device.viewport;
          return page;
        },
        close: () => context.close(),
      };
    },
  };
}

// The arrow keys, as `move` for moveCatcher and playFor.
export const arrowKeys = (page) => (direction) => press(page, direction < 0 ? 'ArrowLeft' : 'ArrowRight');

// Debian's chromium through playwright-core itself, for the page's
// figures (bench/web_page.mjs).
export async function launch() {
  return (await kEngines.chromium.launch({ timeout: seconds(60) })).native;
}

export const kDesktop = { viewport: { width: 1280, height: 960 } };
// A phone held sideways.
export const kPhone = {
  viewport: { width: 844, height: 390 },
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true,
};

// Opens the game in `context` and waits until its canvas shows the title
// with `highScore`; with `title` false, until the game has shown a frame.
// `url` is the page's address for a context that has none of its own.
export async function openGame(context, { url = context.url, query = '', highScore = null, title = true } = {}) {
  const page = await context.newPage();
  await page.goto(url + query);
  if (title) {
    await waitForTitle(page, highScore);
  } else {
    await waitFor('a first frame', () => page.evaluate(() => window.falldowns.frames > 0));
  }
  return page;
}

// The page's uncaught errors and console errors, and its console's
// warnings, since it was last loaded.
export const errorsOf = (page) => page.evaluate(() => window.testErrors);
export const warningsOf = (page) => page.evaluate(() => window.testWarnings);

// ---- the canvas, as the picture --------------------------------------------

// Where the 320x200 picture lies on the page, in CSS pixels: the canvas's
// box, which the page keeps at 4:3.
export async function pictureRect(page) {
  return (await layout(page)).picture;
}

// The picture's box, the fullscreen button's (none when it is not shown)
// and the page's width, in CSS pixels.
function layout(page) {
  return page.evaluate(() => {
    const box = (element) => {
      if (!element || element.getClientRects().length === 0) return null;
      const { x, y, width, height } = element.getBoundingClientRect();
      return { x, y, width, height };
    };
    return { picture: box(document.getElementById('screen')), button: box(document.getElementById('fullscreen')),
             width: document.documentElement.clientWidth };
  });
}

// The picture on the screen now: one RGB value for each of its pixels, taken
// at the pixel's centre from a shot of the page, which is what a player
// sees. The centres come out unmixed where a picture pixel is some five of
// the screen's wide, as on kDesktop and kPhone; at less the scaling may
// blend the finest lines. The pixels under the fullscreen button, which
// may lie over the picture's corner, are `hidden` (1), and differ from no
// reference.
export async function readPicture(page) {
  const { picture: rect, button, width } = await layout(page);
  const shot = decodePng(await page.screenshot());
  const scale = shot.width / width;
  const rgb = new Uint8Array(kWidth * kHeight * 3);
  const hidden = new Uint8Array(kWidth * kHeight);
  for (let y = 0; y < kHeight; ++y) {
    const cy = rect.y + ((y + 0.5) * rect.height) / kHeight;
    const sy = Math.min(shot.height - 1, Math.floor(cy * scale));
    for (let x = 0; x < kWidth; ++x) {
      const cx = rect.x + ((x + 0.5) * rect.width) / kWidth;
      const sx = Math.min(shot.width - 1, Math.floor(cx * scale));
      const from = (sy * shot.width + sx) * 4;
      rgb.set(shot.rgba.subarray(from, from + 3), (y * kWidth + x) * 3);
      if (button && cx >= button.x - 1 && cx < button.x + button.width + 1 && cy >= button.y - 1 &&
          cy < button.y + button.height + 1) {
        hidden[y * kWidth + x] = 1;
      }
    }
  }
  return { rgb, rect, hidden };
}

// The picture in a decoded image of the whole of it at any size, as
// readPicture gives it: each pixel's colour at its centre.
export function pictureOf(image) {
  const rgb = new Uint8Array(kWidth * kHeight * 3);
  for (let y = 0; y < kHeight; ++y) {
    const sy = Math.floor(((y + 0.5) * image.height) / kHeight);
    for (let x = 0; x < kWidth; ++x) {
      const sx = Math.floor(((x + 0.5) * image.width) / kWidth);
      const from = (sy * image.width + sx) * 4;
      rgb.set(image.rgba.subarray(from, from + 3), (y * kWidth + x) * 3);
    }
  }
  return { rgb };
}

// A picture pixel's centre on the page, in CSS pixels, for taps and clicks.
export function pagePoint(rect, x, y) {
  return { x: rect.x + ((x + 0.5) * rect.width) / kWidth, y: rect.y + ((y + 0.5) * rect.height) / kHeight };
}

// ---- what the picture shows ------------------------------------------------

// fall.pic: the palette index of every pixel, and so where each element is.
let indices;
export function pictureIndices() {
  indices ??= readFileSync(join(nativeBuild, 'fall.pic'));
  return indices;
}

// The pixels of one palette index whose four neighbours share it: where a
// scaled picture shows that index's colour unmixed.
const interiors = new Map();
export function interiorPixels(index) {
  if (!interiors.has(index)) {
    const pic = pictureIndices();
    const at = (x, y) => pic[y * kWidth + x];
    const found = [];
    for (let y = 1; y < kHeight - 1; ++y) {
      for (let x = 1; x < kWidth - 1; ++x) {
        if (at(x, y) === index && at(x - 1, y) === index && at(x + 1, y) === index &&
            at(x, y - 1) === index && at(x, y + 1) === index) {
          found.push(y * kWidth + x);
        }
      }
    }
    if (found.length === 0) throw new Error(`fall.pic has no inner pixel of index ${index}`);
    interiors.set(index, found);
  }
  return interiors.get(index);
}

// An element is shown in black and hidden in the LCD's grey.
export function isShown(picture, index) {
  const pixels = interiorPixels(index);
  let dark = 0;
  for (const p of pixels) {
    const [r, g, b] = picture.rgb.subarray(p * 3, p * 3 + 3);
    if (r + g + b < 150) ++dark;
  }
  return dark * 2 > pixels.length;
}

// 1..3, or 0 when no catcher is shown (the title screen).
export function catcherPosition(picture) {
  return [1, 2, 3].find((position) => isShown(picture, position)) ?? 0;
}

export const kLaneCells = { 1: 5, 2: 4, 3: 5 };
export function laneCells(picture) {
  const cells = [];
  for (const lane of [1, 2, 3]) {
    for (let cell = 1; cell <= kLaneCells[lane]; ++cell) {
      if (isShown(picture, 10 * lane + cell)) cells.push({ lane, cell });
    }
  }
  return cells;
}

// The score's three digits as the game lights their segments; a digit that
// lights no known pattern reads as NaN.
const kDigitSegments = [0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f];
export function readScore(picture) {
  let score = 0;
  for (const base of [60, 70, 80]) {
    let lit = 0;
    for (let segment = 1; segment <= 7; ++segment) {
      if (isShown(picture, base + segment)) lit |= 1 << (segment - 1);
    }
    score = score * 10 + (kDigitSegments.indexOf(lit) >= 0 ? kDigitSegments.indexOf(lit) : NaN);
  }
  return score;
}

// ---- the headless host's view, to hold the page against --------------------

// The headless game's title screen a second in, with `highScore` in its
// high.dat: { rgb, textColours }, textColours being the colours a drawn
// text's pixels take (its shades vary with the seed).
export function headlessShot({ highScore = null } = {}) {
  const work = mkdtempSync(join(tmpdir(), 'falldowns-web-'));
  try {
    writeFileSync(join(work, 'fall.pic'), pictureIndices());
    if (highScore !== null) writeFileSync(join(work, 'high.dat'), `${highScore}\r\n`);
    writeFileSync(join(work, 'script'), '1 shot shot.png\n1.1 quit\n');
    execFileSync(join(nativeBuild, 'falldowns'), [], {
      cwd: work,
      env: { ...env, FALLDOWNS_HOST: 'headless', FALLDOWNS_INPUT: 'script', FALLDOWNS_TRACE: 'trace',
             FALLDOWNS_SEED: '1' },
      stdio: 'ignore',
    });
    const shot = decodePng(readFileSync(join(work, 'shot.png')));
    const dac = new Map();
    for (const line of readFileSync(join(work, 'trace'), 'latin1').split('\n')) {
      const words = line.split(' ');
      if (words[1] === 'palette') dac.set(Number(words[2]), words.slice(3, 6).map(Number));
    }
    const textColours = new Set();
    for (let index = 213; index <= 238; ++index) {
      const level = (c) => (c << 2) | (c >> 4);
      textColours.add(dac.get(index).map(level).join());
    }
    return { rgb: pictureOf(shot).rgb, textColours };
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

// The pixels where the page's picture differs from the headless host's,
// but for a drawn text's shading, which comes from the seed. Colours may be
// off by a little: the page's scaling blends what it must.
export function differences(picture, reference, { tolerance = 6 } = {}) {
  const near = (colour, rgb, p) =>
    Math.abs(colour[0] - rgb[p * 3]) <= tolerance && Math.abs(colour[1] - rgb[p * 3 + 1]) <= tolerance &&
    Math.abs(colour[2] - rgb[p * 3 + 2]) <= tolerance;
  const textColours = [...reference.textColours].map((c) => c.split(',').map(Number));
  const isText = (rgb, p) => textColours.some((c) => near(c, rgb, p));
  const found = [];
  for (let p = 0; p < kWidth * kHeight; ++p) {
    if (picture.hidden?.[p]) continue;
    const same = near(reference.rgb.subarray(p * 3, p * 3 + 3), picture.rgb, p);
    if (!same && !(isText(reference.rgb, p) && isText(picture.rgb, p))) {
      found.push({ x: p % kWidth, y: Math.floor(p / kWidth) });
    }
  }
  return found;
}

// Waits until the page shows the title screen: the headless host's title
// with the same high score, in every pixel. `highScore` may be a list of the
// scores it may be; returns the one found.
export async function waitForTitle(page, highScore = null) {
  const candidates = Array.isArray(highScore) ? highScore : [highScore];
  const references = candidates.map((score) => headlessShot({ highScore: score }));
  let last = [];
  let found;
  try {
    await waitFor('the title screen', async () => {
      const picture = await readPicture(page);
      const all = references.map((reference) => differences(picture, reference));
      found = all.findIndex((d) => d.length === 0);
      last = all[0];
      return found >= 0;
    }, { timeout: seconds(60), every: 200 });
  } catch (error) {
    error.message += ` with High: ${candidates.join(' or ')}: ${last.length} pixels differ from ` +
                     `${candidates[0]}'s, first at ${JSON.stringify(last.slice(0, 5))}`;
    throw error;
  }
  return candidates[found];
}

// A key held as a person holds it: long enough for the game's 70 passes a
// second to see it.
export async function press(page, key, { hold = 80 } = {}) {
  await page.keyboard.down(key);
  await new Promise((resolve) => setTimeout(resolve, hold));
  await page.keyboard.up(key);
}

// A chord such as 'Control+r': the keys down in order, up in reverse.
export async function chord(page, keys) {
  const list = keys.split('+');
  for (const key of list) await page.keyboard.down(key);
  for (const key of list.reverse()) await page.keyboard.up(key);
}

// chromium's own protocol for `page` (tests that need 'cdp').
export const cdpOf = (page) => page.context.native.newCDPSession(page.native);

// A key pressed on another layout, through the page's CDP session `cdp`:
// `key` the letter it gives, `code` where it lies on a US keyboard; held
// as press() holds one.
export async function pressOnLayout(cdp, key, code, { hold = 80 } = {}) {
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code });
  await new Promise((resolve) => setTimeout(resolve, hold));
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code });
}

// Plays until the score reaches `points`: the catcher goes under the figure
// nearest to being judged. `move(direction)` moves it one place (-1 left).
export async function playFor(page, points, move, { timeout = seconds(120) } = {}) {
  const kJudged = { 1: 5, 2: 4, 3: 3 };
  return waitFor(`a score of ${points}`, async () => {
    const picture = await readPicture(page);
    const score = readScore(picture);
    if (score >= points) return score;
    const position = catcherPosition(picture);
    const next = laneCells(picture)
      .filter(({ lane, cell }) => cell <= kJudged[lane])
      .sort((a, b) => kJudged[a.lane] - a.cell - (kJudged[b.lane] - b.cell))[0];
    if (position && next && next.lane !== position) await move(Math.sign(next.lane - position));
    return false;
  }, { timeout, every: 20 });
}

// "Pause" or "Game Over": the game's messages, drawn in the red of its
// texts in the middle of the LCD, where no element lies.
export function showsMessage(picture) {
  let red = 0;
  for (let y = 95; y < 112; ++y) {
    for (let x = 128; x < 200; ++x) {
      const [r, g, b] = picture.rgb.subarray((y * kWidth + x) * 3, (y * kWidth + x) * 3 + 3);
      if (r > 60 && g < 40 && b < 40) ++red;
    }
  }
  return red > 40;
}

// Waits until `look(picture)` holds of the page's picture; returns that
// picture.
export const waitForPicture = (page, what, look, options) => waitFor(what, shows(page, look), options);

// Moves the catcher to `position` by `move(direction)`, looking after each
// move; a miss meanwhile puts it back in the middle, so it looks again.
export async function moveCatcher(page, position, move) {
  await waitFor(`the catcher at ${position}`, async () => {
    const now = catcherPosition(await readPicture(page));
    if (now === position) return true;
    if (now) await move(Math.sign(position - now));
    return false;
  });
}

// Records each key the page's other ways in (touch, gamepad) hand the game,
// as "NAME down" or "NAME up", in window.keyLog; with `forward` false the
// game does not get them.
export async function recordKeys(page, { forward = true } = {}) {
  await page.evaluate((forward) => {
    const key = window.falldowns.key;
    window.keyLog = [];
    window.falldowns.key = (name, down) => {
      window.keyLog.push(`${name} ${down ? 'down' : 'up'}`);
      return forward ? key.call(window.falldowns, name, down) : true;
    };
  }, forward);
}
export const keyLog = (page) => page.evaluate(() => window.keyLog);

// The page hidden, as behind another tab, or seen again, as the browser
// tells it.
export function setHidden(page, hidden) {
  return page.evaluate((hidden) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
    Object.defineProperty(document, 'visibilityState', {
      configurable: true,
      get: () => (hidden ? 'hidden' : 'visible'),
    });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

// Waits for two of the page's animation frames: whatever looks once a frame
// has looked since.
export const nextFrames = (page) =>
  page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));

// Does `act` until `look()` holds, and again each `every` that it does not:
// on a machine too busy to run the page for a while, the page skips the
// time it missed (as the game stands still), and a short press that falls
// in it may reach the game too late to be seen. Returns what `look` gave.
export async function until(what, act, look, { every = seconds(4), timeout = seconds(60) } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    await act();
    const again = Date.now() + every;
    for (;;) {
      const seen = await look();
      if (seen) return seen;
      if (Date.now() > end) throw new Error(`waited ${timeout / 1000} s for ${what}`);
      if (Date.now() > again) break;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
}

// `look(picture)` of the page's picture now, as a condition for until().
export const shows = (page, look) => async () => {
  const picture = await readPicture(page);
  return look(picture) ? picture : null;
};

// From the title into a round by `act` (E, however it is pressed; by
// default the key).
export async function startRound(page, act = () => press(page, 'e')) {
  return until('a round, the catcher in the middle', act, shows(page, (p) => catcherPosition(p) === 2));
}

// From a round to "Game Over" by `act` (Esc); a second Esc where the first
// was slow to be seen ends "Game Over" at once, so the title counts too.
export async function endRound(page, act) {
  return until('"Game Over"', act, shows(page, (p) => showsMessage(p) || catcherPosition(p) === 0));
}
