// Bytes in and out of the core's memory (velkor_wasm.cpp), for app.js and
// worker.js alike; talks to nobody else.
function velkorWithBytes(core, bytes, use) {
  const pointer = core._velkor_alloc(bytes.length);
  core.HEAPU8.set(bytes, pointer);
  try {
    return use(pointer, bytes.length);
  } finally {
    core._velkor_free(pointer);
  }
}

// What a velkor_take_ function handed out ({data, size} in the core's
// 32-bit memory), copied out: bytes, or doubles where asked.
function velkorTaken(core, taken, doubles = false) {
  const data = core.HEAPU32[taken >> 2], size = core.HEAPU32[(taken >> 2) + 1];
  return doubles ? core.HEAPF64.slice(data / 8, data / 8 + size) : core.HEAPU8.slice(data, data + size);
}

// What an Append gave (AppendResult in velkor_wasm.cpp, read once): three
// doubles, then three byte texts as velkorTaken reads them.
function velkorResult(core) {
  const pointer = core._velkor_take_result();
  const figures = core.HEAPF64.subarray(pointer / 8, pointer / 8 + 3);
  return {
    records: figures[0], size: figures[1], errors: figures[2],
    leftOut: velkorTaken(core, pointer + 24), warning: velkorTaken(core, pointer + 32), refusal: velkorTaken(core, pointer + 40),
  };
}
