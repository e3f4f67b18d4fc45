// The three browser engines a person may have, each driven as its tools
// drive it, behind one small set of calls: Chromium and Firefox ESR through
// puppeteer-core (the DevTools protocol and WebDriver BiDi), WebKitGTK through
// selenium-webdriver and WebKitWebDriver, which starts its MiniBrowser
// (under the X display the caller provides). Every browser is the system's:
// none is downloaded.
//
//   const engine = await launch("firefox");
//   const page = await engine.open(url);
//   await page.pick(0, file); await page.click("#extract"); ...
//   await page.close(); await engine.close();
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { Builder, By, Key } from "selenium-webdriver";

export const ENGINES = ["chromium", "firefox", "webkit"];

const work = fs.mkdtempSync(path.join(os.tmpdir(), "carcolor-engines-"));
// The WebDriver servers started and not yet stopped: a test that fails
// before it closes its page leaves one, which cleanUp stops so that the run
// can end.
const servers = new Set();
let folders = 0;
function folder() {
  const made = path.join(work, String(folders++));
  fs.mkdirSync(made, { recursive: true });
  return made;
}

function found(command) {
  return execFileSync("sh", ["-c", `command -v ${command}`]).toString().trim();
}

// Polls `check` until it gives something true, and returns that.
export async function until(check, what, milliseconds = 60_000) {
  const deadline = Date.now() + milliseconds;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${typeof what === "function" ? what() : what}`);
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// The files a browser has finished saving into `dir`, by name: none while
// one is still being written.
function savedIn(dir, names) {
  const present = fs.readdirSync(dir);
  if (present.some((name) => /\.(part|crdownload|download)$/.test(name))) return null;
  if (!names.every((name) => present.includes(name))) return null;
  return Object.fromEntries(names.map((name) => [name, fs.readFileSync(path.join(dir, name))]));
}

const KEYS = { Tab: Key.TAB, Enter: Key.ENTER, Space: Key.SPACE };

// A page as puppeteer drives it, its downloads going to `downloads`.
function puppeteerPage(engine, page, downloads, errors) {
  return {
    engine,
    page,
    downloads,
    errors,
    evaluate: (fn, ...args) => page.evaluate(fn, ...args),
    pick: async (input, file) => (await page.$(`#file-${input}`)).uploadFile(file),
    click: (selector) => page.click(selector),
    press: (key) => page.keyboard.press(key),
    // Downloads arrive named as they are offered.
    saved: (names, milliseconds) => until(() => savedIn(downloads, names),
                                          () => `the downloads ${names.join(", ")} (there are ` +
                                                `${fs.readdirSync(downloads).join(", ")})`, milliseconds),
    // The page printed on A4 with the browser's own defaults (no backgrounds
    // but what the page asks to keep), as a PDF. The size is given: without
    // it, puppeteer asks Firefox for a sheet of 8.5 by 11 centimetres.
    pdf: () => page.pdf({ format: "A4" }),
    close: () => page.close(),
  };
}

