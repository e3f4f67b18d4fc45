// The page's worker: runs the carcolor module, off the page's own thread.
// It takes one request at a time and answers each with its id.
"use strict";

let module = null;      // the module's exports, once started
let pieces = [];        // of the document being written
const encoder = new TextEncoder();
const decoder = new TextDecoder();

function bytesAt(at, size) {
  return new Uint8Array(module.memory.buffer, at, size);
}

// Runs `use(at, size)` with `bytes` copied into the module's memory.
function withBytes(bytes, use) {
  const at = module.carcolor_alloc(bytes.length);
  bytesAt(at, bytes.length).set(bytes);
  try {
    return use(at, bytes.length);
  } finally {
    module.carcolor_free(at);
  }
}

function message() {
  return decoder.decode(bytesAt(module.carcolor_message(), module.carcolor_message_size()));
}

const requests = {
  async start({ base64 }) {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const imports = { carcolor: { output: (at, size) => pieces.push(bytesAt(at, size).slice()) } };
    const { instance } = await WebAssembly.instantiate(bytes, imports);
    module = instance.exports;
    module._initialize();
    return {};
  },

  // Which input a file is, by what it begins with.
  inputOf({ head }) {
    return { input: withBytes(new Uint8Array(head), (at, size) => module.carcolor_input_of(at, size)) };
  },

  load({ input, name, bytes }) {
    const file = new Uint8Array(bytes);
    const at = module.carcolor_arriving(file.length);
    if (at === 0) return { ok: false, message: message() };
    bytesAt(at, file.length).set(file);
    const status = withBytes(encoder.encode(name), (nameAt, nameSize) => module.carcolor_load(input, nameAt, nameSize));
    return { ok: status === 0, message: message() };
  },

  write({ format, name, type }) {
    pieces = [];
    const started = performance.now();
    const status = withBytes(encoder.encode(name), (at, size) => module.carcolor_write(format, at, size));
    const blob = new Blob(pieces, { type });
    pieces = [];
    return { ok: status === 0, message: message(), blob, milliseconds: performance.now() - started };
  },
};

onmessage = async ({ data }) => {
  try {
    postMessage({ id: data.id, ...(await requests[data.request](data)) });
  } catch (error) {
    postMessage({ id: data.id, failed: String(error) });
  }
};
