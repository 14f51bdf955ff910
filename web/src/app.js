// The page: the window's controls and commands over the conversion core,
// which runs in a worker so that large exports never freeze the page.
// Talks to: worker.js by messages (append, route, make-file, clear,
// continue; it answers progress, finished, routed, made-file, cleared,
// continued), a core of its own on this thread for the leave checks
// (velkor_wasm.cpp through core_memory.js), and map.js (velkorMap), which
// calls back only through the functions given to it.
"use strict";

(() => {
  const $ = (id) => document.getElementById(id);
  const encoder = new TextEncoder();
  const codePage = new TextDecoder("windows-1252");
  const kDefaultFileName = "D\u00B0Freizeit\u00B0Geocaching.asc";

  // The core on this thread too, for the leave checks, which must answer at once.
  let core = null;
  const { VelkorCore, velkorWithBytes, velkorTaken } = velkorCoreAndWorker(false);
  // The controls start from the core's initial values, named by the controls' ids.
  let settingNames = [];
  const coreReady = VelkorCore().then((instance) => {
    core = instance;
    const defaults = codePage.decode(velkorTaken(core, core._velkor_take_defaults()));
    for (const line of defaults.split("\n").filter((l) => l !== "")) {
      const equals = line.indexOf("=");
      const name = line.slice(0, equals), value = line.slice(equals + 1);
      settingNames.push(name);
      const control = $(name);
      if (control.type === "checkbox") control.checked = value === "1";
      else control.value = value;
    }
    // Write's formats, as the core names them.
    const formats = codePage.decode(velkorTaken(core, core._velkor_take_formats()));
    for (const line of formats.split("\n").filter((l) => l !== "")) {
      const [name, shown] = line.split("\t");
      $("write-format").append(new Option(shown, name));
    }
  });
  const worker = new Worker(
    URL.createObjectURL(new Blob(["(" + velkorCoreAndWorker.toString() + ")(true);"], { type: "text/javascript" })),
  );

  const withBytes = (bytes, use) => velkorWithBytes(core, bytes, use);

  // Text of the number boxes as the core reads it: one byte per character.
  function latin1(text) {
    return Uint8Array.from(text, (c) => (c.charCodeAt(0) < 256 ? c.charCodeAt(0) : 63));
  }

  // ---- The error box: the program's message, with the window's full stop.
  let returnFocusTo = null;
  function showError(messageBytes, focusAfter) {
    const shown = withBytes(messageBytes, (message, size) => core._velkor_take_shown(message, size));
    $("error-text").textContent = codePage.decode(velkorTaken(core, shown));
    returnFocusTo = focusAfter;
    $("error-box").showModal();
    // Opened by a leave check while the browser still moves the focus, the
    // box can lose it to the page's body, where Return would not close it.
    setTimeout(() => {
      if ($("error-box").open && !$("error-box").contains(document.activeElement)) $("error-ok").focus();
    });
  }
  // Return closes the box wherever the focus went (the window's message box
  // answers Return alike), so that a focus the browser moved elsewhere while
  // the box opened cannot leave it standing.
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Enter" || !$("error-box").open || $("error-box").contains(document.activeElement)) return;
    event.preventDefault();
    $("error-box").close();
  });
  $("error-box").addEventListener("close", () => {
    // The close event comes after the box has closed: where a leave check has
    // opened it again meanwhile, the focus stays in it for the new message.
    if ($("error-box").open) return;
    if (returnFocusTo) {
      returnFocusTo.focus();
      returnFocusTo.select();
      returnFocusTo = null;
    }
  });

  // ---- Number boxes: the window's keystroke filters and leave checks, by
  // the core's row of each box's setting (the box's id names it).
  const numberBoxes = [...document.querySelectorAll("input[data-check]")];
  for (const box of numberBoxes) {
    // Only the design's boxes filter keystrokes: the place, the distance and
    // the boxes for a GPX file's facts take what is typed and pasted, as
    // velkor-convert takes its options.
    const takes = (c) =>
      !core ||  // nothing is typed before the page has started
      withBytes(latin1(box.id), (name, size) => core._velkor_setting_takes(name, size, c.charCodeAt(0))) === 1;
    box.addEventListener("beforeinput", (event) => {
      // Only typed characters are filtered; the leave check judges the rest.
      if (event.inputType === "insertText" && event.data && ![...event.data].every(takes)) {
        event.preventDefault();
      }
    });
    box.addEventListener("focus", () => box.select());
    box.addEventListener("blur", () => {
      if ($("error-box").open) return;
      checkBox(box);
    });
  }

  // Whether the setting's row takes the text; where not, the core holds the message.
  const settingPasses = (name, value) =>
    withBytes(latin1(name), (named, nameSize) =>
      withBytes(latin1(value), (text, size) => core._velkor_check_setting(named, nameSize, text, size))) === 1;
  // True when the box's text converts; otherwise the message is shown and
  // the focus goes back to the box.
  function checkBox(box) {
    if (!core) return true;
    if (settingPasses(box.id, box.value)) return true;
    showError(velkorTaken(core, core._velkor_take_message()), box);
    return false;
  }

  // ---- The chosen file: an export, GPX or a zip archive of GPX files, told by its first bytes.
  // What the core's answers mean (web/velkor_wasm.cpp).
  const InputKind = Object.freeze({ undecided: -1, export: 0, gpx: 1, zip: 2 });
  const Dialect = Object.freeze({ none: -1, GC: 0, NC: 1 });
  // The notes the core words (PageNote in web/velkor_wasm.cpp), said after a file's name.
  const PageNote = Object.freeze({ gpx: 0, zip: 1, export: 2, noRecords: 3, files: 4, severalFiles: 5, converted: 6, outputHolds: 7,
    archiveHead: 8 });
  const pageNote = (which, a = 0, b = 0) => codePage.decode(velkorTaken(core, core._velkor_take_note(which, a, b)));
  let inputFiles = [];  // what Append converts, one after another
  let inputKind = InputKind.export;
  // What the note says of the file before it is converted; after Append it
  // says what the conversion met.
  let inputLabel = "";
  let inputHasDialect = true;
  const kRecordSample = 64 * 1024;
  async function chooseInput(file) {
    inputFiles = [file];
    // The kind is told as the conversion tells it, from as many first bytes.
    const lookahead = core._velkor_kind_lookahead();
    const head = new Uint8Array(await file.slice(0, lookahead).arrayBuffer());
    inputKind = withBytes(head, (bytes, size) => core._velkor_input_kind(bytes, size, file.size <= lookahead ? 1 : 0));
    // A new file's conversion has not begun.
    $("progress").value = 0;
    const note = $("input-name");
    let warning = false;
    inputHasDialect = true;
    if (inputKind === InputKind.gpx) {
      inputLabel = `${file.name} ${pageNote(PageNote.gpx, file.size)}`;
      note.textContent = inputLabel;
    } else if (inputKind === InputKind.zip) {
      inputLabel = `${file.name} ${pageNote(PageNote.zip, file.size)}`;
      note.textContent = inputLabel;
    } else {
      const kind = withBytes(encoder.encode(file.name), (name, size) => core._velkor_source_kind(name, size));
      // Looked for in the first bytes of the file (its whole if it is small).
      const sample = new Uint8Array(await file.slice(0, kRecordSample).arrayBuffer());
      const records = withBytes(sample, (bytes, size) => core._velkor_record_lines(bytes, size));
      // -1: the first bytes hold comments only, and tell nothing.
      // What Append would say of an empty file or a name without a dialect, said at once in its words.
      const told = codePage.decode(withBytes(encoder.encode(file.name), (name, nameSize) =>
        velkorTaken(core, core._velkor_take_export_warning(name, nameSize, file.size === 0 ? 1 : 0))));
      warning = told !== "" || records === 0;
      inputHasDialect = kind !== Dialect.none;
      inputLabel = `${file.name} ${pageNote(PageNote.export, file.size, kind)}`;
      if (told !== "") {
        note.textContent = `${file.name}: ${told}.`;
      } else if (records === 0) {
        note.textContent = `${file.name}: ${pageNote(PageNote.noRecords, file.size > kRecordSample ? kRecordSample / 1024 : 0)}`;
      } else {
        note.textContent = inputLabel;
      }
      if (records === 0) {
        $("input-head").textContent = "";
        note.classList.toggle("warning", true);
        return;
      }
    }
    note.classList.toggle("warning", warning);
    // GPX is UTF-8 text (or says otherwise in its declaration); an export is the code page's.
    // An archive's files are compressed: the pane says so rather than stand empty.
    if (inputKind === InputKind.zip) {
      $("input-head").textContent = pageNote(PageNote.archiveHead);
      return;
    }
    const shown = head.subarray(0, 4096);
    const text = (inputKind === InputKind.gpx ? new TextDecoder("utf-8") : codePage).decode(shown);
    $("input-head").textContent = text.split(/\r\n|\r|\n/).slice(0, 12).join("\n");
  }
  // Several files: the first is shown, and Append converts them all in order.
  async function chooseInputs(files) {
    if (files.length === 0) return;
    await chooseInput(files[0]);
    if (files.length === 1) return;
    inputFiles = [...files];
    inputHasDialect = true;
    inputLabel = `${pageNote(PageNote.files, files.length)} (${inputFiles.map((f) => f.name).join(", ")})`;
    $("input-name").textContent = `${inputLabel}: ${pageNote(PageNote.severalFiles)}`;
    $("input-name").classList.toggle("warning", false);
  }
  $("input-file").addEventListener("change", () => {
    const files = [...$("input-file").files];
    coreReady.then(() => chooseInputs(files));
  });
  const dropZone = document.body;
  dropZone.addEventListener("dragover", (event) => {
    event.preventDefault();
    const items = [...event.dataTransfer.items];
    const files = items.length > 0 && items.every((item) => item.kind === "file");
    event.dataTransfer.dropEffect = files ? "copy" : "none";
    $("drop-zone").classList.toggle("over", files);
  });
  dropZone.addEventListener("dragleave", () => $("drop-zone").classList.remove("over"));
  dropZone.addEventListener("drop", (event) => {
    event.preventDefault();
    $("drop-zone").classList.remove("over");
    const files = [...event.dataTransfer.files];
    coreReady.then(() => chooseInputs(files));
  });

  // ---- The output: bytes gathered as Blob parts, and the points to plot.
  let outputParts = [];
  let outputHead = "";
  let plotted = [];  // Float64Array pieces of lon, lat pairs
  let plottedCount = 0;
  const kMostPoints = 2000000;

  // The settings by name, as the core named them.
  function settingsText() {
    return settingNames
      .map((name) => {
        const control = $(name);
        return name + "=" + (control.type === "checkbox" ? (control.checked ? "1" : "0") : control.value);
      })
      .join("\n");
  }

  // The worker answers in order; each answer goes to the first who waits for
  // its kind, and the progress of an Append to the one under way.
  const waiting = [];
  let onProgress = null;
  worker.addEventListener("message", (event) => {
    if (event.data.type === "progress") {
      if (onProgress) onProgress(event.data);
      return;
    }
    if (event.data.type === "route-progress") {
      if (onRouteProgress) onRouteProgress(event.data);
      return;
    }
    const index = waiting.findIndex((w) => w.type === event.data.type);
    if (index >= 0) waiting.splice(index, 1)[0].resolve(event.data);
  });
  function workerReply(type) {
    return new Promise((resolve) => waiting.push({ type, resolve }));
  }

  // Takes a reply's output and points; its failures go to failures.text
  // (after prefix), shown only with the figures they belong to.
  function takeResults(reply, prefix, failures) {
    // Kept as the pieces came, never joined: Write's Blob is made of them.
    for (const part of reply.output) {
      outputParts.push(part);
      if (outputHead.split("\n").length < 13) {
        outputHead += codePage.decode(part.subarray(0, 4096));
        $("output-head").textContent = outputHead.split("\r\n").slice(0, 12).join("\n");
      }
    }
    if (reply.failures.length > 0) {
      const text = codePage.decode(reply.failures);
      failures.text += prefix ? text.replace(/^(?=.)/gm, prefix) : text;
    }
    if (reply.points.length > 0 && plottedCount < kMostPoints) {
      plotted.push(reply.points);
      plottedCount += reply.points.length / 2;
    }
  }

  // The figures of the core's result record (velkorResult), and what the Append left out, in the core's words.
  function showStatus({ records, size, errors, leftOut }) {
    $("records").textContent = String(records);
    $("size").textContent = String(size);
    $("errors").textContent = String(errors);
    $("left-out").textContent = codePage.decode(leftOut);
  }

  // One file through the worker, as one Append of the window: the worker
  // reads it; its output, failures and points are taken as they come
  // (failures after prefix), the progress bar moved by progress(bytes done).
  // choice: "first" or "next" of several files chosen at once, which the
  // worker's core converts as one Append; last: the choice's last file.
  async function appendFile(file, settings, prefix, progress, choice, last) {
    const failures = { text: "" };
    onProgress = (reply) => {
      takeResults(reply, prefix, failures);
      progress(reply.done);
    };
    worker.postMessage({ type: "append", file, settings, choice, last });
    const reply = await workerReply("finished");
    onProgress = null;
    takeResults(reply, prefix, failures);
    // How many pieces the worker shared the file out in (none: converted alone), for the tests.
    $("append").dataset.pieces = String(reply.pieces || 0);
    $("append").dataset.coreMemory = String(reply.coreMemory);
    return { refusal: reply.refusal, result: reply.result, failures: failures.text };
  }

  let running = false;
  async function append() {
    if (running || $("error-box").open) return;
    // How long the whole Append took, figures and map drawn, for the benchmark.
    const started = performance.now();
    for (const box of numberBoxes) if (!checkBox(box)) return;
    // Settings that would fail every record are refused before any is read.
    if (!withBytes(latin1(settingsText()), (text, size) => core._velkor_check_settings(text, size))) {
      showError(velkorTaken(core, core._velkor_take_message()), null);
      return;
    }
    running = true;
    $("append").disabled = true;
    // The records the Append adds, as the Records figure counts them.
    const recordsBefore = Number($("records").textContent);
    // The settings as the leave checks read them: one byte per character.
    const settings = latin1(settingsText());
    // Several files are Appended one after another, as successive Appends
    // would; the figures then count the failures of them all. One that is
    // refused refuses them all, as in velkor-convert: nothing is converted.
    const files = inputFiles.length > 0 ? inputFiles : [null];
    const total = files.reduce((sum, file) => sum + (file ? file.size : 0), 0) || 1;
    let bytesBefore = 0;
    let status = null;  // the last file's result record: the figures of the Append so far
    const warnings = [];  // why a file kept nothing, where it can be told
    let failures = "";  // of the files converted: the list goes with their figures
    let refused = false;
    // A refused file converts nothing: the output goes back to this.
    const before = { parts: outputParts.length, head: outputHead, plotted: plotted.length, count: plottedCount };
    try {
      for (const [index, file] of files.entries()) {
        const prefix = files.length > 1 ? `${file.name}:` : "";
        const choice = files.length > 1 ? (index === 0 ? "first" : "next") : undefined;
        const result = await appendFile(file, settings, prefix, (done) => {
          $("progress").value = (bytesBefore + done) / total;
        }, choice, index === files.length - 1);
        if (result.refusal) {
          outputParts.length = before.parts;
          outputHead = before.head;
          $("output-head").textContent = outputHead.split("\r\n").slice(0, 12).join("\n");
          plotted.length = before.plotted;
          plottedCount = before.count;
          refused = true;
          showError(result.refusal, null);
          status = null;
          warnings.length = 0;
          break;
        }
        bytesBefore += file ? file.size : 0;
        status = result.result;
        failures += result.failures;
        if (file && status.warning.length > 0) warnings.push(`${file.name}: ${codePage.decode(status.warning)}.`);
      }
      if (status) {
        $("failures").textContent = failures;
        showStatus(status);
        tellConverted(status.records - recordsBefore, status.errors);
      }
      // As for a file without records: the note says it, marked.
      if (warnings.length > 0) {
        $("input-name").textContent = warnings.join(" ");
        $("input-name").classList.toggle("warning", true);
      }
      // A refused file converted nothing: the bar does not stand full.
      $("progress").value = refused ? 0 : 1;
      drawPlot();
    } finally {
      $("append").dataset.took = String(performance.now() - started);
      running = false;
      $("append").disabled = false;
    }
  }
  $("append").addEventListener("click", append);

  // After Append the note tells what the conversion met, so that it never
  // contradicts the figures.
  function tellConverted(added, errors) {
    if (inputFiles.length === 0 || !inputHasDialect) return;
    const note = $("input-name");
    note.textContent = `${inputLabel}: ${pageNote(PageNote.converted, added, errors)}`;
    note.classList.toggle("warning", added === 0 && errors === 0);
  }

  // Write: the output as it is, or made into the chosen format by the
  // worker's core, which knows each line's category.
  $("write").addEventListener("click", async () => {
    const format = $("write-format").value || "asc";
    let parts = outputParts;
    if (format !== "asc") {
      if (running) return;
      const whole = new Uint8Array(outputParts.reduce((sum, part) => sum + part.length, 0));
      let at = 0;
      for (const part of outputParts) {
        whole.set(part, at);
        at += part.length;
      }
      worker.postMessage({ type: "make-file", format, output: whole }, [whole.buffer]);
      const reply = await workerReply("made-file");
      if (!reply.ok) {
        showError(reply.bytes, null);
        return;
      }
      parts = [reply.bytes];
    }
    const blob = new Blob(parts, { type: "application/octet-stream" });
    const link = document.createElement("a");
    link.href = URL.createObjectURL(blob);
    // A set ("ov2-set") comes as one zip archive.
    const set = format.endsWith("-set");
    link.download = kDefaultFileName.replace(/\.asc$/, "." + (set ? format.slice(0, -4) + ".zip" : format));
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  });

  $("clear").addEventListener("click", async () => {
    if (running) return;
    worker.postMessage({ type: "clear" });
    // The figures read as for the empty output that Write would now save.
    showStatus((await workerReply("cleared")).result);
    outputParts = [];
    outputHead = "";
    plotted = [];
    plottedCount = 0;
    $("output-head").textContent = "";
    drawPlot();
  });

  // ---- Along a route: the worker reads and indexes the file, showing how
  // far it is; Cancel stops it and keeps the route in use.
  let routeLine = null;  // Float64Array of lon, lat pairs, NaN pairs between lines
  let routeFile = null;  // the file of the route the page holds
  // The route's box shows the file of the route the page holds, or none.
  function showRouteFile() {
    const holder = new DataTransfer();
    if (routeFile) holder.items.add(routeFile);
    $("route-file").files = holder.files;
  }
  let onRouteProgress = null;
  async function chooseRoute(file) {
    if (running) return showRouteFile();
    running = true;
    const shown = $("route-name").textContent;
    for (const id of ["append", "no-route", "route-file"]) $(id).disabled = true;
    $("route-cancel").hidden = false;
    onRouteProgress = ({ stage, done, total }) => {
      const percent = total > 0 ? Math.floor((100 * done) / total) : 100;
      $("route-name").textContent = `${stage} ${file.name}: ${percent}%`;
    };
    worker.postMessage({ type: "route", file });
    const reply = await workerReply("routed");
    onRouteProgress = null;
    $("route-cancel").hidden = true;
    for (const id of ["append", "route-file"]) $(id).disabled = false;
    running = false;
    if (!reply.ok) {
      // The route chosen before stays.
      showRouteFile();
      $("route-name").textContent = shown;
      $("no-route").disabled = routeLine === null;
      if (reply.refusal) showError(reply.refusal, null);
      return;
    }
    routeFile = file;
    routeLine = reply.line;
    const points = routeLine.filter((v) => !Number.isNaN(v)).length / 2;
    $("route-name").textContent = `${file.name} (${points.toLocaleString("en")} points)`;
    $("no-route").disabled = false;
    map.fit();
  }
  $("route-file").addEventListener("change", () => {
    const file = $("route-file").files[0];
    if (file) coreReady.then(() => chooseRoute(file));
    else showRouteFile();
  });
  // Chosen again, the same file is read again; a choice given up leaves the box as it was.
  $("route-file").addEventListener("click", () => {
    $("route-file").value = "";
  });
  $("route-file").addEventListener("cancel", showRouteFile);
  $("route-cancel").addEventListener("click", () => worker.postMessage({ type: "route-cancel" }));
  $("no-route").addEventListener("click", async () => {
    if (running) return;
    worker.postMessage({ type: "no-route" });
    await workerReply("routed");
    routeLine = null;
    routeFile = null;
    showRouteFile();
    $("route-name").textContent = "No route.";
    $("no-route").disabled = true;
    map.redraw();
  });

  // ---- The map: the converted points and the location box over land and borders.
  // A bound as the program reads it; NaN (no box) where the check refuses it.
  const bound = (id) => (core ? withBytes(latin1($(id).value), (text, size) => core._velkor_bound_value(text, size)) : NaN);
  // The box's bounds as the core names them: the first four of its settings
  // (lon-min, lon-max, lat-min, lat-max).
  const boundIds = () => settingNames.slice(0, 4);
  function acceptedBox() {
    const [lonMin, lonMax, latMin, latMax] = boundIds().map(bound);
    const box = { lonMin, lonMax, latMin, latMax };
    return Number.isFinite(lonMin + lonMax + latMin + latMax) ? box : null;
  }
  // The place's circle as the core draws it (none where a text is refused).
  function circle() {
    if (!core || ($("near-lat").value === "" && $("near-lon").value === "")) return null;
    const points = withBytes(latin1(settingsText()), (text, size) => velkorTaken(core, core._velkor_take_circle(text, size), true));
    return points.length > 0 ? points : null;
  }
  function distanceKm() {
    if (!core || !settingPasses("within", $("within").value)) return NaN;
    return withBytes(latin1($("within").value), (text, size) => core._velkor_bound_value(text, size));
  }
  // What the map draws of the settings, read when their boxes change and
  // after a run, not at every redraw.
  let shownBox = null;
  let shownPlace = { circle: null, km: NaN };
  function boxesChanged() {
    shownBox = acceptedBox();
    shownPlace = { circle: circle(), km: distanceKm() };
  }
  const map = velkorMap($("plot"), {
    bounds: () => shownBox,
    overlays: () => ({ ...shownPlace, route: routeLine }),
    pickMode: () => $("pick-place").getAttribute("aria-pressed") === "true",
    // A picked place fills the two boxes, a drag from it the distance; the
    // leave checks judge them as typed ones.
    onPlacePicked(lat, lon) {
      $("near-lat").value = lat;
      $("near-lon").value = lon;
      boxesChanged();
    },
    onDistanceDragged(from, to) {
      const km = core._velkor_distance_km(from[1], from[0], to[1], to[0]);
      $("within").value = km < 10 ? km.toFixed(2) : km < 100 ? km.toFixed(1) : km.toFixed(0);
      boxesChanged();
    },
    onPicked() {
      $("pick-place").setAttribute("aria-pressed", "false");
      for (const id of ["near-lat", "near-lon", "within"]) if (!checkBox($(id))) break;
    },
    drawMode: () => $("draw-box").getAttribute("aria-pressed") === "true",
    // A drawn box fills the four boxes; their leave checks still judge them.
    onBoxDrawn(box) {
      const values = [box.lonMin, box.lonMax, box.latMin, box.latMax];
      boundIds().forEach((id, i) => {
        $(id).value = values[i];
      });
      boxesChanged();
      for (const box of numberBoxes.slice(0, 4)) if (!checkBox(box)) break;
      $("draw-box").setAttribute("aria-pressed", "false");
    },
  });
  // Drawing the box and picking the place take turns.
  for (const [id, other] of [["draw-box", "pick-place"], ["pick-place", "draw-box"]]) {
    $(id).addEventListener("click", () => {
      const pressed = $(id).getAttribute("aria-pressed") === "true";
      $(id).setAttribute("aria-pressed", String(!pressed));
      if (!pressed) $(other).setAttribute("aria-pressed", "false");
    });
  }
  // After a run or when emptied: the map shows what there is, and the
  // settings as the run read them.
  function drawPlot() {
    boxesChanged();
    map.setPoints(plotted);
    map.fit();
  }
  // Typed bounds move the box; the view stays where the user put it.
  coreReady.then(() => {
    for (const id of [...boundIds(), "near-lat", "near-lon", "within"]) {
      for (const type of ["input", "change"]) {
        $(id).addEventListener(type, () => {
          boxesChanged();
          if (type === "change") map.redraw();
        });
      }
    }
    boxesChanged();
    drawPlot();
  });

  // ---- A POI file opened with Velkor: the output from then on, as --append would continue it.
  async function continueOutput(file) {
    if (running) return;
    running = true;
    const bytes = new Uint8Array(await file.arrayBuffer());
    // The worker's core holds the output that Append adds to.
    worker.postMessage({ type: "continue", bytes });
    const { result } = await workerReply("continued");
    running = false;
    outputParts = [bytes];
    outputHead = codePage.decode(bytes.subarray(0, 4096));
    $("output-head").textContent = outputHead.split("\r\n").slice(0, 12).join("\n");
    plotted = [];
    plottedCount = 0;
    showStatus(result);
    $("input-name").textContent = `${file.name}: ${pageNote(PageNote.outputHolds)}`;
    drawPlot();
  }

  // ---- Installed, the page is an app: it works offline, and the system hands it files.
  // Only served pages are apps: opened from disk, the browser may not even read the manifest.
  if (location.protocol.startsWith("http")) {
    const manifest = document.createElement("link");
    manifest.rel = "manifest";
    manifest.href = "manifest.webmanifest";
    document.head.append(manifest);
  }
  if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
    navigator.serviceWorker.register("sw.js").catch(() => {});  // opened from disk or refused: a plain page
  }
  if ("launchQueue" in window) {
    window.launchQueue.setConsumer(async (parameters) => {
      await coreReady;
      const inputs = [];
      for (const handle of parameters.files) {
        const file = await handle.getFile();
        if (file.name.toLowerCase().endsWith(".asc")) await continueOutput(file);
        else inputs.push(file);
      }
      await chooseInputs(inputs);
    });
  }
})();
