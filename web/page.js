// The page: three pickers and a drop zone that load the inputs, "Extract
// Colors", and the report as downloads and as a page; then, if asked, three
// more for another set and what changed between the two. The carcolor
// module does the work in a worker; this only draws. A document is made
// when it is asked for: "Extract Colors" makes the text and, for a set small
// enough to show, the page; every other document waits for its link.
"use strict";

const INPUTS = ["colortext", "colordata", "carinfo"];
// The documents, as carcolor-report and carcolor-diff write them with -o NAME.
const FORMATS = [
  { format: 0, extension: "txt", type: "text/plain" },
  { format: 1, extension: "html", type: "text/html;charset=utf-8" },
  { format: 2, extension: "csv", type: "text/csv;charset=utf-8" },
  { format: 3, extension: "json", type: "application/json" },
];
const OUTPUTS = {
  report: { stem: "colors", what: ["the text report", "the page", "the table", "the data"] },
  comparison: { stem: "changes", what: ["the changes as text", "the page", "the table", "the data"] },
};
// A set whose text report is at most this large is shown as a page too: a
// browser takes long to lay out a page of many megabytes, and the page is
// made only for what it shows.
const LARGEST_TEXT_SHOWN = 512 << 10;

const element = (id) => document.getElementById(id);
const worker = new Worker(URL.createObjectURL(new Blob([element("worker").textContent], { type: "text/javascript" })));
const waiting = new Map();
let nextRequest = 0;

// Asks the worker; answers with what it says, and the parts of a document
// it sent on the way.
function ask(request, fields = {}, transfer = []) {
  const id = nextRequest++;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject, parts: [] });
    worker.postMessage({ id, request, ...fields }, transfer);
  });
}
worker.onmessage = ({ data }) => {
  const asked = waiting.get(data.id);
  if (data.part) {
    asked.parts.push(data.part);
    return;
  }
  waiting.delete(data.id);
  if (data.failed) asked.reject(new Error(data.failed));
  else asked.resolve({ ...data, parts: asked.parts });
};

const started = ask("start", { base64: element("module").textContent.trim() });
const loaded = [null, null, null, null, null, null]; // the name of each input once loaded
let busy = false;

function sizeText(bytes) {
  if (bytes < 1024) return `${bytes} bytes`;
  if (bytes < 1 << 20) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1 << 20)).toFixed(1)} MB`;
}

function setBusy(value) {
  busy = value;
  element("extract").disabled = busy || loaded.slice(0, 3).includes(null);
  element("compare-run").disabled = busy || loaded.includes(null);
}

// How many documents the worker has made, for whoever counts them.
function noteMade(what) {
  const report = element("report");
  report.dataset.made = report.dataset.made ? `${report.dataset.made} ${what}` : what;
}

// Writes document `format` of the report or the comparison: its blob, or
// why it could not be made whole.
async function write(output, format) {
  const { extension, type } = FORMATS[format];
  const name = `${OUTPUTS[output].stem}.${extension}`;
  const result = await ask("write", { format, name, comparison: output === "comparison" });
  noteMade(name);
  return { ...result, name, blob: new Blob(result.parts, { type }) };
}

// The made documents of each output, by format, as blob URLs.
const made = { report: new Map(), comparison: new Map() };

function forget(output) {
  for (const url of made[output].values()) URL.revokeObjectURL(url);
  made[output].clear();
}

// The documents of `output` gone, and what showed them.
function clear(output) {
  forget(output);
  const [downloads, frame] = output === "report" ? ["downloads", "page"] : ["comparison-downloads", "comparison-page"];
  element(downloads).replaceChildren();
  element(frame).removeAttribute("srcdoc");
  element(frame).hidden = true;
}

// A link to document `format` of `output`: made already, or made the first
// time it is used and then downloaded; an ordinary link from then on.
function documentLink(output, format, blob) {
  const { extension } = FORMATS[format];
  const name = `${OUTPUTS[output].stem}.${extension}`;
  const item = document.createElement("li");
  const link = document.createElement("a");
  const note = document.createElement("span");
  link.download = name;
  link.textContent = name;
  const take = (made_blob) => {
    const url = URL.createObjectURL(made_blob);
    made[output].set(format, url);
    link.href = url;
    note.textContent = ` ${OUTPUTS[output].what[format]}, ${sizeText(made_blob.size)}`;
  };
  if (blob) {
    take(blob);
  } else {
    link.href = `#${name}`;
    note.textContent = ` ${OUTPUTS[output].what[format]}, made when you take it`;
    const make = async (event) => {
      if (made[output].has(format)) return;
      event.preventDefault();
      if (link.getAttribute("aria-busy") === "true") return;
      link.setAttribute("aria-busy", "true");
      try {
        const result = await write(output, format);
        take(result.blob);
        link.removeAttribute("aria-busy");
        link.click();  // the download it was asked for
      } catch (error) {
        link.removeAttribute("aria-busy");
        note.textContent = ` could not be made: ${error.message}`;
      }
    };
    link.addEventListener("click", make);
    link.addEventListener("auxclick", make);
  }
  item.append(link, note);
  return item;
}

