// The page's worker: runs the carcolor module, off the page's own thread.
// It takes one request at a time and answers each with its id. A document
// goes to the page as it is written, in parts: a part as one large message
// would hold up the page's thread while an engine copies it.
"use strict";

// What a part of a document gathers before it goes to the page.
const PART_BYTES = 8 << 20;

let module = null;  // the module's exports, once started
let output = null;  // the document being written: its pieces and where they go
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

// Hands the pieces gathered so far to the page as one part.
function sendPart() {
  if (output.pieces.length === 0) return;
  postMessage({ id: output.id, part: new Blob(output.pieces) });
  output.size += output.gathered;
  output.pieces = [];
  output.gathered = 0;
}

const requests = {
  async start({ base64 }) {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const imports = {
      carcolor: {
        output: (at, size) => {
          output.pieces.push(bytesAt(at, size).slice());
          output.gathered += size;
          if (output.gathered >= PART_BYTES) sendPart();
        },
      },
    };
    const { instance } = await WebAssembly.instantiate(bytes, imports);
    module = instance.exports;
    module._initialize();
    return {};
  },

  // Which input a file is, by what it begins with.
  inputOf({ head }) {
    return { input: withBytes(new Uint8Array(head), (at, size) => module.carcolor_input_of(at, size)) };
  },

  // Which of a dropped folder's files make its set: the index of each
  // input's file in `listing`, or why there is no set.
  setInFolder({ folder, alone, listing }) {
    const names = listing.map(({ name }) => encoder.encode(name));
    const heads = listing.map(({ head }) => new Uint8Array(head).subarray(0, 255));
    const packed = new Uint8Array(listing.reduce((sum, _, i) => sum + 3 + names[i].length + heads[i].length, 0));
    let at = 0;
    listing.forEach((_, i) => {
      const name = names[i].subarray(0, 0xffff);
      packed.set([name.length & 0xff, name.length >> 8], at);
      packed.set(name, at + 2);
      packed[at + 2 + name.length] = heads[i].length;
      packed.set(heads[i], at + 3 + name.length);
      at += 3 + name.length + heads[i].length;
    });
    return withBytes(packed.subarray(0, at), (listingAt, listingSize) =>
      withBytes(encoder.encode(folder), (folderAt, folderSize) =>
        withBytes(new Uint8Array(12), (placesAt) => {
          const status = module.carcolor_set_in_folder(listingAt, listingSize, folderAt, folderSize, alone ? 1 : 0,
                                                       placesAt);
          return { ok: status === 0, message: message(), places: [...new Int32Array(module.memory.buffer, placesAt, 3)] };
        })));
  },

  load({ input, name, bytes }) {
    const file = new Uint8Array(bytes);
    const status = withBytes(encoder.encode(name), (nameAt, nameSize) => {
      const at = module.carcolor_arriving(file.length, nameAt, nameSize);
      if (at === 0) return 1;
      bytesAt(at, file.length).set(file);
      return module.carcolor_load(input, nameAt, nameSize);
    });
    return { ok: status === 0, message: message() };
  },

  // A document of the set (`comparison` false) or of what changed from it
  // to the other set, sent as parts before the answer.
  write({ id, format, name, comparison }) {
    output = { id, pieces: [], gathered: 0, size: 0 };
    const started = performance.now();
    const status = withBytes(encoder.encode(name), (at, size) =>
      module.carcolor_write(format, at, size, comparison ? 1 : 0));
    sendPart();
    const size = output.size;
    output = null;
    return { ok: status === 0, message: message(), size, milliseconds: performance.now() - started };
  },
};

onmessage = async ({ data }) => {
  try {
    postMessage({ id: data.id, ...(await requests[data.request](data)) });
  } catch (error) {
    postMessage({ id: data.id, failed: String(error) });
  }
};
