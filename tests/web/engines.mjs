// The three engines a player's browser is built on, each driven by the
// library that drives it best from here, behind one small interface: a
// browser makes contexts (a profile of their own: storage, service
// workers), a context makes pages, and a page evaluates, looks (a PNG of
// what it shows), types and, where the driver offers it, touches.
//
// | engine   | browser                  | driver                                    | touch | protocol |
// |----------|--------------------------|-------------------------------------------|-------|----------|
// | chromium | Debian's chromium        | playwright-core                           | yes   | CDP      |
// | firefox  | Debian's firefox-esr     | puppeteer-core over WebDriver BiDi        | yes   |          |
// | webkit   | Debian's WebKitGTK       | selenium-webdriver, WebKitWebDriver, Xvfb | no    |          |
//
// WebKitWebDriver carries out a touch action as a mouse's (its pointer
// events say "mouse"), so no test of touch runs in WebKit. Only chromium's
// protocol (CDP) reaches into the browser itself (a tab crashed, keys of
// another layout, the focus taken away): the tests of those run there.
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';

const env = process.env;
const modules = env.FALLDOWNS_NODE_MODULES;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The keys a test names (playwright's names) in each driver's words.
const kKeyWords = { Space: ' ' };

// A page of playwright's or puppeteer's, whose calls are much the same:
// `word` names a key in the driver's words, `shot` are the screenshot's
// options.
function ownPage(page, { timeout, word = (key) => key, shot = {} }) {
  return {
    native: page,
    goto: (url) => page.goto(url, { timeout }),
    reload: () => page.reload({ timeout }),
    close: () => page.close({ runBeforeUnload: true }),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    screenshot: () => page.screenshot(shot),
    keyboard: { down: (key) => page.keyboard.down(word(key)), up: (key) => page.keyboard.up(word(key)) },
    tap: (x, y) => page.touchscreen.tap(x, y),
    click: (x, y) => page.mouse.click(x, y),
  };
}

// ---- chromium, through playwright-core -------------------------------------

async function chromiumBrowser({ timeout }) {
  const { chromium } = await import(join(modules, 'playwright-core', 'index.mjs'));
  const browser = await chromium.launch({
    executablePath: env.FALLDOWNS_CHROMIUM || '/usr/bin/chromium',
    // Root in CI: chromium's sandbox needs a user namespace it may not get.
    chromiumSandbox: false,
    // Nothing but localhost is reachable here: no calls home.
    args: ['--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--disable-quic', '--no-first-run'],
    // Its sound goes to the test's own sound server (run.sh), to be heard.
    ignoreDefaultArgs: ['--mute-audio'],
    timeout,
  });
  return {
    native: browser,
    async newContext(device) {
      const context = await browser.newContext(device);
      return {
        native: context,
        async newPage() {
          const page = await context.newPage();
          return ownPage(page, { timeout, shot: { animations: 'allow', caret: 'initial' } });
        },
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

// ---- firefox, through puppeteer-core over WebDriver BiDi -------------------

async function firefoxBrowser({ timeout }) {
  const { default: puppeteer } = await import(join(modules, 'puppeteer-core', 'lib', 'esm', 'puppeteer',
                                                    'puppeteer-core.js'));
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: env.FALLDOWNS_FIREFOX || '/usr/bin/firefox-esr',
    headless: true,
    timeout,
    protocolTimeout: timeout * 2,
    // Nothing but localhost is reachable here: no updates, no reports.
    extraPrefsFirefox: {
      'app.update.enabled': false,
      'datareporting.policy.dataSubmissionEnabled': false,
      'toolkit.telemetry.enabled': false,
      'browser.safebrowsing.malware.enabled': false,
      'browser.safebrowsing.phishing.enabled': false,
      'network.captive-portal-service.enabled': false,
      // Sound from a key, as a person's key gives leave to play, and an
      // output that plays whatever the machine has for a sound card.
      'media.autoplay.default': 0,
      'media.autoplay.block-webaudio': false,
    },
  });
  return {
    native: browser,
    async newContext(device) {
      const context = await browser.createBrowserContext();
      return {
        native: context,
        async newPage() {
          const page = await context.newPage();
          page.setDefaultTimeout(timeout);
          const { viewport, deviceScaleFactor = 1, isMobile = false, hasTouch = false } = device;
          await page.setViewport({ ...viewport, deviceScaleFactor, isMobile, hasTouch });
          return ownPage(page, { timeout, word: (key) => kKeyWords[key] ?? key });
        },
        close: () => context.close(),
      };
    },
    close: () => browser.close(),
  };
}

// ---- WebKitGTK, through selenium-webdriver and WebKitWebDriver -------------

// WebKitWebDriver runs one session at a time, each a browser of its own:
// a context here is a driver and its session, with one page.
async function webkitBrowser({ timeout }) {
  const webdriver = await import(join(modules, 'selenium-webdriver', 'index.js'));
  const { DriverService } = await import(join(modules, 'selenium-webdriver', 'remote', 'index.js'));
  const { findFreePort } = await import(join(modules, 'selenium-webdriver', 'net', 'portprober.js'));
  const { Key } = webdriver;
  const driverPath = env.FALLDOWNS_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
  const browserPath = env.FALLDOWNS_WEBKIT_BROWSER || minibrowser();
  const words = {
    ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT, ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN,
    Escape: Key.ESCAPE, Enter: Key.ENTER, Space: ' ', Control: Key.CONTROL, Shift: Key.SHIFT, Alt: Key.ALT,
    F5: Key.F5, F9: Key.F9, F11: Key.F11, F12: Key.F12,
  };
  const word = (key) => words[key] ?? key;
  // WebDriver hands a function its arguments as `arguments`.
  const script = (fn, arg) => `return (${fn})(arguments[0]);`;
  const open = new Set();
  return {
    native: null,
    async newContext(device) {
      const port = await findFreePort();
      const service = new DriverService(driverPath, { loopback: true, port, args: [`--port=${port}`] });
      const server = await service.start(timeout);
      const capabilities = new webdriver.Capabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: browserPath, args: ['--automation'] },
      });
      const driver = await new webdriver.Builder().usingServer(server).withCapabilities(capabilities).build();
      await driver.manage().setTimeouts({ script: timeout, pageLoad: timeout });
      // The window's size such that the page inside it is the device's.
      const { width, height } = device.viewport;
      await driver.manage().window().setRect({ width, height });
      const inner = await driver.executeScript('return [innerWidth, innerHeight];');
      await driver.manage().window().setRect({ width: 2 * width - inner[0], height: 2 * height - inner[1] });
      const context = {
        native: driver,
        async newPage() {
          return {
            native: driver,
            goto: (url) => driver.get(url),
            reload: () => driver.navigate().refresh(),
            // The tab is closed, and the context's next page opens in a
            // new one, as its one session needs a window.
            async close() {
              const closing = await driver.getWindowHandle();
              await driver.switchTo().newWindow('tab');
              const opened = await driver.getWindowHandle();
              await driver.switchTo().window(closing);
              await driver.close();
              await driver.switchTo().window(opened);
            },
            async evaluate(fn, arg) {
              // A promise is waited for, as the other drivers do.
              const result = await driver.executeAsyncScript(
                `const done = arguments[arguments.length - 1];
                 Promise.resolve((${fn})(arguments[0])).then((value) => done({ value }),
                                                             (error) => done({ error: String(error) }));`, arg);
              if (result && 'error' in result) throw new Error(result.error);
              return result?.value;
            },
            screenshot: async () => Buffer.from(await driver.takeScreenshot(), 'base64'),
            keyboard: {
              down: (key) => driver.actions({ async: true }).keyDown(word(key)).perform(),
              up: (key) => driver.actions({ async: true }).keyUp(word(key)).perform(),
            },
            tap: null,
            click: (x, y) => driver.actions({ async: true })
              .move({ x: Math.round(x), y: Math.round(y), origin: webdriver.Origin.VIEWPORT }).click().perform(),
          };
        },
        async close() {
          open.delete(context);
          await driver.quit().catch(() => {});
          await service.kill();
        },
      };
      open.add(context);
      return context;
    },
    async close() {
      for (const context of [...open]) await context.close();
    },
  };
}

function minibrowser() {
  for (const dir of ['/usr/lib/x86_64-linux-gnu', '/usr/lib/aarch64-linux-gnu', '/usr/lib']) {
    const path = join(dir, 'webkit2gtk-4.1', 'MiniBrowser');
    if (existsSync(path)) return path;
  }
  try {
    return join(execFileSync('dpkg-architecture', ['-qDEB_HOST_MULTIARCH']).toString().trim(), 'MiniBrowser');
  } catch {
    return 'MiniBrowser';
  }
}

// What each engine offers a test: `touch`, a finger's taps; `cdp`,
// chromium's own protocol.
export const kEngines = {
  chromium: { launch: chromiumBrowser, offers: ['touch', 'cdp'] },
  firefox: { launch: firefoxBrowser, offers: ['touch'] },
  webkit: { launch: webkitBrowser, offers: [] },
};

export const kLacks = {
  touch: 'WebKitWebDriver carries out a touch action as a mouse\'s',
  cdp: 'only chromium\'s own protocol reaches into the browser for this',
};

export { sleep };
