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

// A helper's piece (PieceTaken in velkor_wasm.cpp, read once): its head,
// output, categories' names and IDs as bytes, its plot points as doubles,
// its lines' digests and category numbers as bytes.
function velkorPiece(core) {
  const pointer = core._velkor_take_piece();
  const [head, output, names, waypoints] = [0, 1, 2, 3].map((k) => velkorTaken(core, pointer + 8 * k));
  return { head, output, names, waypoints, points: velkorTaken(core, pointer + 32, true),
    digests: velkorTaken(core, pointer + 40), numbers: velkorTaken(core, pointer + 48) };
}

// Merges such a piece into the converting worker's run: its texts written
// where the core keeps them (PieceRoom), then its head. The output is
// written only where the core needs its bytes (the output it continues
// has no final break): otherwise the page keeps the piece's own bytes
// after what the core handed out before (withheld). going: 0 once a NUL
// has ended the text.
function velkorMergePiece(core, piece) {
  const withheld = core._velkor_output_takes_pieces();
  const room = core._velkor_piece_room(piece.output.length, withheld, piece.names.length,
    piece.waypoints.length, piece.digests.length, piece.numbers.length) >> 2;
  const [output, names, waypoints, digests, numbers] = core.HEAPU32.subarray(room, room + 5);
  if (!withheld) core.HEAPU8.set(piece.output, output);
  core.HEAPU8.set(piece.names, names);
  core.HEAPU8.set(piece.waypoints, waypoints);
  core.HEAPU8.set(piece.digests, digests);
  core.HEAPU8.set(piece.numbers, numbers);
  const going = velkorWithBytes(core, piece.head, (head, size) => core._velkor_merge_piece(head, size));
  return { going, withheld: withheld === 1 };
}
