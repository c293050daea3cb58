// The page under Lighthouse (npm's, at the version bench/lighthouse's
// package-lock.json pins) in Debian's chromium, on the desktop and the
// mobile presets: its scores and its loading figures, the median of a few
// runs each.
//   node bench/web_lighthouse.mjs LIGHTHOUSE_BIN
// With the folders the browser tests use (tests/web/harness.mjs); the web
// build's target web-lighthouse sets them.
import { execFile, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

import * as h from '../tests/web/harness.mjs';

const kRuns = 3;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const [bin] = process.argv.slice(2);
if (!bin) {
  console.error('usage: web_lighthouse.mjs LIGHTHOUSE_BIN');
  process.exit(64);
}
const chromium = process.env.FALLDOWNS_CHROMIUM || '/usr/bin/chromium';
const server = await h.serve();
const work = mkdtempSync(join(tmpdir(), 'falldowns-lighthouse-'));
try {
  console.log(`Lighthouse ${execFileSync(bin, ['--version']).toString().trim()}, ` +
              `${execFileSync(chromium, ['--version']).toString().trim()}, ${kRuns} runs a preset`);
  console.log('preset   performance accessibility best-practices  layout shift  first paint  largest paint  blocking');
  for (const preset of ['desktop', 'mobile']) {
    const runs = [];
    for (let run = 0; run < kRuns; ++run) {
      const out = join(work, `${preset}-${run}.json`);
      // Run beside this process, whose server serves the page.
      await promisify(execFile)(bin, [server.url, ...(preset === 'desktop' ? ['--preset=desktop'] : []),
                         // Root in CI: chromium's sandbox needs a user namespace it may not get.
                         '--chrome-flags=--headless=new --no-sandbox --disable-background-networking',
                         '--output=json', `--output-path=${out}`, '--quiet'],
                   { env: { ...process.env, CHROME_PATH: chromium } });
      runs.push(JSON.parse(readFileSync(out, 'utf8')));
    }
    const score = (name) => median(runs.map((r) => r.categories[name].score)).toFixed(2);
    const value = (name) => median(runs.map((r) => r.audits[name].numericValue));
    console.log(`${preset.padEnd(8)} ${score('performance').padStart(11)} ${score('accessibility').padStart(13)} ` +
                `${score('best-practices').padStart(14)} ${value('cumulative-layout-shift').toFixed(3).padStart(13)} ` +
                `${(value('first-contentful-paint').toFixed(0) + ' ms').padStart(12)} ` +
                `${(value('largest-contentful-paint').toFixed(0) + ' ms').padStart(14)} ` +
                `${(value('total-blocking-time').toFixed(0) + ' ms').padStart(9)}`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
  await server.close();
}
