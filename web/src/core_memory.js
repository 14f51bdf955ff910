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

// What a velkor_take_ function handed out, copied out of the core's memory.
function velkorTaken(core, pointer) {
  return core.HEAPU8.slice(pointer, pointer + core._velkor_taken_size());
}
