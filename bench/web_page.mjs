// The page in headless chromium, measured, or pictured for the README.
//   node bench/web_page.mjs figures    the page's size, its load time to the
//                                      first frame, its CPU on the title
//   node bench/web_page.mjs pictures DIR   web-desktop.png, web-phone.png and
//                                      web-phone-upright.png
// With the folders the browser tests use (tests/web/harness.mjs); the web
// build's targets web-figures and web-pictures set them.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import * as h from '../tests/web/harness.mjs';
import { decodePng } from '../tests/web/png.mjs';

const kRuns = 5;
const kCpuSeconds = 10;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function sizes() {
  let raw = 0, packed = 0;
  const names = readdirSync(h.webDir).filter((name) => statSync(join(h.webDir, name)).isFile()).sort();
  const width = Math.max(...names.map((name) => name.length));
  const row = (name, bytes, gz) => `  ${name.padEnd(width)} ${String(bytes).padStart(9)} ${String(gz).padStart(9)}`;
  const rows = [];
  for (const name of names) {
    const bytes = readFileSync(join(h.webDir, name));
    const gz = gzipSync(bytes, { level: 9 }).length;
    rows.push(row(name, bytes.length, gz));
    raw += bytes.length;
    packed += gz;
  }
  console.log(`Page: ${(raw / 1024).toFixed(0)} KiB, ${(packed / 1024).toFixed(0)} KiB with gzip -9`);
  console.log(`${row('file', 'bytes', 'gzip')}\n${rows.join('\n')}`);
}

// From the start of the navigation to the first animation frame after the
// game's first present, and what that frame shows.
async function loadTimes(browser, server) {
  const first = [];
  let title = true;
  const reference = h.headlessShot();
  for (let run = 0; run < kRuns; ++run) {
    const context = await browser.newContext(h.kDesktop);
    await context.addInitScript(() => {
      const look = () => {
        if (window.falldowns && window.falldowns.frames > 0) {
          window.firstFrame = performance.now();
          window.firstImage = document.getElementById('screen').toDataURL();
        } else {
          requestAnimationFrame(look);
        }
      };
      requestAnimationFrame(look);
    });
    const page = await context.newPage();
    await page.goto(server.url);
    await h.waitFor('a first frame', () => page.evaluate(() => window.firstFrame));
    first.push(await page.evaluate(() => window.firstFrame));
    const url = await page.evaluate(() => window.firstImage);
    const picture = h.pictureOf(decodePng(Buffer.from(url.slice(url.indexOf(',') + 1), 'base64')));
    title &&= h.differences(picture, reference).length === 0;
    await context.close();
  }
  const list = first.map((v) => v.toFixed(0)).join(', ');
  console.log(`Load to the first frame: median ${median(first).toFixed(0)} ms (${list}); ` +
              `${title ? 'every' : 'not every'} first frame is the whole title screen`);
}

// CPU time of chromium's processes over kCpuSeconds, by the browser's own
// count, as a share of one core: an empty page, then the title screen.
async function cpu(browser, server) {
  const cdp = await browser.newBrowserCDPSession();
  const times = async () => {
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    return processInfo;
  };
  const share = async () => {
    const before = await times();
    await sleep(kCpuSeconds * 1000);
    const after = await times();
    const byType = {};
    for (const process of after) {
      const was = before.find((p) => p.id === process.id);
      const used = process.cpuTime - (was ? was.cpuTime : 0);
      byType[process.type] = (byType[process.type] || 0) + used;
    }
    const total = Object.values(byType).reduce((a, b) => a + b, 0);
    const parts = Object.entries(byType).map(([type, s]) => `${type} ${((100 * s) / kCpuSeconds).toFixed(2)} %`);
    return `${((100 * total) / kCpuSeconds).toFixed(2)} % (${parts.join(', ')})`;
  };
  const context = await browser.newContext(h.kDesktop);
  const page = await context.newPage();
  await page.goto('about:blank');
  await sleep(2000);
  console.log(`CPU over ${kCpuSeconds} s, an empty page: ${await share()}`);
  await page.goto(server.url);
  await h.waitForTitle(page);
  await sleep(2000);
  console.log(`CPU over ${kCpuSeconds} s, the title screen: ${await share()}`);
  await context.close();
}

async function pictures(browser, server, folder) {
  // A desktop's window, wider than 4:3.
  let context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
  let page = await h.openGame(context, { url: server.url });
  await page.screenshot({ path: join(folder, 'web-desktop.png') });
  await context.close();

  // A phone held sideways and upright, in a round.
  const sideways = { ...h.kPhone, deviceScaleFactor: 2 };
  const upright = { ...sideways, viewport: { width: h.kPhone.viewport.height, height: h.kPhone.viewport.width } };
  for (const [device, name] of [[sideways, 'web-phone.png'], [upright, 'web-phone-upright.png']]) {
    context = await browser.newContext(device);
    page = await h.openGame(context, { url: server.url, title: device === sideways });
    const key = await page.locator('.touch-key[data-key="E"]').boundingBox();
    await page.touchscreen.tap(key.x + key.width / 2, key.y + key.height / 2);
    // Upright the picture is too small to be read back pixel by pixel.
    if (device === sideways) {
      await h.waitForPicture(page, 'a figure', (p) => h.catcherPosition(p) > 0 && h.laneCells(p).length > 0);
    } else {
      await sleep(3000);
    }
    await page.screenshot({ path: join(folder, name) });
    await context.close();
  }
  console.log(`Wrote web-desktop.png, web-phone.png and web-phone-upright.png in ${folder}`);
}

const [mode, folder] = process.argv.slice(2);
if (mode !== 'figures' && !(mode === 'pictures' && folder)) {
  console.error('usage: web_page.mjs figures | pictures FOLDER');
  process.exit(64);
}
const server = await h.serve();
const browser = await h.launch();
try {
  if (mode === 'figures') {
    console.log(`chromium ${browser.version()}, headless, ${kRuns} loads`);
    sizes();
    await loadTimes(browser, server);
    await cpu(browser, server);
  } else {
    await pictures(browser, server, folder);
  }
} finally {
  await browser.close();
  await server.close();
}
