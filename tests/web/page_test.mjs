// The web page in each browser engine a person may have (Chromium, Firefox
// ESR, WebKitGTK: engines.mjs), used as a person uses it: files picked
// through its pickers or dropped on it, "Extract Colors", "Compare", the
// downloads saved by the browser and compared byte for byte with what
// carcolor-report and carcolor-diff write.
//   CARCOLOR_PAGE=carcolor.html CARCOLOR_TOOL=carcolor-report CARCOLOR_DIFF=carcolor-diff CARCOLOR_EXAMPLES=examples \
//   [CARCOLOR_ENGINES="chromium firefox webkit"] node --test page_test.mjs
import { after, describe, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { ENGINES, cleanUp, launch, until } from "./engines.mjs";
import { buildSet, generatedSet, inconsistentSet } from "./sets.mjs";

const pagePath = path.resolve(process.env.CARCOLOR_PAGE);
const tool = path.resolve(process.env.CARCOLOR_TOOL);
const diffTool = path.resolve(process.env.CARCOLOR_DIFF);
const examples = path.resolve(process.env.CARCOLOR_EXAMPLES);
const pairsScript = path.join(examples, "..", "tests", "diff_pairs.py");
const pageUrl = `file://${pagePath}`;
const engines = (process.env.CARCOLOR_ENGINES || ENGINES.join(" ")).split(/\s+/).filter(Boolean);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "carcolor-web-"));
const EXTENSIONS = ["txt", "html", "csv", "json"];
const FORMATS = ["text", "html", "csv", "json"];
after(() => {
  fs.rmSync(work, { recursive: true, force: true });
  cleanUp();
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
  return [set.colortext, set.colordata, set.carinfo].map((bytes, i) => {
    const file = path.join(dir, names[i]);
    fs.writeFileSync(file, bytes);
    return file;
  });
}

const sample = ["sample.cclatain", "sample.carcolor", "sample.carinfo"].map((name) => path.join(examples, name));

// What `program` writes for `files` with -f FORMAT -o STEM.EXT, run from the
// folder of the files and naming them as the page does: each document, its
// exit status and its message.
function toolOutputs(files, program = tool, stem = "colors") {
  const dir = path.dirname(files[0]);
  const out = folder();
  return FORMATS.map((format, i) => {
    const name = `${stem}.${EXTENSIONS[i]}`;
    const run = spawnSync(program, ["-f", format, "-o", path.join(out, name), ...files.map((f) => path.basename(f))],
                          { cwd: dir });
    const written = path.join(out, name);
    return { name, status: run.status, message: run.stderr.toString().trim(),
             bytes: fs.existsSync(written) ? fs.readFileSync(written) : null };
  });
}

// Two documents the same, or where they first differ.
function assertSameBytes(actual, expected, what) {
  if (actual.equals(expected)) return;
  let at = 0;
  while (at < actual.length && at < expected.length && actual[at] === expected[at]) ++at;
  const around = (bytes) => JSON.stringify(bytes.subarray(Math.max(0, at - 40), at + 40).toString("latin1"));
  assert.fail(`${what} differs first at offset ${at} of ${actual.length} (expected ${expected.length}):\n` +
              `  actual   ${around(actual)}\n  expected ${around(expected)}`);
}

async function loadsOf(page, input) {
  return page.evaluate((i) => Number(document.getElementById(`input-${i}`).dataset.loads || 0), input);
}

async function pick(page, input, file) {
  const before = await loadsOf(page, input);
  await page.pick(input, file);
  await until(async () => (await loadsOf(page, input)) > before, `the load of input ${input}`);
}

async function texts(page) {
  return page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll(".status, .error")].map((element) => [element.id, element.textContent])));
}

// "Extract Colors" or "Compare", until its four links are there.
async function run(page, button = "#extract", links = "#downloads a") {
  await page.click(button);
  await until(() => page.evaluate((b, l) => document.querySelectorAll(l).length === 4 &&
                                            !document.querySelector(b).textContent.includes("Doing"), button, links),
              `the links of ${button}`);
}

// Every download offered by `links`, each link used in turn as a person
// would, once the one before has been saved; saved by the browser, by name.
async function download(page, links = "#downloads a") {
  const names = await page.evaluate((l) => [...document.querySelectorAll(l)].map((link) => link.download), links);
  let saved = {};
  for (const [i, name] of names.entries()) {
    await page.click(`a[download="${name}"]`);
    saved = await page.saved(names.slice(0, i + 1));
  }
  return saved;
}

