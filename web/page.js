// The page: three pickers and a drop zone that load the inputs, "Extract
// Colors", and the report as downloads and as a page. The carcolor module
// does the work in a worker; this only draws.
"use strict";

const INPUTS = ["colortext", "colordata", "carinfo"];
// The documents, as carcolor-report writes them with -o NAME.
const DOCUMENTS = [
  { format: 0, name: "colors.txt", type: "text/plain", what: "the text report" },
  { format: 1, name: "colors.html", type: "text/html;charset=utf-8", what: "the page" },
  { format: 2, name: "colors.csv", type: "text/csv;charset=utf-8", what: "the table" },
  { format: 3, name: "colors.json", type: "application/json", what: "the data" },
];
// A page larger than this is offered for download only: a browser takes
// long to lay out hundreds of megabytes.
const LARGEST_SHOWN = 32 << 20;

const element = (id) => document.getElementById(id);
const worker = new Worker(URL.createObjectURL(new Blob([element("worker").textContent], { type: "text/javascript" })));
const waiting = new Map();
let nextRequest = 0;

// Asks the worker; answers with what it says.
function ask(request, fields = {}, transfer = []) {
  const id = nextRequest++;
  return new Promise((resolve, reject) => {
    waiting.set(id, { resolve, reject });
    worker.postMessage({ id, request, ...fields }, transfer);
  });
}
worker.onmessage = ({ data }) => {
  const { resolve, reject } = waiting.get(data.id);
  waiting.delete(data.id);
  if (data.failed) reject(new Error(data.failed));
  else resolve(data);
};

const started = ask("start", { base64: element("module").textContent.trim() });
const loaded = [null, null, null]; // the name of each input once loaded
let busy = false;

function sizeText(bytes) {
  if (bytes < 1024) return `${bytes} bytes`;
  if (bytes < 1 << 20) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1 << 20)).toFixed(1)} MB`;
}

function setBusy(value) {
  busy = value;
  element("extract").disabled = busy || loaded.includes(null);
}

// Loads `file` as input `input`: on success it takes the input's place, on
// failure the input keeps what it had and the message says why.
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

INPUTS.forEach((_, input) => {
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
});

// Dropped files go where their first bytes say, at most one of each kind.
const drop = element("drop");
drop.addEventListener("dragover", (event) => {
  event.preventDefault();
  drop.classList.add("over");
});
drop.addEventListener("dragleave", () => drop.classList.remove("over"));
drop.addEventListener("drop", async (event) => {
  event.preventDefault();
  drop.classList.remove("over");
  const files = [...event.dataTransfer.files];
  const error = element("drop-error");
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
    const twice = places.findIndex((place) => place.length > 1);
    if (twice >= 0) {
      const names = places[twice].map((file) => file.name).join(" and ");
      error.textContent = `${names} are both ${INPUTS[twice]} files: drop one file of each kind.`;
      return;
    }
    for (const [input, place] of places.entries()) if (place.length === 1) await load(input, place[0]);
  } finally {
    setBusy(false);
  }
});

async function extract() {
  const button = element("extract");
  const caption = button.textContent;
  setBusy(true);
  button.textContent = "Doing";
  const report = element("report");
  const downloads = element("downloads");
  for (const link of downloads.querySelectorAll("a")) URL.revokeObjectURL(link.href);
  downloads.replaceChildren();
  element("report-error").textContent = "";
  element("report-status").textContent = "";
  element("page-note").textContent = "";
  const page = element("page");
  page.removeAttribute("srcdoc");
  page.hidden = true;
  try {
    const written = [];
    for (const each of DOCUMENTS) written.push({ ...each, ...(await ask("write", each)) });
    report.hidden = false;
    // The text report's message is the window's and the tool's.
    if (!written[0].ok) element("report-error").textContent = written[0].message;
    else element("report-status").textContent = `Written from ${loaded.join(", ")}.`;
    for (const each of written) {
      const item = document.createElement("li");
      const link = document.createElement("a");
      link.href = URL.createObjectURL(each.blob);
      link.download = each.name;
      link.textContent = each.name;
      link.dataset.milliseconds = each.milliseconds.toFixed(1);
      item.append(link, ` ${each.what}, ${sizeText(each.blob.size)}`);
      downloads.append(item);
    }
    const html = written[1];
    if (html.blob.size <= LARGEST_SHOWN) {
      // Shown as the page's own text, in a frame that may run nothing.
      page.srcdoc = await html.blob.text();
      page.hidden = false;
    } else {
      element("page-note").textContent = `The page is ${sizeText(html.blob.size)}: too large to show here. ` +
        "Download colors.html to open it on its own.";
    }
  } catch (error) {
    element("report-error").textContent = `The report could not be made: ${error.message}`;
  } finally {
    button.textContent = caption;
    setBusy(false);
  }
}
element("extract").addEventListener("click", extract);
