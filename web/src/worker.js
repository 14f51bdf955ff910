// The conversion worker: reads a file of any kind piece by piece straight
// into the core and sends back, as they come, the output bytes, the points
// to plot and the failures; the page's thread only shows them. A large
// export is shared with helpers, workers of the same code that each convert
// whole lines of it alone; this worker's core merges their pieces in input
// order. Talks to: app.js (its messages, see there), its helpers ("piece",
// "route-points", "no-route"; they answer "piece-progress", "piece-done"),
// and its core (velkor_wasm.cpp, through core_memory.js).
function velkorWorkerMain(factory) {
  const encoder = new TextEncoder();
  // Pieces of a few megabytes: few messages, and the progress bar moves.
  const kPiece = 4 << 20;
  // An export this large is shared, in pieces of whole lines of about this
  // size. A smaller one converts on this worker alone in some tens of
  // milliseconds, about what starting the helpers and passing them the
  // pieces would cost.
  const kSharedFrom = 8 << 20;
  const kSharedPiece = [4 << 20, 16 << 20];
  // The export is cut where the core says a line starts, looked for in windows of this size.
  const kCutWindow = 64 << 10;
  // What velkor_input_kind calls an archive (PageInputKind in velkor_wasm.cpp).
  const kZipKind = 2;
  let core = null;
  const ready = factory().then((instance) => {
    core = instance;
  });

  const withBytes = (bytes, use) => velkorWithBytes(core, bytes, use);
  const take = (pointer) => velkorTaken(core, pointer);

  const points = () => velkorTaken(core, core._velkor_take_points(), true);
  // A file the browser would not read (changed or gone since it was chosen,
  // or its helper stopped), in the program's words rather than the browser's.
  const unreadableMessage = (file, helperStopped = false) =>
    withBytes(encoder.encode(file.name), (name, size) => take(core._velkor_take_unreadable(name, size, helperStopped ? 1 : 0)));

  // The output goes as pieces of bytes, in order: those given (a helper's,
  // handed on as they came), then what the core made since.
  function report(type, extra, plotted = points(), given = []) {
    const output = [...given, take(core._velkor_take_output())].filter((part) => part.length > 0);
    const failures = take(core._velkor_take_failures());
    postMessage({ type, output, failures, points: plotted, ...extra },
      [...output.map((part) => part.buffer), failures.buffer, plotted.buffer]);
  }
  // Progress alone, with no results.
  function tellProgress(done) {
    postMessage({ type: "progress", output: [], failures: new Uint8Array(0), points: new Float64Array(0), done });
  }

  // The end of an Append's file: the core's result record (its figures, what
  // was left out and why it kept nothing, in the core's words), and its
  // refusal: the core's, or why the browser could not read the file.
  // choice: the file is one of several chosen at once, which a refusal refuses all.
  function finishedRun(unreadable, choice, extra = {}) {
    let result = velkorResult(core);
    const refusal = unreadable || (result.refusal.length > 0 ? result.refusal : null);
    if (refusal && choice) {
      core._velkor_choice_refused();
      result = velkorResult(core);
    }
    report("finished", {
      result,
      refusal,
      // The core's memory, which only grows: its peak so far, for the tests.
      coreMemory: core.HEAPU8.length,
      ...extra,
    });
  }

  // Reads the file from start to end in pieces, the next one read while
  // this one is used, until use returns 0 (a piece still under way is let go).
  async function eachPiece(file, start, end, use) {
    const pieceAt = (at) => (at < end ? file.slice(at, Math.min(end, at + kPiece)).arrayBuffer() : null);
    let next = pieceAt(start);
    for (let at = start; at < end; at += kPiece) {
      const piece = new Uint8Array(await next);
      next = pieceAt(at + kPiece);
      if (!use(piece, Math.min(end, at + kPiece))) break;
    }
    if (next) next.catch(() => {});
  }

  // The helpers, made once (the same code as this worker, from its own
  // address) and given the route whenever it changes.
  let helpers = null;
  let route = null;  // the lines of the route the helpers hold (velkor_take_route)
  let routeJob = null;  // the route being read, { cancelled }
  function helpersToShare() {
    if (helpers === null) {
      const cores = (self.navigator && navigator.hardwareConcurrency) || 1;
      // One for each core but this one's, at least two where there are two
      // cores, at most four: each holds a core and its memory of its own and
      // this worker merges their pieces alone, so more would add memory (a
      // phone's too) faster than speed.
      const count = cores >= 2 ? Math.min(4, Math.max(2, cores - 1)) : 0;
      helpers = [];
      try {
        // Made from this code itself: a page opened from disk may not start
        // a worker from the address this one came from.
        const source = URL.createObjectURL(new Blob(["(" + velkorCoreAndWorker.toString() + ")(true);"],
          { type: "text/javascript" }));
        for (let i = 0; i < count; i++) helpers.push(new Worker(source));
      } catch {
        helpers = [];  // no worker of a worker here: this one converts alone
      }
      for (const helper of helpers) if (route) helper.postMessage({ type: "route-points", line: route, copy: true });
    }
    return helpers;
  }

  // One piece by a helper: its results, or what went wrong reading it.
  function convertPiece(helper, piece, onProgress) {
    return new Promise((resolve) => {
      helper.onmessage = (event) => {
        if (event.data.type === "piece-progress") onProgress(event.data.done);
        else if (event.data.type === "piece-done") resolve(event.data);
      };
      // A helper that dies (out of memory, say) fails its piece, as a read error would.
      helper.onerror = (event) => {
        event.preventDefault();
        resolve({ error: "stopped" });
      };
      helper.postMessage({ type: "piece", ...piece });
    });
  }

  // Where the export may be cut: where a line starts, as velkor-convert
  // cuts (velkor_first_line_start), so that each piece holds whole lines:
  // the first such place from each multiple of the piece's size on, all
  // looked for at once.
  async function cuts(file, pieceSize) {
    const cutFrom = async (nominal) => {
      // Each window begins with the byte before its first place to cut.
      for (let from = nominal - 1; from + 1 < file.size; from += kCutWindow) {
        const window = new Uint8Array(await file.slice(from, from + kCutWindow + 1).arrayBuffer());
        const i = withBytes(window, (bytes, size) => core._velkor_first_line_start(bytes, size));
        if (i >= 0) return from + i;
      }
      return -1;
    };
    const nominal = [];
    for (let at = pieceSize; at < file.size; at += pieceSize) nominal.push(at);
    const at = [0];
    // A line longer than a piece is one piece's.
    for (const cut of await Promise.all(nominal.map(cutFrom))) {
      if (cut < 0 || cut >= file.size) break;
      if (cut > at[at.length - 1]) at.push(cut);
    }
    at.push(file.size);
    return at;
  }

  // An export converted in pieces by the helpers and merged in order by the
  // run begun (velkor_merge_from), as one run over it gives it. Returns the
  // message of a piece that could not be read (or null) and how many pieces
  // there were.
  async function appendShared(file, settings, shared) {
    const pieceSize = Math.min(kSharedPiece[1], Math.max(kSharedPiece[0], Math.ceil(file.size / shared.length)));
    const at = await cuts(file, pieceSize);
    const pieces = at.slice(1).map((end, k) => ({ file, start: at[k], end, name: file.name, settings }));
    const done = new Array(pieces.length).fill(0);
    const progress = () => done.reduce((sum, bytes) => sum + bytes, 0);
    // Each helper takes the next piece when it is free; the results are
    // merged as soon as those before them are.
    const results = pieces.map(() => {
      const slot = {};
      slot.promise = new Promise((resolve) => {
        slot.resolve = resolve;
      });
      return slot;
    });
    let next = 0;
    const work = shared.map(async (helper) => {
      while (next < pieces.length) {
        const k = next++;
        results[k].resolve(await convertPiece(helper, pieces[k], (bytes) => {
          // The bar moves as the helpers read, before their pieces are merged.
          done[k] = bytes;
          tellProgress(progress());
        }));
      }
    });
    let unreadable = null;
    let ended = false;
    for (let k = 0; k < pieces.length; k++) {
      const piece = await results[k].promise;
      // After a NUL the text has ended: later pieces count for nothing.
      if (ended || unreadable) continue;
      if (piece.error) {
        unreadable = unreadableMessage(file, piece.error === "stopped");
        continue;
      }
      // What the core made before the piece, then the piece's bytes where
      // the core did not take them.
      const before = take(core._velkor_take_output());
      const merged = velkorMergePiece(core, piece.piece);
      ended = !merged.going;
      done[k] = pieces[k].end - pieces[k].start;
      report("progress", { done: ended ? file.size : progress() }, piece.piece.points,
        merged.withheld ? [before, piece.piece.output] : [before]);
    }
    await Promise.all(work);
    if (unreadable) core._velkor_abandon();
    else core._velkor_finish();
    return { unreadable, pieces: pieces.length };
  }

  // An archive, read where the core asks: its directory is at its end, and
  // a File can be read anywhere here (see PageFile in velkor_wasm.cpp).
  function readWhole(file) {
    let done = 0;
    core.velkorFile = file;
    core.velkorFileRead = (bytes) => {
      done = Math.min(file.size, done + bytes);
      tellProgress(done);
    };
    // The output of the whole archive comes once it was read: in pieces.
    core.velkorOutputPiece = () => report("progress", { done });
    try {
      return core._velkor_read_file(file.size);
    } finally {
      core.velkorFile = core.velkorFileRead = core.velkorOutputPiece = null;
    }
  }

  self.onmessage = async (event) => {
    await ready;
    const message = event.data;
    if (message.type === "append") {
      const { file } = message;
      // Several files chosen at once are one Append: a refused one refuses them all.
      if (message.choice === "first") core._velkor_choice_begin();
      if (message.choice) core._velkor_choice_last(message.last ? 1 : 0);
      const finished = (unreadable, extra) => finishedRun(unreadable, message.choice, extra);
      withBytes(encoder.encode(file ? file.name : ""), (name, nameSize) =>
        withBytes(message.settings, (settings, size) => core._velkor_begin(name, nameSize, settings, size)),
      );
      // Read here, where a file of hundreds of megabytes keeps nobody waiting;
      // the next piece is read while this one is converted.
      let read = 1;
      let unreadable = null;  // the browser could not read the file (gone, changed)
      try {
        const head = file ? new Uint8Array(await file.slice(0, core._velkor_kind_lookahead()).arrayBuffer()) : null;
        const complete = head && head.length === file.size ? 1 : 0;
        // A large export is shared with the helpers, where the run (its kind
        // and its settings) allows.
        const shared = file && file.size >= kSharedFrom ? helpersToShare() : [];
        if (shared.length >= 2 && withBytes(head, (bytes, size) => core._velkor_merge_from(bytes, size, complete))) {
          const result = await appendShared(file, message.settings, shared);
          finished(result.unreadable, { pieces: result.pieces });
          return;
        }
        if (head && withBytes(head, (bytes, size) => core._velkor_input_kind(bytes, size, complete)) === kZipKind) {
          read = readWhole(file);
          if (read < 0) unreadable = unreadableMessage(file);
        } else {
          // A refused file is read no further.
          await eachPiece(file, 0, file ? file.size : 0, (piece, to) => {
            read = withBytes(piece, (bytes, count) => core._velkor_feed(bytes, count));
            if (read) report("progress", { done: to });
            return read;
          });
          if (read) read = core._velkor_finish();
        }
      } catch (error) {
        unreadable = unreadableMessage(file);
        core._velkor_abandon();
      }
      finished(unreadable);
    } else if (message.type === "piece") {
      // A helper's piece: whole lines of an export, converted alone.
      const { file, start, end } = message;
      withBytes(encoder.encode(message.name), (name, nameSize) =>
        withBytes(message.settings, (settings, size) => core._velkor_piece_begin(name, nameSize, settings, size, end - start)));
      try {
        await eachPiece(file, start, end, (bytes, to) => {
          const going = withBytes(bytes, (pointer, count) => core._velkor_piece_feed(pointer, count));
          postMessage({ type: "piece-progress", done: to - start });
          return going;
        });
      } catch (error) {
        postMessage({ type: "piece-done", error: "unreadable" });
        return;
      }
      // All it gave, as bytes for the converting worker's core (velkor_merge_piece).
      const piece = velkorPiece(core);
      postMessage({ type: "piece-done", piece },
        [piece.head, piece.output, piece.names, piece.waypoints, piece.points, piece.digests, piece.numbers]
          .map((part) => part.buffer));
    } else if (message.type === "route") {
      // Read in pieces and indexed in steps, between which "route-cancel"
      // may stop it; the route in use stays until the new one is done.
      const { file } = message;
      const job = { cancelled: false };
      routeJob = job;
      const tell = (stage, done, total) => postMessage({ type: "route-progress", stage, done, total });
      let ok = 1;
      let refusal = null;
      try {
        withBytes(encoder.encode(file.name), (n, nSize) => core._velkor_route_begin(n, nSize));
        await eachPiece(file, 0, file.size, (piece, to) => {
          ok = withBytes(piece, (b, size) => core._velkor_route_feed(b, size));
          tell("Reading", to, file.size);
          return ok && !job.cancelled;
        });
        if (ok && !job.cancelled) ok = core._velkor_route_read();
        // Steps of some tens of milliseconds, each followed by a turn for Cancel.
        while (ok && !job.cancelled && !core._velkor_route_index(1 << 14)) {
          const [done, total] = velkorTaken(core, core._velkor_take_route_progress(), true);
          tell("Indexing", done, total);
          await new Promise((resolve) => setTimeout(resolve, 0));
        }
        if (!ok) refusal = take(core._velkor_take_message());
      } catch (error) {
        // The browser could not read the file (gone, changed).
        ok = 0;
        refusal = unreadableMessage(file);
      }
      if (routeJob === job) routeJob = null;
      if (job.cancelled || !ok) {
        core._velkor_route_abandon();
        postMessage({ type: "routed", ok: 0, cancelled: job.cancelled && !refusal, refusal });
        return;
      }
      const line = velkorTaken(core, core._velkor_take_route(), true);
      route = line;
      for (const helper of helpers || []) helper.postMessage({ type: "route-points", line, copy: true });
      postMessage({ type: "routed", ok: 1, line });
    } else if (message.type === "route-cancel") {
      if (routeJob) routeJob.cancelled = true;
    } else if (message.type === "route-points") {
      // A helper: the route the converting worker read.
      withBytes(new Uint8Array(message.line.buffer), (pairs, size) => core._velkor_route_from_points(pairs, size / 8));
    } else if (message.type === "no-route") {
      core._velkor_clear_route();
      if (!message.copy) {
        route = null;
        for (const helper of helpers || []) helper.postMessage({ type: "no-route", copy: true });
        postMessage({ type: "routed", ok: 1 });
      }
    } else if (message.type === "make-file") {
      // Write's file in a format other than the output's own.
      const made = withBytes(encoder.encode(message.format), (format, formatSize) =>
        withBytes(message.output, (bytes, size) => core._velkor_make_file(format, formatSize, bytes, size)));
      const bytes = take(made ? core._velkor_take_file() : core._velkor_take_message());
      postMessage({ type: "made-file", ok: made === 1, bytes }, [bytes.buffer]);
    } else if (message.type === "clear") {
      core._velkor_clear_output();
      postMessage({ type: "cleared", result: velkorResult(core) });
    } else if (message.type === "continue") {
      // A POI file opened: the output from then on.
      withBytes(message.bytes, (pointer, size) => core._velkor_continue_output(pointer, size));
      postMessage({ type: "continued", result: velkorResult(core) });
    }
  };
}