function assertSameAsTool(saved, expected) {
  for (const each of expected) {
    assert.ok(saved[each.name], `${each.name} was not downloaded`);
    assertSameBytes(saved[each.name], each.bytes, each.name);
  }
}

// Drops `files` on the zone `zone`, named as `names` has them.
async function drop(page, files, names = files.map((file) => path.basename(file)), zone = "drop") {
  const dropped = files.map((file, i) => ({ name: names[i], base64: fs.readFileSync(file).toString("base64") }));
  await page.evaluate((dropped, zone) => {
    const transfer = new DataTransfer();
    for (const { name, base64 } of dropped)
      transfer.items.add(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name));
    document.getElementById(zone).dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true,
                                                                         cancelable: true }));
  }, dropped, zone);
}

// Drops on the zone `zone` a folder named `folder` holding `files` (name to
// path), with the other items `others` beside it, as the engine hands over
// a dropped folder: as an entry whose reader lists its files, in batches.
async function dropFolder(page, folder, files, zone = "drop", others = []) {
  const listed = Object.entries(files).map(([name, file]) => ({ name, base64: fs.readFileSync(file).toString("base64") }));
  await page.evaluate((folder, listed, zone, others) => {
    const fileEntry = ({ name, base64 }) => ({
      isFile: true, isDirectory: false, name,
      file: (resolve) => resolve(new File([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], name)),
    });
    const batches = [listed.slice(0, 2).map(fileEntry), listed.slice(2).map(fileEntry), []];
    const folderEntry = {
      isFile: false, isDirectory: true, name: folder,
      createReader: () => ({ readEntries: (resolve) => setTimeout(() => resolve(batches.shift() ?? []), 1) }),
    };
    const items = [folderEntry, ...others.map((name) => fileEntry({ name, base64: "" }))]
      .map((entry) => ({ kind: "file", webkitGetAsEntry: () => entry }));
    const event = new Event("drop", { bubbles: true, cancelable: true });
    Object.defineProperty(event, "dataTransfer", { value: { items, files: [] } });
    document.getElementById(zone).dispatchEvent(event);
  }, folder, listed, zone, others);
}

test("the page is one file of at most 300 KB", () => {
  assert.ok(fs.statSync(pagePath).size <= 300 * 1024, `${fs.statSync(pagePath).size} bytes`);
});

