// The conversion worker: reads a file of any kind piece by piece straight
// into the core and sends back, as they come, the output bytes, the points
// to plot and the failures; the page's thread only shows them.
function velkorWorkerMain(factory) {
  const encoder = new TextEncoder();
  // Pieces of a few megabytes: few messages, and the progress bar moves.
  const kPiece = 4 << 20;
  let core = null;
  const ready = factory().then((instance) => {
    core = instance;
  });

  const withBytes = (bytes, use) => velkorWithBytes(core, bytes, use);
  const take = (pointer) => velkorTaken(core, pointer);

  const points = () => velkorTaken(core, core._velkor_take_points(), true);

  function report(type, extra) {
    const output = take(core._velkor_take_output());
    const failures = take(core._velkor_take_failures());
    const plotted = points();
    postMessage({ type, output, failures, points: plotted, ...extra }, [output.buffer, failures.buffer, plotted.buffer]);
  }

  self.onmessage = async (event) => {
    await ready;
    const message = event.data;
    if (message.type === "append") {
      const { file } = message;
      withBytes(encoder.encode(file ? file.name : ""), (name, nameSize) =>
        withBytes(message.settings, (settings, size) => core._velkor_begin(name, nameSize, settings, size)),
      );
      // Read here, where a file of hundreds of megabytes keeps nobody waiting;
      // the next piece is read while this one is converted.
      let read = 1;
      let unreadable = null;  // the browser could not read the file (gone, changed)
      const size = file ? file.size : 0;
      const pieceAt = (at) => (at < size ? file.slice(at, at + kPiece).arrayBuffer() : null);
      try {
        let next = pieceAt(0);
        for (let at = 0; at < size && read; at += kPiece) {
          const piece = new Uint8Array(await next);
          next = pieceAt(at + kPiece);
          read = withBytes(piece, (bytes, count) => core._velkor_feed(bytes, count));
          if (read) report("progress", { done: Math.min(size, at + kPiece) });
        }
        // A refused file is read no further; a piece still under way is let go.
        if (next) next.catch(() => {});
      } catch (error) {
        unreadable = encoder.encode(`${file.name}: ${error.message}`);
      }
      if (read && !unreadable) read = core._velkor_finish();
      report("finished", {
        status: [0, 1, 2].map((which) => core._velkor_status(which)),
        leftOut: [0, 1, 2, 3, 4].map((which) => core._velkor_left_out(which)),
        warning: take(core._velkor_take_warning()),
        refusal: unreadable || (read ? null : take(core._velkor_take_refusal())),
      });
    } else if (message.type === "route") {
      // The page has read the file and its core has accepted it already.
      const { name, bytes } = message;
      const ok = withBytes(encoder.encode(name), (n, nSize) =>
        withBytes(bytes, (b, size) => core._velkor_set_route(n, nSize, b, size)));
      postMessage({ type: "routed", ok });
    } else if (message.type === "no-route") {
      core._velkor_clear_route();
      postMessage({ type: "routed", ok: 1 });
    } else if (message.type === "clear") {
      core._velkor_clear_output();
      postMessage({ type: "cleared", status: [0, 1, 2].map((which) => core._velkor_status(which)) });
    }
  };
}
