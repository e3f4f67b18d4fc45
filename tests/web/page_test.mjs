// The web page in the system's Chromium, driven through the DevTools protocol
// as a person uses it: files picked through its file pickers (by mouse and
// by keyboard) or dropped on it, "Extract Colors", the downloads saved by the
// browser and compared byte for byte with what carcolor-report writes.
//   CARCOLOR_PAGE=carcolor.html CARCOLOR_TOOL=carcolor-report node --test page_test.mjs
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { buildSet, generatedSet, inconsistentSet } from "./sets.mjs";

const pagePath = path.resolve(process.env.CARCOLOR_PAGE);
const tool = path.resolve(process.env.CARCOLOR_TOOL);
const examples = path.resolve(process.env.CARCOLOR_EXAMPLES);
const pageUrl = `file://${pagePath}`;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "carcolor-web-"));
const EXTENSIONS = ["txt", "html", "csv", "json"];
const FORMATS = ["text", "html", "csv", "json"];
let browser;

before(async () => {
  // The browser a user has: found on PATH, never downloaded.
  const chromium = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  if (process.getuid?.() === 0) args.push("--no-sandbox"); // Chromium will not start as root without it
  browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
});
after(async () => {
  await browser?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

let folders = 0;
function folder() {
  const made = path.join(work, String(folders++));
  fs.mkdirSync(made);
  return made;
}

// A set's three files in a folder of their own, under the given names.
function writeSet(set, names = ["set.cclatain", "set.carcolor", "set.carinfo"]) {
  const dir = folder();
  const files = [set.colortext, set.colordata, set.carinfo].map((bytes, i) => {
    const file = path.join(dir, names[i]);
    fs.writeFileSync(file, bytes);
    return file;
  });
  return files;
}

const sample = ["sample.cclatain", "sample.carcolor", "sample.carinfo"].map((name) => path.join(examples, name));

// What carcolor-report writes for the three files with -o colors.EXT, from
// the folder of the files: each document, its exit status and its message.
function toolOutputs(files) {
  const dir = folder();
  return FORMATS.map((format, i) => {
    const name = `colors.${EXTENSIONS[i]}`;
    const run = spawnSync(tool, ["-f", format, "-o", name, ...files], { cwd: dir });
    return { name, status: run.status, message: run.stderr.toString().trim(),
             bytes: fs.readFileSync(path.join(dir, name)) };
  });
}

// A fresh page with its downloads going to a folder of their own, and the
// requests it makes once loaded.
async function openPage(url = pageUrl) {
  const page = await browser.newPage();
  const downloads = folder();
  const client = await page.createCDPSession();
  await client.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
  const finished = new Map();
  client.on("Browser.downloadWillBegin", ({ guid, suggestedFilename }) => finished.set(guid, { suggestedFilename }));
  client.on("Browser.downloadProgress", ({ guid, state }) => {
    if (state === "completed") finished.get(guid).done = true;
  });
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
  await page.goto(url, { waitUntil: "load" });
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  return { page, downloads, finished, errors, requests };
}

// How many loads input `input` has finished, as its status or its message
// shows.
async function loadsOf(page, input) {
  return page.$eval(`#input-${input}`, (element) => Number(element.dataset.loads || 0));
}

async function pick(page, input, file) {
  const before = await loadsOf(page, input);
  await (await page.$(`#file-${input}`)).uploadFile(file);
  await page.waitForFunction((i, n) => Number(document.getElementById(`input-${i}`).dataset.loads || 0) > n, {},
                             input, before);
}

async function texts(page) {
  return page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll(".status, .error")].map((element) => [element.id, element.textContent])));
}

async function extract(page) {
  await page.click("#extract");
  await page.waitForFunction(() => document.querySelectorAll("#downloads a").length === 4 &&
                                   document.getElementById("extract").textContent === "Extract Colors");
}