for (const name of engines) {
  describe(name, () => {
    let engine;
    const open = async (url = pageUrl) => {
      engine ??= await launch(name);
      return engine.open(url);
    };
    after(async () => engine?.close());

    test("the sample and generated sets: every download is carcolor-report's document", async () => {
      const sets = [
        ["the sample", sample],
        ["hostile names", writeSet(generatedSet(9, 7))],
        ["an index of 40 cars", writeSet(generatedSet(40, 11), ["Farben \xe4.ct", "Wagen.cd", "Daten.ci"])],
        ["no cars", writeSet(buildSet([], []))],
      ];
      for (const [why, files] of sets) {
        const page = await open();
        for (const [input, file] of files.entries()) await pick(page, input, file);
        await run(page);
        const expected = toolOutputs(files);
        assert.equal(expected[0].status, 0, why);
        assertSameAsTool(await download(page), expected);
        // The page shown is the page downloaded, as it is.
        const shown = await page.evaluate(() => document.getElementById("page").srcdoc);
        assert.equal(shown, expected[1].bytes.toString("utf8"), why);
        assert.equal((await texts(page))["report-error"], "", why);
        assert.deepEqual(page.errors, [], why);
        await page.close();
      }
    });

    test("documents are made when they are asked for", async () => {
      const page = await open();
      for (const [input, file] of sample.entries()) await pick(page, input, file);
      await run(page);
      const made = () => page.evaluate(() => document.getElementById("report").dataset.made);
      // What the page shows, and nothing else, until a link is used.
      assert.equal(await made(), "colors.txt colors.html");
      await page.click('a[download="colors.csv"]');
      const saved = await page.saved(["colors.csv"]);
      assertSameBytes(saved["colors.csv"], toolOutputs(sample)[2].bytes, "colors.csv");
      assert.equal(await made(), "colors.txt colors.html colors.csv");
      // Used again, a link is an ordinary link to what was made.
      await page.click('a[download="colors.csv"]');
      assert.equal(await made(), "colors.txt colors.html colors.csv");
      await page.close();
    });

    test("three files dropped at once go to their places in any order", async () => {
      const files = writeSet(generatedSet(5, 3), ["one", "two", "three"]);
      const expected = toolOutputs(files);
      for (const order of [[0, 1, 2], [0, 2, 1], [1, 0, 2], [1, 2, 0], [2, 0, 1], [2, 1, 0]]) {
        const page = await open();
        await drop(page, order.map((i) => files[i]));
        await until(() => page.evaluate(() => [0, 1, 2].every((i) => document.getElementById(`input-${i}`).dataset.loads)),
                    "the three loads");
        const shown = await texts(page);
        ["one", "two", "three"].forEach((file, input) => assert.match(shown[`status-${input}`], new RegExp(`^Loaded: ${file} `)));
        assert.equal(await page.evaluate(() => document.getElementById("extract").disabled), false);
        await run(page);
        assertSameAsTool(await download(page), expected);
        await page.close();
      }
    });

    test("a dropped folder gives its set, found as the tools find it", async () => {
      const files = writeSet(generatedSet(5, 3), ["one", "two", "three"]);
      const expected = toolOutputs(files);
      const page = await open();
      // Hidden files and colors.txt do not count; the one other file is the colortext.
      await dropFolder(page, "1.0", { "colors.txt": files[0], ".one.swp": files[0], two: files[1], one: files[0],
                                      three: files[2] });
      await until(() => page.evaluate(() => [0, 1, 2].every((i) => document.getElementById(`input-${i}`).dataset.loads)),
                  "the three loads");
      const shown = await texts(page);
      ["one", "two", "three"].forEach((file, input) => assert.match(shown[`status-${input}`], new RegExp(`^Loaded: ${file} `)));
      assert.equal(shown["drop-error"], "");
      await run(page);
      assertSameAsTool(await download(page), expected);
      await page.close();
    });

    test("a dropped folder that holds no set, or with other things, says why", async () => {
      const files = writeSet(generatedSet(2, 2), ["a.cclatain", "a.carcolor", "a.carinfo"]);
      for (const [listed, others, zone, message] of [
        [{ "a.cclatain": files[0], "a.carcolor": files[1], "a.carinfo": files[2], "b.carinfo": files[2] }, [], "drop",
         "2.0 - not a set: 2 carinfo files. Found: colordata a.carcolor; carinfo a.carinfo, b.carinfo; without a signature a.cclatain."],
        [{ "a.carcolor": files[1], "a.carinfo": files[2] }, [], "drop-other",
         "2.0 - not a set: no colortext file (a file without a signature). Found: colordata a.carcolor; carinfo a.carinfo."],
        [{ "a.cclatain": files[0], "a.carcolor": files[1], "a.carinfo": files[2] }, ["notes.txt"], "drop",
         "2.0 is a folder: drop a set's folder alone, or its files"],
      ]) {
        const page = await open();
        const error = zone === "drop" ? "drop-error" : "drop-error-other";
        await dropFolder(page, "2.0", listed, zone, others);
        await until(() => page.evaluate((id) => document.getElementById(id).textContent, error), "the drop's message");
        const shown = await texts(page);
        assert.equal(shown[error], message);
        assert.ok([0, 1, 2, 3, 4, 5].every((i) => !shown[`status-${i}`]?.startsWith("Loaded")), "something was loaded");
        await page.close();
      }
    });

    test("two files of one kind dropped together are refused", async () => {
      const files = writeSet(generatedSet(2, 5), ["a.cclatain", "a.carcolor", "a.carinfo"]);
      const page = await open();
      await drop(page, [files[1], files[1], files[2]], ["0-a.carcolor", "1-a.carcolor", "2-a.carinfo"]);
      await until(() => page.evaluate(() => document.getElementById("drop-error").textContent), "the drop's message");
      assert.equal((await texts(page))["drop-error"],
                   "0-a.carcolor and 1-a.carcolor are both colordata files: drop one file of each kind.");
      await page.close();
    });

    test("a dropped file without the signature its kind needs gets its picker's message", async () => {
      const files = writeSet(generatedSet(3, 2), ["x1", "x2", "x3"]);
      const broken = path.join(path.dirname(files[1]), "broken");
      fs.writeFileSync(broken, Buffer.concat([Buffer.from("CCOL01\0\0"), fs.readFileSync(files[1]).subarray(8)]));
      // Of two files without a signature, the one named as the missing kind
      // is that kind's; named as nothing, the later one dropped is.
      for (const [dropped, names, expected] of [
        [[files[0], broken, files[2]], ["colortext.bin", "colors.carcolor", "carinfo.bin"], "colors.carcolor"],
        [[files[2], broken, files[0]], ["carinfo.bin", "colors.carcolor", "colortext.bin"], "colors.carcolor"],
        [[files[2], files[0], broken], ["carinfo.bin", "colortext.bin", "colordata.bin"], "colordata.bin"],
      ]) {
        const page = await open();
        await drop(page, dropped, names);
        await until(() => page.evaluate(() => [0, 1, 2].every((i) => document.getElementById(`input-${i}`).dataset.loads)),
                    "the three loads");
        const shown = await texts(page);
        assert.equal(shown["error-1"], `${expected} - Unknown File Type`, names.join(" "));
        assert.equal(shown["drop-error"], "", names.join(" "));
        assert.match(shown["status-0"], /^Loaded: colortext\.bin /);
        assert.match(shown["status-2"], /^Loaded: carinfo\.bin /);
        await page.close();
      }
    });

    test("a file of the wrong kind gives the window's message and keeps what was loaded", async () => {
      const page = await open();
      for (const [input, file] of sample.entries()) await pick(page, input, file);
      // The colortext file as the colordata and as the carinfo.
      for (const input of [1, 2]) {
        await pick(page, input, sample[0]);
        const shown = await texts(page);
        assert.equal(shown[`error-${input}`], "sample.cclatain - Unknown File Type");
        assert.match(shown[`status-${input}`], /^Loaded: sample\.(carcolor|carinfo) /);
      }
      // The earlier files are still the inputs.
      await run(page);
      assertSameAsTool(await download(page), toolOutputs(sample));
      // A good file then takes the place, and the message goes.
      await pick(page, 1, sample[1]);
      assert.equal((await texts(page))["error-1"], "");
      await page.close();
    });

    test("an inconsistent set gives the tool's message and what the tool writes", async () => {
      const files = writeSet(inconsistentSet(generatedSet(6, 9), 3));
      const expected = toolOutputs(files);
      assert.equal(expected[0].status, 1);
      const page = await open();
      for (const [input, file] of files.entries()) await pick(page, input, file);
      await run(page);
      assert.equal((await texts(page))["report-error"], expected[0].message);
      assertSameAsTool(await download(page), expected);
      await page.close();
    });

    test("by keyboard alone: the pickers, Extract Colors, the report's heading and the downloads", async () => {
      const page = await open();
      const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.textContent);
      for (const [input, file] of sample.entries()) {
        await page.press("Tab");
        assert.equal(await focused(), `file-${input}`);
        // A file chooser is the system's: where the engine's driver cannot
        // answer one, the file is given to the focused picker directly.
        if (name === "chromium") {
          const before = await loadsOf(page, input);
          const [chooser] = await Promise.all([page.page.waitForFileChooser(), page.press("Space")]);
          await chooser.accept([file]);
          await until(async () => (await loadsOf(page, input)) > before, `the load of input ${input}`);
        } else {
          await pick(page, input, file);
        }
      }
      await page.press("Tab");
      assert.equal(await focused(), "extract");
      await page.press("Enter");
      await until(() => page.evaluate(() => document.querySelectorAll("#downloads a").length === 4), "the links");
      await until(async () => (await focused()) === "report-heading", "the focus on the report's heading");
      await page.press("Tab");
      assert.equal(await focused(), "compare-open");
      await page.press("Tab");
      assert.equal(await focused(), "colors.txt");
      await page.press("Enter");
      const saved = await page.saved(["colors.txt"]);
      assertSameBytes(saved["colors.txt"], fs.readFileSync(path.join(examples, "sample-colors.txt")), "colors.txt");
      await page.close();
    });

    test("Compare with another set is the first stop after the report's heading, however many cars it shows", async () => {
      for (const cars of [13, 400]) {
        const page = await open();
        for (const [input, file] of writeSet(generatedSet(cars, 3)).entries()) await pick(page, input, file);
        await run(page);
        await until(() => page.evaluate(() => document.activeElement.id === "report-heading"), "the heading's focus");
        await page.press("Tab");
        assert.equal(await page.evaluate(() => document.activeElement.id), "compare-open", `${cars} cars`);
        await page.press("Enter");
        await until(() => page.evaluate(() => document.activeElement.id === "compare-heading"), "the comparison's heading");
        await page.close();
      }
    });

    test("the comparison of generated pairs: every download is carcolor-diff's document", async () => {
      const pairs = folder();
      const made = spawnSync("python3", [pairsScript, pairs, name === "chromium" ? "6" : "3", "11"]);
      assert.equal(made.status, 0, made.stderr.toString());
      for (const pair of fs.readdirSync(pairs)) {
        const files = ["old", "new"].flatMap((set) =>
          ["cclatain", "carcolor", "carinfo"].map((extension) => path.join(pairs, pair, `${set}.${extension}`)));
        const expected = toolOutputs(files, diffTool, "changes");
        const page = await open();
        for (const [input, file] of files.slice(0, 3).entries()) await pick(page, input, file);
        await run(page);
        await page.click("#compare-open");
        for (const [input, file] of files.slice(3).entries()) await pick(page, 3 + input, file);
        await run(page, "#compare-run", "#comparison-downloads a");
        assertSameAsTool(await download(page, "#comparison-downloads a"), expected);
        const status = (await texts(page))["comparison-status"];
        assert.equal(status, "From old.cclatain, old.carcolor, old.carinfo to new.cclatain, new.carcolor, new.carinfo.");
        await page.close();
      }
    });

    test("a comparison with an inconsistent set says which, and offers nothing", async () => {
      const files = writeSet(inconsistentSet(generatedSet(6, 9), 3), ["new.cclatain", "new.carcolor", "new.carinfo"]);
      const page = await open();
      for (const [input, file] of sample.entries()) await pick(page, input, file);
      await run(page);
      await page.click("#compare-open");
      for (const [input, file] of files.entries()) await pick(page, 3 + input, file);
      await page.click("#compare-run");
      await until(() => page.evaluate(() => document.getElementById("comparison-error").textContent), "the message");
      const expected = spawnSync(diffTool, [...sample, ...files]);
      assert.equal(expected.status, 2);
      assert.equal((await texts(page))["comparison-error"], expected.stderr.toString().trim());
      assert.equal(await page.evaluate(() => document.querySelectorAll("#comparison-downloads a").length), 0);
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
        const page = await open(url);
        for (const [input, file] of sample.entries()) await pick(page, input, file);
        await run(page);
        assertSameAsTool(await download(page), toolOutputs(sample));
        // What the page asked for: its own memory at most, the worker's script
        // and the documents it made.
        const requested = await page.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name));
        assert.deepEqual(requested.filter((each) => !each.startsWith("blob:")), [], url);
        assert.deepEqual(page.errors, [], url);
        await page.close();
      }
      server.close();
    });

    // Each kind of text of both pages as a browser set to the dark scheme
    // prints it: the page printed with every other text, every line and every
    // background made transparent, the darkest pixel of its sheets against
    // the paper's white at least 4.5 to 1.
    if (name !== "webkit") {
      test("both pages print light, every kind of text readable, whatever the screen's scheme", async () => {
        const changed = ["sample.cclatain", "sample.carcolor", "sample.carinfo"].map((file) =>
          path.join(examples, "changed", file));
        const out = folder();
        const report = path.join(out, "colors.html"), comparison = path.join(out, "changes.html");
        assert.equal(spawnSync(tool, ["-f", "html", "-o", report, ...sample]).status, 0);
        assert.equal(spawnSync(diffTool, ["-f", "html", "-o", comparison, ...sample, ...changed]).status, 1);
        const luminance = (r, g, b) => {
          const linear = (c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
          return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
        };
        const dark = await launch(name, { scheme: "dark" });
        try {
          for (const [file, selectors] of [
            [report, ["h1", ".sources", ".counts", ".legend dt", ".legend dd", "caption", "caption .id", ".marker",
                      "th", "td.num", "td.name", ".code", "footer"]],
            [comparison, ["h1", ".sources", ".file", ".summary", "h2", "h2 .id", ".what", "th", "td.num", "td",
                          "td.colour", ".code", "footer"]],
          ]) {
            const page = await dark.open(`file://${file}`);
            assert.equal(await page.evaluate(() => matchMedia("(prefers-color-scheme: dark)").matches), true);
            // These engines print light whatever the scheme; others keep the
            // scheme on paper, so what the dark one chooses is for screens
            // alone.
            const darkMedia = await page.evaluate(() => [...document.styleSheets[0].cssRules]
              .filter((rule) => rule.media?.mediaText.includes("prefers-color-scheme: dark"))
              .map((rule) => rule.media.mediaText));
            assert.ok(darkMedia.length > 0 && darkMedia.every((media) => /^screen and /.test(media)), darkMedia.join("; "));
            for (const selector of selectors) {
              await page.evaluate((selector) => {
                const style = document.getElementById("only") ?? document.head.appendChild(document.createElement("style"));
                style.id = "only";
                // Each text keeps its colour, inherited as the page has it, but
                // only the selected one is filled with it.
                style.textContent = "body * { -webkit-text-fill-color: transparent !important; " +
                  "border-color: transparent !important; background: transparent !important; } " +
                  `${selector} { -webkit-text-fill-color: currentcolor !important; }`;
              }, selector);
              const printed = path.join(out, "printed.pdf");
              fs.writeFileSync(printed, await page.pdf());
              const sheets = spawnSync("pdftoppm", ["-r", "96", printed], { maxBuffer: 1 << 28 });
              assert.equal(sheets.status, 0, sheets.stderr.toString());
              // Binary PPMs one after another: "P6", the width, height and
              // depth, then the pixels.
              let darkest = 1;
              for (let at = 0; at < sheets.stdout.length;) {
                const header = sheets.stdout.subarray(at, at + 32).toString("latin1").match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
                assert.ok(header, "pdftoppm's sheets");
                const end = at + header[0].length + 3 * Number(header[1]) * Number(header[2]);
                for (at += header[0].length; at < end; at += 3)
                  darkest = Math.min(darkest, luminance(sheets.stdout[at], sheets.stdout[at + 1], sheets.stdout[at + 2]));
              }
              const contrast = 1.05 / (darkest + 0.05);
              assert.ok(darkest < 1, `${path.basename(file)}: nothing of ${selector} is printed`);
              assert.ok(contrast >= 4.5, `${path.basename(file)}: ${selector} prints at ${contrast.toFixed(2)} to 1`);
            }
            await page.close();
          }
        } finally {
          await dark.close();
        }
      });
    }

    if (name === "chromium") {
      test("for everyone: labelled controls, announced messages, 360 pixels wide, light and dark", async () => {
        const opened = await open();
        const { page } = opened;
        const controls = await page.evaluate(() => [...document.querySelectorAll("input, button")].map((control) =>
          control.labels?.length ? control.labels[0].textContent : control.textContent));
        assert.deepEqual(controls, ["Pick textfile", "Pick datafile", "Pick carinfo", "Extract Colors",
                                    "Compare with another set", "Pick the other textfile", "Pick the other datafile",
                                    "Pick the other carinfo", "Compare"]);
        assert.ok(await page.$$eval(".error", (errors) => errors.every((error) => error.getAttribute("role") === "alert")));
        for (const [input, file] of sample.entries()) await pick(opened, input, file);
        await run(opened);
        for (const scheme of ["light", "dark"]) {
          await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
          await page.setViewport({ width: 360, height: 740 });
          const fit = await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth);
          assert.ok(fit, `the page is wider than 360 pixels in the ${scheme} scheme`);
          const colours = await page.evaluate(() => [getComputedStyle(document.body).color,
                                                     getComputedStyle(document.body).backgroundColor]);
          assert.notEqual(colours[0], colours[1]);
          if (scheme === "dark") assert.equal(colours[1], "rgb(13, 17, 23)");
          // The report inside its frame follows the page.
          const frame = await (await page.$("#page")).contentFrame();
          const inFrame = await frame.evaluate(() => getComputedStyle(document.body).backgroundColor);
          assert.equal(inFrame, scheme === "dark" ? "rgb(13, 17, 23)" : "rgb(255, 255, 255)");
        }
        await opened.close();
      });

    }
  });
}
