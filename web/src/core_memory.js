// Bytes in and out of the core's memory, for the page and its worker alike.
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