// Loads `file` as input `input`: on success it takes the input's place, and
// what was made of the inputs before goes; on failure the input keeps what
// it had and the message says why.
async function load(input, file) {
  await started;
  const begun = performance.now();
  element(`error-${input}`).textContent = "";
  // Handed to the worker, not copied.
  const bytes = await file.arrayBuffer();
  const result = await ask("load", { input, name: file.name, bytes }, [bytes]);
  if (result.ok) {
    loaded[input] = file.name;
    element(`status-${input}`).textContent = `Loaded: ${file.name} (${sizeText(file.size)})`;
    // What was made of the inputs before no longer is what they make.
    if (input < 3) clear("report");
    clear("comparison");
  } else {
    element(`error-${input}`).textContent = result.message;
  }
  // How many loads this input has had and how long the last took, for
  // whoever waits on one or measures it.
  const place = element(`input-${input}`);
  place.dataset.milliseconds = (performance.now() - begun).toFixed(1);
  place.dataset.loads = String(Number(place.dataset.loads || 0) + 1);
  setBusy(busy);
  return result.ok;
}

for (let input = 0; input < 6; ++input) {
  const picker = element(`file-${input}`);
  picker.addEventListener("change", async () => {
    if (picker.files.length === 0) return;
    setBusy(true);
    try {
      await load(input, picker.files[0]);
    } finally {
      setBusy(false);
    }
  });
}

// Dropped files go where their first bytes say, at most one of each kind:
// the colordata and carinfo files by their signatures, the colortext by
// having none. A file without a signature where a signed kind is missing is
// that kind's, and gets its picker's message.
async function dropped(first, files, error) {
  error.textContent = "";
  if (files.length === 0 || files.length > 3) {
    error.textContent = "Drop one to three files: a colortext, a colordata and a carinfo file.";
    return;
  }
  setBusy(true);
  try {
    await started;
    const places = [[], [], []];
    for (const file of files) {
      const { input } = await ask("inputOf", { head: await file.slice(0, 16).arrayBuffer() });
      places[input].push(file);
    }
    const twice = places.findIndex((place, kind) => kind > 0 && place.length > 1);
    if (twice >= 0) {
      const names = places[twice].map((file) => file.name).join(" and ");
      error.textContent = `${names} are both ${INPUTS[twice]} files: drop one file of each kind.`;
      return;
    }
    // More than one without a signature: those beyond the first stand for the
    // signed kinds that are missing, named as those kinds are named where the
    // names say it.
    const unsigned = places[0];
    const missing = [1, 2].filter((kind) => places[kind].length === 0);
    if (unsigned.length > 1 && unsigned.length - 1 <= missing.length) {
      const extensions = { 1: /\.carcolor$/i, 2: /\.carinfo$/i };
      const order = [...unsigned].sort((a, b) =>
        Number(missing.some((kind) => extensions[kind].test(a.name))) -
        Number(missing.some((kind) => extensions[kind].test(b.name))));
      places[0] = [order[0]];
      for (const file of order.slice(1)) {
        const kind = missing.find((each) => extensions[each].test(file.name)) ?? missing[0];
        missing.splice(missing.indexOf(kind), 1);
        places[kind] = [file];
      }
    } else if (unsigned.length > 1) {
      const names = unsigned.map((file) => file.name).join(" and ");
      error.textContent = `${names} are both colortext files: drop one file of each kind.`;
      return;
    }
    for (const [kind, place] of places.entries()) if (place.length === 1) await load(first + kind, place[0]);
  } finally {
    setBusy(false);
  }
}

