// The conversion worker: feeds a file of any kind, chunk by chunk, through the core
// and sends back the output bytes, the points to plot and the failures.
function velkorWorkerMain(factory) {
  const encoder = new TextEncoder();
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
    if (message.type === "begin") {
      withBytes(encoder.encode(message.name), (name, nameSize) =>
        withBytes(message.settings, (settings, size) => core._velkor_begin(name, nameSize, settings, size)),
      );
      postMessage({ type: "begun" });
    } else if (message.type === "feed") {
      const read = withBytes(new Uint8Array(message.chunk), (bytes, size) => core._velkor_feed(bytes, size));
      report("fed", { bytes: message.chunk.byteLength, refusal: read ? null : take(core._velkor_take_refusal()) });
    } else if (message.type === "finish") {
      const read = core._velkor_finish();
      report("finished", {
        status: [0, 1, 2].map((which) => core._velkor_status(which)),
        leftOut: [0, 1, 2, 3].map((which) => core._velkor_left_out(which)),
        warning: take(core._velkor_take_warning()),
        refusal: read ? null : take(core._velkor_take_refusal()),
      });
    } else if (message.type === "clear") {
      core._velkor_clear_output();
      postMessage({ type: "cleared", status: [0, 1, 2].map((which) => core._velkor_status(which)) });
    }
  };
}