// Every download the report offers, saved by the browser, by name.
async function download(opened) {
  const links = await opened.page.$$("#downloads a");
  for (const link of links) await link.click();
  const deadline = Date.now() + 60_000;
  while ([...opened.finished.values()].filter((each) => each.done).length < links.length) {
    assert.ok(Date.now() < deadline, "the downloads did not finish");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return Object.fromEntries(fs.readdirSync(opened.downloads).map((name) =>
    [name, fs.readFileSync(path.join(opened.downloads, name))]));
}

function assertSameAsTool(saved, expected) {
  for (const each of expected) {
    assert.ok(saved[each.name], `${each.name} was not downloaded`);
    assert.ok(saved[each.name].equals(each.bytes), `${each.name} differs from carcolor-report's`);
  }
}

test("the page is one file of at most 300 KB", () => {
  assert.ok(fs.statSync(pagePath).size <= 300 * 1024, `${fs.statSync(pagePath).size} bytes`);
});

test("the sample and generated sets: every download is carcolor-report's document", async () => {
  const sets = [
    ["the sample", sample],
    ["hostile names", writeSet(generatedSet(9, 7))],
    ["an index of 40 cars", writeSet(generatedSet(40, 11), ["Farben \xe4.ct", "Wagen.cd", "Daten.ci"])],
    ["no cars", writeSet(buildSet([], []))],
  ];
  for (const [why, files] of sets) {
    const opened = await openPage();
    for (const [input, file] of files.entries()) await pick(opened.page, input, file);
    await extract(opened.page);
    const expected = toolOutputs(files);
    assert.equal(expected[0].status, 0, why);
    assertSameAsTool(await download(opened), expected);
    // The page shown in the page is the page downloaded.
    const shown = await opened.page.$eval("#page", (frame) => frame.srcdoc);
    assert.equal(shown, expected[1].bytes.toString("utf8"), why);
    assert.equal((await texts(opened.page))["report-error"], "", why);
    assert.deepEqual(opened.errors, [], why);
    await opened.page.close();
  }
});

test("three files dropped at once go to their places in any order", async () => {
  const files = writeSet(generatedSet(5, 3), ["one", "two", "three"]);
  const orders = [[0, 1, 2], [0, 2, 1], [1, 0, 2], [1, 2, 0], [2, 0, 1], [2, 1, 0]];
  const expected = toolOutputs(files);
  for (const order of orders) {
    const opened = await openPage();
    const dropped = order.map((i) => ({ name: path.basename(files[i]), base64: fs.readFileSync(files[i]).toString("base64") }));
    await opened.page.evaluate((dropped) => {
      const transfer = new DataTransfer();
      for (const { name, base64 } of dropped)
        transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
      document.getElementById("drop").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true,
                                                                             cancelable: true }));
    }, dropped);
    await opened.page.waitForFunction(() => [0, 1, 2].every((i) => document.getElementById(`input-${i}`).dataset.loads));
    const shown = await texts(opened.page);
    ["one", "two", "three"].forEach((name, input) => assert.match(shown[`status-${input}`], new RegExp(`^Loaded: ${name} `)));
    assert.equal(await opened.page.$eval("#extract", (button) => button.disabled), false);
    await extract(opened.page);
    assertSameAsTool(await download(opened), expected);
    await opened.page.close();
  }
});

test("two files of one kind dropped together are refused", async () => {
  const files = writeSet(generatedSet(2, 5), ["a.cclatain", "a.carcolor", "a.carinfo"]);
  const opened = await openPage();
  const dropped = [files[1], files[1], files[2]].map((file, i) =>
    ({ name: `${i}-${path.basename(file)}`, base64: fs.readFileSync(file).toString("base64") }));
  await opened.page.evaluate((dropped) => {
    const transfer = new DataTransfer();
    for (const { name, base64 } of dropped)
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    document.getElementById("drop").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true }));
  }, dropped);
  await opened.page.waitForFunction(() => document.getElementById("drop-error").textContent);
  assert.equal((await texts(opened.page))["drop-error"],
               "0-a.carcolor and 1-a.carcolor are both colordata files: drop one file of each kind.");
  await opened.page.close();
});

