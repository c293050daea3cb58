// The page without a network: after a first visit its service worker has
// kept its files and the game, so it plays offline; a new build's files
// replace the old ones whole.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import * as h from './harness.mjs';
import { decodePng } from './png.mjs';

const { test } = h;
const web = h.usePage();

// A copy of the built page, served on a server of its own, which the test
// may change (a new build) and stop (no network).
async function ownPage() {
  const dir = mkdtempSync(join(tmpdir(), 'falldowns-offline-'));
  cpSync(h.webDir, dir, { recursive: true });
  const server = await h.serve(dir);
  const context = await web.newContext(h.kDesktop, { own: server });
  return { dir, server, context, done: async () => {
    await context.close();
    await server.close();
    rmSync(dir, { recursive: true, force: true });
  } };
}

// The page's caches once its service worker runs it, and the files the
// newest holds.
async function kept(page) {
  return h.waitFor('the service worker to keep the page', () => page.evaluate(async () => {
    if (!navigator.serviceWorker.controller) return null;
    const names = await caches.keys();
    const files = await Promise.all(names.map(async (name) => (await (await caches.open(name)).keys()).length));
    return { names, files };
  }));
}

const cacheName = (dir) => /const kCache = '([^']+)'/.exec(readFileSync(join(dir, 'service_worker.js'), 'utf8'))[1];

test('after a first visit the game plays without a network', async () => {
  const own = await ownPage();
  const page = await h.openGame(own.context);
  const { names, files } = await kept(page);
  assert.deepEqual(names, [cacheName(own.dir)]);
  // Every file the service worker names is in its cache.
  const listed = /const kFiles = \[([^\]]*)\]/.exec(readFileSync(join(own.dir, 'service_worker.js'), 'utf8'))[1];
  assert.equal(files[0], listed.split(',').length);

  await own.server.close();
  await page.reload();
  await h.waitForTitle(page);
  await h.startRound(page);
  await h.waitForPicture(page, 'a figure', (p) => h.laneCells(p).length > 0);
  assert.deepEqual(await h.errorsOf(page), []);
  await own.done();
});

test('a new build replaces the kept files whole', async () => {
  const own = await ownPage();
  const page = await h.openGame(own.context);
  const first = cacheName(own.dir);
  await kept(page);

  // The new build: another page, and so another cache's name.
  const second = 'falldowns-0123456789abcdef';
  const worker = join(own.dir, 'service_worker.js');
  writeFileSync(worker, readFileSync(worker, 'utf8').replace(first, second));
  const index = join(own.dir, 'index.html');
  writeFileSync(index, readFileSync(index, 'utf8').replace('<title>', '<meta name="build" content="2"><title>'));
  await page.reload();
  await h.waitFor('the new build kept, the old one gone', () => page.evaluate(async (second) =>
    JSON.stringify(await caches.keys()) === JSON.stringify([second]), second));

  await own.server.close();
  await page.reload();
  await h.waitForTitle(page);
  assert.equal(await page.evaluate(() => document.querySelector('meta[name=build]')?.content), '2');
  await own.done();
});

test('the home-screen app: its icons at the sizes it names, the maskable one filling its square', () => {
  const manifest = JSON.parse(readFileSync(join(h.webDir, 'falldowns.webmanifest'), 'utf8'));
  // The page is fit to the screen held either way.
  assert.equal(manifest.orientation, 'any');
  const sizes = new Set();
  for (const icon of manifest.icons) {
    const image = decodePng(readFileSync(join(h.webDir, icon.src)));
    assert.equal(`${image.width}x${image.height}`, icon.sizes, icon.src);
    sizes.add(`${icon.sizes} ${icon.purpose || 'any'}`);
    if (icon.purpose === 'maskable') {
      // Opaque to the edges, the picture within the circle a mask keeps.
      for (let i = 3; i < image.rgba.length; i += 4) assert.equal(image.rgba[i], 255, `${icon.src} is clear`);
      const at = (x, y) => image.rgba.subarray((y * image.width + x) * 4, (y * image.width + x) * 4 + 3);
      const r = image.width * 0.4;
      for (let a = 0; a < 360; a += 5) {
        const x = Math.round(image.width / 2 + r * Math.cos((a * Math.PI) / 180));
        const y = Math.round(image.height / 2 + r * Math.sin((a * Math.PI) / 180));
        assert.deepEqual([...at(x, y)], [0, 0, 0], `${icon.src}: the picture reaches past the mask at ${x},${y}`);
      }
    }
  }
  for (const wanted of ['192x192 any', '512x512 any', '512x512 maskable']) assert.ok(sizes.has(wanted), wanted);
});
