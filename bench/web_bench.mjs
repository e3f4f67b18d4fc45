// The web page on the large set, in the system's Chromium, against the
// native tool in the same run: the three files loaded through the page's
// pickers and colors.txt made, against carcolor-report writing it to a file,
// as a whole process. Medians of a few runs of each, in turn; exits 1 when
// the page takes more than three times as long.
//   CARCOLOR_PAGE=carcolor.html CARCOLOR_TOOL=carcolor-report node web_bench.mjs DIR
// DIR holds large.cclatain, large.carcolor and large.carinfo.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const TARGET = 3;
const ROUNDS = 7;
const dir = path.resolve(process.argv[2]);
const inputs = ["large.cclatain", "large.carcolor", "large.carinfo"].map((name) => path.join(dir, name));
const tool = path.resolve(process.env.CARCOLOR_TOOL);
const output = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "carcolor-web-bench-")), "colors.txt");

const chromium = process.env.CHROMIUM || execFileSync("sh", ["-c", "command -v chromium"]).toString().trim();
const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
              "--disable-component-update", "--disable-sync"];
if (process.getuid?.() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });

function median(values) {
  return [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
}

function native() {
  const started = performance.now();
  const run = spawnSync(tool, ["-o", output, ...inputs]);
  if (run.status !== 0) throw new Error(`carcolor-report: ${run.stderr}`);
  return performance.now() - started;
}

// One run of the page: a fresh page, the three files picked, then the text
// report alone; the page's own milliseconds from each file picked to its
// load, and from the request for colors.txt to the document in hand.
async function inPage() {
  const page = await browser.newPage();
  await page.goto(`file://${path.resolve(process.env.CARCOLOR_PAGE)}`, { waitUntil: "load" });
  let milliseconds = 0;
  for (const [input, file] of inputs.entries()) {
    await (await page.$(`#file-${input}`)).uploadFile(file);
    await page.waitForFunction((i) => document.getElementById(`input-${i}`).dataset.loads, {}, input);
    milliseconds += await page.$eval(`#input-${input}`, (place) => Number(place.dataset.milliseconds));
  }
  const report = await page.evaluate(async () => {
    const begun = performance.now();
    const written = await ask("write", { format: 0, name: "colors.txt", type: "text/plain" });
    return { ok: written.ok, size: written.blob.size, milliseconds: performance.now() - begun };
  });
  await page.close();
  if (!report.ok || report.size !== fs.statSync(output).size) throw new Error("the page's report is not the tool's");
  return milliseconds + report.milliseconds;
}

native();
await inPage();
const natives = [];
const pages = [];
for (let round = 0; round < ROUNDS; ++round) {
  natives.push(native());
  pages.push(await inPage());
}
await browser.close();
fs.rmSync(path.dirname(output), { recursive: true, force: true });

const ratio = median(pages) / median(natives);
const line = (what, value, floor, shown, target, met) =>
  console.log(`${what.padEnd(56)} ${value.padStart(11)} ${floor.padStart(11)} ${shown.padStart(8)} ${target.padStart(7)}` +
              (met ? "" : "  MISSED"));
line("7. the page: three loads and colors.txt vs the tool", `${median(pages).toFixed(2)}ms`,
     `${median(natives).toFixed(2)}ms`, ratio.toFixed(3), TARGET.toFixed(2), ratio <= TARGET);
process.exit(ratio <= TARGET ? 0 : 1);