test("a file of the wrong kind gives the window's message and keeps what was loaded", async () => {
  const opened = await openPage();
  const { page } = opened;
  for (const [input, file] of sample.entries()) await pick(page, input, file);
  // The colortext file as the colordata and as the carinfo.
  for (const input of [1, 2]) {
    await pick(page, input, sample[0]);
    const shown = await texts(page);
    assert.equal(shown[`error-${input}`], "sample.cclatain - Unknown File Type");
    assert.match(shown[`status-${input}`], /^Loaded: sample\.(carcolor|carinfo) /);
  }
  // The earlier files are still the inputs.
  await extract(page);
  assertSameAsTool(await download(opened), toolOutputs(sample));
  // A good file then takes the place, and the message goes.
  await pick(page, 1, sample[1]);
  assert.equal((await texts(page))["error-1"], "");
  await page.close();
});

test("an inconsistent set gives the tool's message and what the tool writes", async () => {
  const files = writeSet(inconsistentSet(generatedSet(6, 9), 3));
  const expected = toolOutputs(files);
  assert.equal(expected[0].status, 1);
  const opened = await openPage();
  for (const [input, file] of files.entries()) await pick(opened.page, input, file);
  await extract(opened.page);
  assert.equal((await texts(opened.page))["report-error"], expected[0].message);
  assertSameAsTool(await download(opened), expected);
  await opened.page.close();
});

test("by keyboard alone: the pickers, Extract Colors and the downloads", async () => {
  const opened = await openPage();
  const { page } = opened;
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.textContent);
  for (const [input, file] of sample.entries()) {
    await page.keyboard.press("Tab");
    assert.equal(await focused(), `file-${input}`);
    const before = await loadsOf(page, input);
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.keyboard.press("Space")]);
    await chooser.accept([file]);
    await page.waitForFunction((i, n) => Number(document.getElementById(`input-${i}`).dataset.loads || 0) > n, {},
                               input, before);
  }
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "extract");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.querySelectorAll("#downloads a").length === 4);
  await page.keyboard.press("Tab");
  assert.equal(await focused(), "colors.txt");
  await page.keyboard.press("Enter");
  const deadline = Date.now() + 30_000;
  while (![...opened.finished.values()].some((each) => each.done)) {
    assert.ok(Date.now() < deadline, "the download did not finish");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  assert.ok(fs.readFileSync(path.join(opened.downloads, "colors.txt"))
              .equals(fs.readFileSync(path.join(examples, "sample-colors.txt"))));
  await page.close();
});

test("for everyone: labelled controls, announced messages, 360 pixels wide, light and dark", async () => {
  const opened = await openPage();
  const { page } = opened;
  const controls = await page.evaluate(() => [...document.querySelectorAll("input, button")].map((control) =>
    control.labels?.length ? control.labels[0].textContent : control.textContent));
  assert.deepEqual(controls, ["Pick textfile", "Pick datafile", "Pick carinfo", "Extract Colors"]);
  assert.deepEqual(await page.$$eval(".error", (errors) => errors.map((error) => error.getAttribute("role"))),
                   ["alert", "alert", "alert", "alert", "alert"]);
  for (const scheme of ["light", "dark"]) {
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    await page.setViewport({ width: 360, height: 740 });
    const fit = await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
    assert.ok(fit, `the page is wider than 360 pixels in the ${scheme} scheme`);
    const colours = await page.evaluate(() => [getComputedStyle(document.body).color,
                                               getComputedStyle(document.body).backgroundColor]);
    assert.notEqual(colours[0], colours[1]);
    if (scheme === "dark") assert.equal(colours[1], "rgb(13, 17, 23)");
  }
  await page.close();
});

test("not one request leaves the page once it is loaded, from disk or from a web server", async () => {
  const server = http.createServer((request, response) => {
    response.writeHead(200, { "content-type": "text/html;charset=utf-8" });
    response.end(fs.readFileSync(pagePath));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const served = `http://127.0.0.1:${server.address().port}/carcolor.html`;
  for (const url of [pageUrl, served]) {
    const opened = await openPage(url);
    for (const [input, file] of sample.entries()) await pick(opened.page, input, file);
    await extract(opened.page);
    assertSameAsTool(await download(opened), toolOutputs(sample));
    // What the page asks for after its load is its own memory: the worker's
    // script, the documents it made.
    assert.deepEqual(opened.requests.filter((url) => !url.startsWith("blob:")), [], url);
    assert.deepEqual(opened.errors, [], url);
    await opened.page.close();
  }
  server.close();
});