// A dropped folder: its set found as the tools find a set given as its
// folder, each file then loaded as its picker loads it.
async function droppedFolder(first, folder, alone, error) {
  error.textContent = "";
  setBusy(true);
  try {
    await started;
    const files = [];
    if (alone) {
      const reader = folder.createReader();
      const more = () => new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      for (let batch = await more(); batch.length > 0; batch = await more())
        for (const entry of batch)
          if (entry.isFile) files.push(await new Promise((resolve, reject) => entry.file(resolve, reject)));
    }
    const listing = await Promise.all(
      files.map(async (file) => ({ name: file.name, head: await file.slice(0, 16).arrayBuffer() })));
    const found = await ask("setInFolder", { folder: folder.name, alone, listing });
    if (!found.ok) {
      error.textContent = found.message;
      return;
    }
    for (const [kind, index] of found.places.entries()) await load(first + kind, files[index]);
  } catch (failure) {
    error.textContent = `${folder.name} could not be read: ${failure.message ?? failure}`;
  } finally {
    setBusy(false);
  }
}

for (const [zone, first, error] of [["drop", 0, "drop-error"], ["drop-other", 3, "drop-error-other"]]) {
  const drop = element(zone);
  drop.addEventListener("dragover", (event) => {
    event.preventDefault();
    drop.classList.add("over");
  });
  drop.addEventListener("dragleave", () => drop.classList.remove("over"));
  drop.addEventListener("drop", async (event) => {
    event.preventDefault();
    drop.classList.remove("over");
    // What a dropped item is can be asked only while the drop is dispatched.
    const entries = [...(event.dataTransfer.items ?? [])].map((item) => item.webkitGetAsEntry?.() ?? null);
    const folder = entries.find((entry) => entry?.isDirectory);
    if (folder) await droppedFolder(first, folder, entries.length === 1, element(error));
    else await dropped(first, [...event.dataTransfer.files], element(error));
  });
}

// Shows `blob`, a page, in `frame` as it is, where it may run nothing: its
// own stylesheet follows the light or dark scheme, as this page does.
async function show(frame, blob) {
  frame.srcdoc = await blob.text();
  frame.hidden = false;
}

// Makes what "Extract Colors" or "Compare" shows: the text, the page when
// the set is small enough to show, and links to the rest.
async function run(output, { button, section, heading, error, status, downloads, frame, note }) {
  const caption = button.textContent;
  setBusy(true);
  button.textContent = "Doing";
  clear(output);
  error.textContent = "";
  status.textContent = "";
  if (note) note.textContent = "";
  try {
    const text = await write(output, 0);
    section.hidden = false;
    // The text report's message is the window's and the tool's.
    if (!text.ok) error.textContent = text.message;
    else status.textContent = output === "report" ? `Written from ${loaded.slice(0, 3).join(", ")}.`
      : `From ${loaded.slice(0, 3).join(", ")} to ${loaded.slice(3).join(", ")}.`;
    // A comparison of an inconsistent set writes nothing, as carcolor-diff does.
    if (!text.ok && output === "comparison") return;
    const page = text.blob.size <= LARGEST_TEXT_SHOWN ? await write(output, 1) : null;
    downloads.append(documentLink(output, 0, text.blob), documentLink(output, 1, page?.blob),
                     documentLink(output, 2), documentLink(output, 3));
    if (page) await show(frame, page.blob);
    else if (note) note.textContent = "The page is large: download it to open it on its own.";
    heading.focus();
  } catch (failure) {
    section.hidden = false;
    error.textContent = `It could not be made: ${failure.message}`;
  } finally {
    button.textContent = caption;
    setBusy(false);
  }
}

element("extract").addEventListener("click", () => run("report", {
  button: element("extract"), section: element("report"), heading: element("report-heading"),
  error: element("report-error"), status: element("report-status"), downloads: element("downloads"),
  frame: element("page"), note: element("page-note"),
}));
element("compare-run").addEventListener("click", () => run("comparison", {
  button: element("compare-run"), section: element("comparison"), heading: element("comparison-heading"),
  error: element("comparison-error"), status: element("comparison-status"),
  downloads: element("comparison-downloads"), frame: element("comparison-page"),
}));
element("compare-open").addEventListener("click", () => {
  const compare = element("compare");
  compare.hidden = !compare.hidden;
  element("compare-open").setAttribute("aria-expanded", String(!compare.hidden));
  if (!compare.hidden) element("compare-heading").focus();
});