// `scheme`, "light" or "dark", is the colour scheme the system asks pages
// for; without it, the browser's own.
async function puppeteerEngine(engine, { scheme } = {}) {
  const root = folder();
  const downloads = path.join(root, "downloads");
  fs.mkdirSync(downloads);
  let browser;
  if (engine === "chromium") {
    const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync"];
    if (process.getuid?.() === 0) args.push("--no-sandbox"); // Chromium will not start as root without it
    browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || found("chromium"), headless: true,
                                       args, userDataDir: path.join(root, "profile") });
  } else {
    browser = await puppeteer.launch({
      browser: "firefox", executablePath: process.env.FIREFOX || found("firefox-esr"), headless: true,
      protocol: "webDriverBiDi", userDataDir: path.join(root, "profile"),
      extraPrefsFirefox: {
        "browser.download.folderList": 2, "browser.download.dir": downloads, "browser.download.useDownloadDir": true,
        "browser.download.always_ask_before_handling_new_types": false,
        "browser.helperApps.neverAsk.saveToDisk": "text/plain,text/html,text/csv,application/json",
        "browser.download.start_downloads_in_tmp_dir": false, "browser.download.manager.showWhenStarting": false,
        "browser.download.alwaysOpenPanel": false,
        // The system's scheme, which Firefox prints with too, and the pages'.
        ...(scheme ? { "ui.systemUsesDarkTheme": scheme === "dark" ? 1 : 0,
                       "layout.css.prefers-color-scheme.content-override": scheme === "dark" ? 0 : 1 } : {}),
      },
    });
  }
  return {
    engine,
    async open(url) {
      // One folder of downloads for the engine; each page starts with it empty.
      for (const name of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, name), { force: true });
      const page = await browser.newPage();
      if (engine === "chromium") {
        const client = await page.createCDPSession();
        await client.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
        if (scheme) await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
      }
      const errors = [];
      page.on("pageerror", (error) => errors.push(error.message));
      page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
      await page.goto(url, { waitUntil: "load" });
      return puppeteerPage(engine, page, downloads, errors);
    },
    close: () => browser.close(),
  };
}

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// MiniBrowser saves what it downloads into its home folder, and its window
// runs out of room for them after some hundred: a WebDriver session of its
// own, with a home of its own, for every page.
function webkitEngine() {
  const miniBrowser = process.env.MINIBROWSER || fs.readdirSync("/usr/lib").flatMap((dir) => {
    const arch = path.join("/usr/lib", dir);
    if (!fs.statSync(arch).isDirectory()) return [];
    return fs.readdirSync(arch).filter((name) => name.startsWith("webkit2gtk-"))
      .map((name) => path.join(arch, name, "MiniBrowser")).filter((binary) => fs.existsSync(binary));
  })[0];
  if (!miniBrowser) throw new Error("no MiniBrowser: is webkit2gtk-driver installed?");
  return {
    engine: "webkit",
    async open(url) {
      const home = folder();
      const port = await freePort();
      const server = spawn(process.env.WEBKITWEBDRIVER || found("WebKitWebDriver"), [`--port=${port}`],
                           { env: { ...process.env, HOME: home }, stdio: "ignore" });
      servers.add(server);
      const driver = await until(async () => {
        try {
          return await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
            browserName: "MiniBrowser", "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation"] },
          }).build();
        } catch {
          return null;
        }
      }, "WebKitWebDriver", 30_000);
      await driver.get(url);
      const evaluate = async (fn, ...args) => {
        const result = await driver.executeAsyncScript(
          `const done = arguments[arguments.length - 1];
           Promise.resolve((${fn}).apply(null, Array.from(arguments).slice(0, -1)))
             .then((value) => done({ value }), (error) => done({ error: String(error) }));`, ...args);
        if (result.error) throw new Error(result.error);
        return result.value;
      };
      // Downloads land in the home folder or in its Downloads.
      const saved = (names, milliseconds) => until(() => {
        for (const dir of [home, path.join(home, "Downloads")])
          if (fs.existsSync(dir)) {
            const files = savedIn(dir, names);
            if (files) return files;
          }
        return null;
      }, () => `the downloads ${names.join(", ")} (there are ${[home, path.join(home, "Downloads")]
        .filter((dir) => fs.existsSync(dir)).flatMap((dir) => fs.readdirSync(dir)).join(", ")})`, milliseconds);
      return {
        engine: "webkit",
        driver,
        downloads: home,
        errors: [],
        evaluate,
        pick: async (input, file) => (await driver.findElement(By.id(`file-${input}`))).sendKeys(file),
        click: async (selector) => (await driver.findElement(By.css(selector))).click(),
        press: (key) => driver.actions().sendKeys(KEYS[key]).perform(),
        saved,
        async close() {
          await driver.quit().catch(() => {});
          server.kill();
          servers.delete(server);
        },
      };
    },
    close: async () => {},
  };
}

export async function launch(engine, options = {}) {
  return engine === "webkit" ? webkitEngine() : puppeteerEngine(engine, options);
}

export function cleanUp() {
  for (const server of servers) server.kill();
  servers.clear();
  fs.rmSync(work, { recursive: true, force: true });
}
