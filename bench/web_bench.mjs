// The web page on the large set in each engine (engines.mjs), against the
// native tool in the same run: the three files loaded through the page's
// pickers and colors.txt made, against carcolor-report writing it to a file
// as a whole process; medians of a few runs of each, in turn. And the page's
// longest task on its main thread from "Extract Colors" to the text report,
// and from the link of the page, the largest document, to its download: by
// the engine's long-task timing where it has one, otherwise by how late a
// timer of 10 ms comes. Exits 1 when a target is missed.
//   CARCOLOR_PAGE=carcolor.html CARCOLOR_TOOL=carcolor-report node web_bench.mjs DIR [ENGINE...]
// DIR holds large.cclatain, large.carcolor and large.carinfo.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { ENGINES, cleanUp, launch, until } from "./engines.mjs";

const TARGETS = { chromium: 4, firefox: 4, webkit: 8 };  // colors.txt against the tool, at most
const LONGEST_TASK = 100;  // milliseconds, at most
const ROUNDS = 5;
const dir = path.resolve(process.argv[2]);
const engines = process.argv.length > 3 ? process.argv.slice(3) : ENGINES;
const inputs = ["large.cclatain", "large.carcolor", "large.carinfo"].map((name) => path.join(dir, name));
const tool = path.resolve(process.env.CARCOLOR_TOOL);
const url = `file://${path.resolve(process.env.CARCOLOR_PAGE)}`;
const output = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "carcolor-web-bench-")), "colors.txt");

function median(values) {
  return [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
}

function native() {
  const started = performance.now();
  const run = spawnSync(tool, ["-o", output, ...inputs]);
  if (run.status !== 0) throw new Error(`carcolor-report: ${run.stderr}`);
  return performance.now() - started;
}

// Starts watching the page's main thread: the longest task seen from now.
function watch(page) {
  return page.evaluate(() => {
    window.benchLongest = 0;
    let last = performance.now();
    clearInterval(window.benchTimer);
    window.benchTimer = setInterval(() => {
      const now = performance.now();
      window.benchLongest = Math.max(window.benchLongest, now - last - 10);
      last = now;
    }, 10);
    window.benchBy = "a timer's lateness";
    if (PerformanceObserver.supportedEntryTypes?.includes("longtask")) {
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.benchLongest = Math.max(window.benchLongest, entry.duration);
      }).observe({ type: "longtask" });
      window.benchBy = "long tasks";
    }
  });
}

async function loadAll(page) {
  let milliseconds = 0;
  for (const [input, file] of inputs.entries()) {
    await page.pick(input, file);
    await until(() => page.evaluate((i) => document.getElementById(`input-${i}`).dataset.loads, input), "a load");
    milliseconds += await page.evaluate((i) => Number(document.getElementById(`input-${i}`).dataset.milliseconds),
                                        input);
  }
  return milliseconds;
}

// One run of the page: a fresh page, the three files picked, then the text
// report alone, as "Extract Colors" makes it first.
async function inPage(engine) {
  const page = await engine.open(url);
  const loads = await loadAll(page);
  const report = await page.evaluate(async () => {
    const begun = performance.now();
    const written = await write("report", 0);
    return { ok: written.ok, size: written.blob.size, milliseconds: performance.now() - begun };
  });
  await page.close();
  if (!report.ok || report.size !== fs.statSync(output).size) throw new Error("the page's report is not the tool's");
  return loads + report.milliseconds;
}

// The longest task from "Extract Colors" to its links, and from the page's
// link to its download.
async function longestTasks(engine) {
  const page = await engine.open(url);
  await loadAll(page);
  await watch(page);
  await page.click("#extract");
  await until(() => page.evaluate(() => document.querySelectorAll("#downloads a").length === 4 &&
                                        document.getElementById("extract").textContent !== "Doing"), "the links", 300_000);
  const extract = await page.evaluate(() => window.benchLongest);
  await watch(page);
  await page.click('a[download="colors.html"]');
  await page.saved(["colors.html"], 600_000);
  const largest = await page.evaluate(() => ({ longest: window.benchLongest, by: window.benchBy }));
  await page.close();
  return { extract, largest: largest.longest, by: largest.by };
}

let allMet = true;
const line = (what, value, floor, shown, target, met) => {
  allMet &&= met;
  console.log(`${what.padEnd(56)} ${value.padStart(11)} ${floor.padStart(11)} ${shown.padStart(8)} ${target.padStart(7)}` +
              (met ? "" : "  MISSED"));
};
for (const name of engines) {
  const engine = await launch(name);
  native();
  await inPage(engine);
  const natives = [];
  const pages = [];
  for (let round = 0; round < ROUNDS; ++round) {
    natives.push(native());
    pages.push(await inPage(engine));
  }
  const tasks = await longestTasks(engine);
  await engine.close();
  const ratio = median(pages) / median(natives);
  line(`7. ${name}: three loads and colors.txt vs the tool`, `${median(pages).toFixed(2)}ms`,
       `${median(natives).toFixed(2)}ms`, ratio.toFixed(3), TARGETS[name].toFixed(2), ratio <= TARGETS[name]);
  for (const [what, milliseconds] of [["Extract Colors", tasks.extract], ["the page's download", tasks.largest]])
    line(`7. ${name}: longest task, ${what} (${tasks.by})`, `${milliseconds.toFixed(1)}ms`, "-", "-",
         `${LONGEST_TASK}ms`, milliseconds <= LONGEST_TASK);
}
fs.rmSync(path.dirname(output), { recursive: true, force: true });
cleanUp();
process.exit(allMet ? 0 : 1);
