// The browser edition in Debian's Chromium, headless: the same bytes as
// velkor-convert, the window's leave check, large exports without a frozen
// page, and nothing fetched from anywhere but the page's own origin.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "..", "..");
const dist = path.join(root, "web", "dist");
const convert = process.env.VELKOR_CONVERT || path.join(root, "build", "tools", "velkor-convert");
const generate = process.env.VELKOR_GEN_EXPORT;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "velkor-web-"));

let server, origin, browser;
const foreignRequests = [];

// A plain static server for web/dist (types: what it sends for some endings).
async function serveDist(types = {}) {
  const server = http.createServer((request, response) => {
    const file = path.join(dist, decodeURIComponent(new URL(request.url, "http://x").pathname));
    if (!file.startsWith(dist) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    const known = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png",
      ".svg": "image/svg+xml", ".ico": "image/x-icon", ".webmanifest": "application/manifest+json", ...types };
    response.writeHead(200, { "Content-Type": known[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

before(async () => {
  ({ server, origin } = await serveDist());
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage"],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
  fs.rmSync(scratch, { recursive: true, force: true });
  assert.deepEqual(foreignRequests, [], "the page reached beyond its own origin");
});

// Each page's DevTools session, which reports its downloads' progress.
const sessions = new WeakMap();

// A page whose requests are held to its own origin, and whose downloads land in a folder.
async function openPage(url = origin + "/index.html", { intercept = true } = {}) {
  const page = await browser.newPage();
  // Intercepting requests bypasses the service worker, so its test does without.
  if (intercept) await page.setRequestInterception(true);
  if (intercept) page.on("request", (request) => {
    const target = request.url();
    const own = target.startsWith(origin) || target.startsWith("blob:") || target.startsWith("data:") ||
      (url.startsWith("file:") && target.startsWith("file:"));
    if (own) {
      request.continue();
    } else {
      foreignRequests.push(target);
      request.abort();
    }
  });
  const downloads = fs.mkdtempSync(path.join(scratch, "downloads-"));
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
  sessions.set(page, session);
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById("plot").getContext("2d") !== null);
  return { page, downloads };
}

async function chooseExport(page, file) {
  const input = await page.$("#input-file");
  await input.uploadFile(file);
  // The page says what the file is once it has looked at its first bytes.
  await page.waitForFunction((name) => document.getElementById("input-name").textContent.startsWith(name),
    {}, path.basename(file));
}

async function setBox(page, id, text) {
  await page.$eval(`#${id}`, (box, value) => {
    box.value = value;
  }, text);
}

async function appendAndWait(page) {
  await page.click("#append");
  await page.waitForFunction(() => !document.getElementById("append").disabled && document.getElementById("progress").value === 1);
}

// Write's download in a format, read once the browser reports it complete.
async function download(page, folder, format = "asc") {
  await page.select("#write-format", format);
  for (const name of fs.readdirSync(folder)) fs.rmSync(path.join(folder, name));
  const session = sessions.get(page);
  const finished = new Promise((resolve, reject) => {
    const progress = (event) => {
      if (event.state === "inProgress") return;
      session.off("Browser.downloadProgress", progress);
      if (event.state === "completed") resolve();
      else reject(new Error(`the download ended ${event.state}`));
    };
    session.on("Browser.downloadProgress", progress);
  });
  await page.click("#write");
  await finished;
  return fs.readFileSync(path.join(folder, `D\u00B0Freizeit\u00B0Geocaching.${format}`));
}

function native(args) {
  return execFileSync(convert, ["-q", ...args], { maxBuffer: 1 << 30 });
}

const data = path.join(root, "tests", "data");

test("sample exports of both dialects give velkor-convert's bytes", async () => {
  const { page, downloads } = await openPage();
  const cases = [
    { file: "GC_sample.db", boxes: {}, switches: [], args: [] },
    { file: "NC_sample.db", boxes: {}, switches: [], args: [] },
    { file: "GC_sample.db", boxes: { "lon-min": "8", "lon-max": "9.5", "lat-max": "49.2", "max-chars": "8" },
      switches: ["keep-event", "add-size"],
      args: ["--lon-min", "8", "--lon-max", "9.5", "--lat-max", "49.2", "--max-chars", "8",
        "--types", "traditional,multi,webcam,virtual,unknown", "--comment", "waypoint,type,text"] },
    { file: "NC_sample.db", boxes: { "max-chars": "0" }, switches: ["add-waypoint", "add-type", "add-size", "add-text"],
      args: ["--max-chars", "0", "--comment", "none"] },
  ];
  for (const c of cases) {
    await page.reload();
    await chooseExport(page, path.join(data, c.file));
    for (const [id, value] of Object.entries(c.boxes)) await setBox(page, id, value);
    for (const id of c.switches) await page.click(`#${id}`);
    await appendAndWait(page);
    const bytes = await download(page, downloads);
    assert.deepEqual(bytes, native([...c.args, path.join(data, c.file)]), c.file + " " + c.args.join(" "));
    const failures = await page.$eval("#failures", (e) => e.textContent);
    // The same list that velkor-convert --errors prints (in the terminal's UTF-8).
    const expected = spawnSync(convert, ["--errors", "-q", ...c.args, path.join(data, c.file)]).stderr.toString("utf8");
    assert.equal(failures, expected);
  }
  await page.close();
});

// A set (one file per cache type, with the icons) comes as one zip archive
// that holds velkor-convert --split's files, byte for byte.
test("Write as a set downloads velkor-convert's files in one zip archive", async () => {
  const { page, downloads } = await openPage();
  // Two files whose equal lines carry different types: each line keeps its own.
  const examples = path.join(root, "examples");
  const gpx = path.join(examples, "GC_schwarzwald.gpx"), db = path.join(examples, "GC_schwarzwald.db");
  for (const file of [gpx, db]) {
    await chooseExport(page, file);
    await appendAndWait(page);
  }
  for (const format of ["gpi", "ov2"]) {
    await page.select("#write-format", format + "-set");
    for (const name of fs.readdirSync(downloads)) fs.rmSync(path.join(downloads, name));
    const session = sessions.get(page);
    const finished = new Promise((resolve, reject) => {
      const progress = (event) => {
        if (event.state === "inProgress") return;
        session.off("Browser.downloadProgress", progress);
        if (event.state === "completed") resolve();
        else reject(new Error(`the download ended ${event.state}`));
      };
      session.on("Browser.downloadProgress", progress);
    });
    await page.click("#write");
    await finished;
    const archive = path.join(downloads, `D\u00B0Freizeit\u00B0Geocaching.${format}.zip`);
    const unpacked = fs.mkdtempSync(path.join(scratch, "set-"));
    execFileSync("unzip", ["-q", archive, "-d", unpacked]);
    const batch = fs.mkdtempSync(path.join(scratch, "batch-")) + "/";
    native(["--split", "type", "--format", format, "-o", batch, gpx, db]);
    const names = fs.readdirSync(batch).sort();
    assert.deepEqual(fs.readdirSync(unpacked).sort(), names, format);
    // The example's six types and its solved mystery.
    assert.equal(names.length, format === "gpi" ? 7 : 14, names.join(","));
    for (const name of names) {
      assert.ok(fs.readFileSync(path.join(unpacked, name)).equals(fs.readFileSync(path.join(batch, name))), name);
    }
  }
  await page.close();
});

test("Write in every format gives velkor-convert's bytes, each cache with its category", async () => {
  const { page, downloads } = await openPage();
  const examples = path.join(root, "examples");
  const gpx = path.join(examples, "GC_schwarzwald.gpx"), db = path.join(examples, "GC_schwarzwald.db");
  for (const file of [gpx, db]) {
    await chooseExport(page, file);
    await appendAndWait(page);
  }
  const offered = await page.$$eval("#write-format option", (options) => options.map((o) => o.value));
  assert.deepEqual(offered, ["asc", "ov2", "gpx", "csv", "gpi", "asc-set", "ov2-set", "gpx-set", "csv-set", "gpi-set"]);
  for (const format of ["asc", "ov2", "gpx", "csv", "gpi"]) {
    const bytes = await download(page, downloads, format);
    assert.ok(bytes.length > 1000, format);
    assert.ok(bytes.equals(native(["--format", format, gpx, db])), format);
  }
  assert.match((await download(page, downloads, "gpx")).toString("utf8"), /<gpxx:Category>Traditional Cache</);
  await page.close();
});

test("GPX files and pocket queries give velkor-convert's bytes; a refused file changes nothing", async () => {
  const { page, downloads } = await openPage();
  const examples = path.join(root, "examples");
  for (const file of [path.join(examples, "GC_schwarzwald.gpx"), path.join(examples, "pocket_query.zip")]) {
    await page.reload();
    await chooseExport(page, file);
    assert.match(await page.$eval("#input-name", (e) => e.textContent), /GPX-Datei|ZIP-Archiv/);
    // The first lines of a GPX file; an archive's compressed bytes have none, and the pane says so.
    const head = await page.$eval("#input-head", (e) => e.textContent);
    if (file.endsWith(".zip")) assert.match(head, /^\(Ein ZIP-Archiv hat hier keine Zeilen zu zeigen/);
    else assert.equal(head, fs.readFileSync(file, "utf8").split(/\r\n|\r|\n/).slice(0, 12).join("\n"));
    await appendAndWait(page);
    assert.deepEqual(await download(page, downloads), native([file]), file);
    const failures = await page.$eval("#failures", (e) => e.textContent);
    assert.equal(failures, spawnSync(convert, ["--errors", "-q", file]).stderr.toString("utf8"), file);
  }
  const kept = await download(page, downloads);
  const figures = await page.$$eval("#status dd", (dds) => dds.map((d) => d.textContent));
  const listed = await page.$eval("#failures", (e) => e.textContent);
  assert.notEqual(listed, "", "the last run's failures are listed");
  for (const bad of ["truncated.gpx", "damaged_entry.zip", "no_gpx.zip"]) {
    await chooseExport(page, path.join(data, "gpx", bad));
    await page.click("#append");
    await page.waitForSelector("#error-box[open]");
    // The message velkor-convert gives for the file by its bare name, with the
    // error box's full stop (none after a character of code 46 or less, such as ")").
    const message = spawnSync(convert, ["-q", "-o", path.join(scratch, "refused.asc"), bad], { cwd: path.join(data, "gpx") })
      .stderr.toString("utf8").replace(/^velkor-convert: /, "").trimEnd();
    const shown = message.charCodeAt(message.length - 1) > 46 ? message + "." : message;
    assert.match(shown, /^Datei [^\n]+$/, bad);
    assert.equal(await page.$eval("#error-text", (e) => e.textContent), shown, bad);
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => !document.getElementById("error-box").open && !document.getElementById("append").disabled);
    // Nothing was converted: the progress bar does not stand full.
    assert.equal(await page.$eval("#progress", (e) => e.value), 0, bad);
    assert.deepEqual(await download(page, downloads), kept, bad);
    assert.deepEqual(await page.$$eval("#status dd", (dds) => dds.map((d) => d.textContent)), figures, bad);
    // The list belongs to the figures shown: the refused file's run changed neither.
    assert.equal(await page.$eval("#failures", (e) => e.textContent), listed, bad);
  }
  await page.close();
});

// Two overlapping pocket queries chosen together convert in order, as
// velkor-convert converts both, with every setting of the switches that
// choose caches; what was left out is said as velkor-convert says it.
test("choosing caches gives velkor-convert's bytes for every setting of its switches", async () => {
  const { page, downloads } = await openPage();
  const files = ["choosing_a.gpx", "choosing_b.gpx"].map((name) => path.join(data, "gpx", name));
  const switches = [["keep-other", ["--types", "all"]], ["skip-archived", ["archived"]], ["skip-disabled", ["disabled"]],
    ["skip-found", ["found"]], ["each-once", ["--unique"]]];
  // The core's initial values: all five off.
  for (const [id] of switches) assert.equal(await page.$eval(`#${id}`, (box) => box.checked), false, id);
  for (let combination = 0; combination < 32; combination++) {
    const args = [];
    const skipped = [];
    await page.reload();
    const input = await page.$("#input-file");
    await input.uploadFile(...files);
    await page.waitForFunction(() => document.getElementById("input-name").textContent.startsWith("2 Dateien"));
    for (const [i, [id, option]] of switches.entries()) {
      if (!((combination >> i) & 1)) continue;
      await page.click(`#${id}`);
      if (option[0].startsWith("--")) args.push(...option);
      else skipped.push(option[0]);
    }
    if (skipped.length > 0) args.push("--skip", skipped.join(","));
    await appendAndWait(page);
    const what = args.join(" ") || "defaults";
    assert.deepEqual(await download(page, downloads), native([...args, ...files]), what);
    const summary = spawnSync(convert, [...args, "-o", path.join(scratch, "choosing.asc"), ...files]).stderr.toString("utf8");
    const leftOut = summary.split("\n")[1];
    assert.equal(await page.$eval("#left-out", (e) => e.textContent), leftOut, what);
    assert.equal(await page.$eval("#errors", (e) => e.textContent), summary.match(/Errors: (\d+)/)[1], what);
  }
  // Appended again, only the caches without an ID come again; emptied, the
  // output knows no cache, and the same files give the same bytes.
  await page.reload();
  await (await page.$("#input-file")).uploadFile(...files);
  await page.waitForFunction(() => document.getElementById("input-name").textContent.startsWith("2 Dateien"));
  await page.click("#each-once");
  await appendAndWait(page);
  const once = await download(page, downloads);
  await appendAndWait(page);
  const noIds = "8.2400000,48.2400000,\";Trad;Regu;No ID\"\r\n8.2500000,48.2500000,\";Trad;Regu;No ID again\"\r\n";
  assert.equal((await download(page, downloads)).toString("latin1"), once.toString("latin1") + noIds);
  await page.click("#clear");
  await page.waitForFunction(() => document.getElementById("records").textContent === "0");
  assert.equal(await page.$eval("#left-out", (e) => e.textContent), "");
  await appendAndWait(page);
  assert.deepEqual(await download(page, downloads), once);
  await page.close();
});

// The page as an installed app that the system hands a file: launchQueue,
// stood in for here; window.launchConsumer takes what the system would hand.
async function openPageWithLaunchQueue() {
  const opened = await openPage();
  await opened.page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, "launchQueue", {
      configurable: true,
      value: { setConsumer: (consumer) => { window.launchConsumer = consumer; } },
    });
  });
  await opened.page.reload();
  await opened.page.waitForFunction(() => window.launchConsumer && document.getElementById("within").value !== "");
  return opened;
}

// The system hands an installed page the POI file it opens (launchQueue,
// stood in for here): the worker's core holds it as the output, so Append
// adds to it as velkor-convert --append does, and the figures count it.
test("a POI file opened with the page is the output Append continues, as velkor-convert --append", async () => {
  const { page, downloads } = await openPageWithLaunchQueue();
  // Another export's output, its last line without its CR LF.
  const present = native([path.join(data, "NC_sample.db")]).subarray(0, -2);
  await page.evaluate(async (bytes) => {
    const file = new File([new Uint8Array(bytes)], "present.asc");
    await window.launchConsumer({ files: [{ getFile: async () => file }] });
  }, [...present]);
  assert.equal(await page.$eval("#records", (e) => e.textContent), String(present.toString("latin1").split("\r\n").length));
  const sample = path.join(data, "GC_sample.db");
  await chooseExport(page, sample);
  await appendAndWait(page);
  const continued = path.join(scratch, "continued.asc");
  fs.writeFileSync(continued, present);
  const said = spawnSync(convert, ["--append", "-o", continued, sample]).stderr.toString("utf8");
  assert.deepEqual(await download(page, downloads), fs.readFileSync(continued));
  assert.equal(await page.$eval("#records", (e) => e.textContent), said.match(/Records: (\d+)/)[1]);
  assert.equal(await page.$eval("#size", (e) => e.textContent), said.match(/Size: (\d+)/)[1]);
  await page.close();
});

// A shared export's pieces keep their bytes on the page where the output
// ends with a break; after a POI file without one the merging core must
// take them, and the bytes are still velkor-convert's.
test("a large export shared by the workers continues a POI file with and without its final break", { skip: !generate }, async () => {
  const { page, downloads } = await openPageWithLaunchQueue();
  const records = execFileSync(generate, ["GC", "120000"], { maxBuffer: 1 << 30 });
  const whole = native([path.join(data, "NC_sample.db")]);
  for (const [k, present] of [whole, whole.subarray(0, -2)].entries()) {
    // A name of its own each time: the same file chosen again is no change.
    const large = path.join(scratch, `GC_continued_${k}.db`);
    fs.writeFileSync(large, records);
    await page.evaluate(async (bytes) => {
      const file = new File([new Uint8Array(bytes)], "present.asc");
      await window.launchConsumer({ files: [{ getFile: async () => file }] });
    }, [...present]);
    await chooseExport(page, large);
    await appendAndWait(page);
    const cores = await page.evaluate(() => navigator.hardwareConcurrency);
    const pieces = Number(await page.$eval("#append", (button) => button.dataset.pieces));
    assert.ok(cores < 2 || pieces >= 2, `${pieces} pieces on ${cores} cores`);
    const continued = path.join(scratch, "continued-large.asc");
    fs.writeFileSync(continued, present);
    spawnSync(convert, ["--append", "-o", continued, large]);
    assert.ok((await download(page, downloads)).equals(fs.readFileSync(continued)), `${present.length} bytes continued`);
  }
  await page.close();
});

// Several files chosen at once are one run, as in velkor-convert: one that
// is refused between others converts none of them, and the caches the
// files before it gave are not known afterwards.
test("several files with a refused one among them convert nothing, as velkor-convert writes nothing", async () => {
  const { page, downloads } = await openPage();
  const gpx = path.join(data, "gpx");
  const sample = path.join(data, "GC_sample.db");
  await page.click("#each-once");
  await chooseExport(page, sample);
  await appendAndWait(page);
  const kept = await download(page, downloads);
  const figures = await page.$$eval("#status dd", (dds) => dds.map((d) => d.textContent));
  const listed = await page.$eval("#failures", (e) => e.textContent);
  const chosen = ["choosing_a.gpx", "truncated.gpx", "choosing_b.gpx"];
  await (await page.$("#input-file")).uploadFile(...chosen.map((name) => path.join(gpx, name)));
  await page.waitForFunction(() => document.getElementById("input-name").textContent.startsWith("3 Dateien"));
  const note = await page.$eval("#input-name", (e) => e.textContent);
  await page.click("#append");
  await page.waitForSelector("#error-box[open]");
  const refused = spawnSync(convert, ["-q", "-o", path.join(scratch, "several.asc"), ...chosen], { cwd: gpx });
  assert.equal(refused.status, 1);
  const message = refused.stderr.toString("utf8").replace(/^velkor-convert: /, "").trimEnd();
  assert.equal(await page.$eval("#error-text", (e) => e.textContent), message.charCodeAt(message.length - 1) > 46 ? message + "." : message);
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => !document.getElementById("error-box").open && !document.getElementById("append").disabled);
  assert.deepEqual(await download(page, downloads), kept);
  assert.deepEqual(await page.$$eval("#status dd", (dds) => dds.map((d) => d.textContent)), figures);
  assert.equal(await page.$eval("#failures", (e) => e.textContent), listed);
  assert.equal(await page.$eval("#input-name", (e) => e.textContent), note, "the note tells of no conversion");
  // The first file was read, yet nothing was converted: the bar does not stand full.
  assert.equal(await page.$eval("#progress", (e) => e.value), 0);
  // The first file's caches were forgotten with the refusal: none is a repeat now.
  await (await page.$("#input-file")).uploadFile(path.join(gpx, "choosing_a.gpx"), path.join(gpx, "choosing_b.gpx"));
  await page.waitForFunction(() => document.getElementById("input-name").textContent.startsWith("2 Dateien"));
  await appendAndWait(page);
  assert.deepEqual(await download(page, downloads),
    native(["--unique", sample, path.join(gpx, "choosing_a.gpx"), path.join(gpx, "choosing_b.gpx")]));
  await page.close();
});

// A file whose run keeps nothing for a reason the page can tell says so in
// the note, as velkor-convert says it.
test("a run that keeps nothing says why: a GPX file without caches, an export of the other dialect", async () => {
  const { page } = await openPage();
  const noCache = path.join(scratch, "parking.gpx");
  fs.writeFileSync(noCache, "<gpx><wpt lat='1' lon='2'><name>Parking</name></wpt></gpx>");
  const otherDialect = path.join(scratch, "GC_pfalz.db");
  fs.writeFileSync(otherDialect, "1,N,o,1,1,50,7,normal,small,N1\r\n");
  const empty = path.join(scratch, "NC_empty.db");
  fs.writeFileSync(empty, "");
  const noDialect = path.join(scratch, "pfalz.db");
  fs.writeFileSync(noDialect, "1,N,o,1,1,50,7,normal,small,N1\r\n");
  for (const file of [noCache, otherDialect, empty, noDialect]) {
    await page.reload();
    await chooseExport(page, file);
    // An empty file and a name without a dialect are told at once, as Append tells them.
    const before = await page.$eval("#input-name", (e) => e.textContent);
    await appendAndWait(page);
    if (file === empty || file === noDialect) {
      assert.equal(before, await page.$eval("#input-name", (e) => e.textContent));
    }
    const said = spawnSync(convert, [file], { cwd: scratch }).stderr.toString("utf8").split("\n")[0];
    const reason = said.slice(said.indexOf("': ") + 3).replace(" (siehe --name)", "");
    assert.equal(await page.$eval("#input-name", (e) => e.textContent), `${path.basename(file)}: ${reason}.`);
    assert.equal(await page.$eval("#input-name", (e) => e.classList.contains("warning")), true);
  }
  await page.close();
});

// A zip archive of stored files, made here (CRC-32 as zip computes it).
function storedZip(files) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc32 = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const locals = [], centrals = [];
  let offset = 0;
  for (const [name, data] of files) {
    const nameBytes = Buffer.from(name);
    const head = Buffer.alloc(30);
    head.writeUInt32LE(0x04034b50, 0); head.writeUInt16LE(20, 4);
    head.writeUInt32LE(crc32(data), 14); head.writeUInt32LE(data.length, 18); head.writeUInt32LE(data.length, 22);
    head.writeUInt16LE(nameBytes.length, 26);
    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0); central.writeUInt16LE(20, 4); central.writeUInt16LE(20, 6);
    central.writeUInt32LE(crc32(data), 16); central.writeUInt32LE(data.length, 20); central.writeUInt32LE(data.length, 24);
    central.writeUInt16LE(nameBytes.length, 28); central.writeUInt32LE(offset, 42);
    locals.push(head, nameBytes, data);
    centrals.push(central, nameBytes);
    offset += 30 + nameBytes.length + data.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0); end.writeUInt16LE(files.length, 8); end.writeUInt16LE(files.length, 10);
  end.writeUInt32LE(directory.length, 12); end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// An archive is read where its entries lie, as velkor-convert reads a named
// one: a large stored file before its GPX leaves the core's memory as it
// was (WebAssembly memory only grows, so its size after the run is its
// peak), and a file that changes once chosen converts nothing.
test("an archive is read with seeks, not into memory, and converts as velkor-convert converts it", async () => {
  const { page, downloads } = await openPage();
  const gpx = fs.readFileSync(path.join(root, "examples", "GC_schwarzwald.gpx"));
  const padding = Buffer.alloc(96 << 20, "padding ");
  const file = path.join(scratch, "GC_padded.zip");
  fs.writeFileSync(file, storedZip([["a-padding.bin", padding], ["b.gpx", gpx]]));
  await chooseExport(page, file);
  await appendAndWait(page);
  assert.deepEqual(await download(page, downloads), native([file]));
  const memory = Number(await page.$eval("#append", (button) => button.dataset.coreMemory));
  assert.ok(memory > 0 && memory < 80 << 20, `the core grew to ${memory} bytes for an archive of ${fs.statSync(file).size}`);
  const kept = await download(page, downloads);
  // Changed after it was chosen (later by a minute), the browser refuses to read it.
  const changing = path.join(scratch, "GC_changing.zip");
  fs.copyFileSync(file, changing);
  await chooseExport(page, changing);
  fs.appendFileSync(changing, "x");
  const later = new Date(Date.now() + 60000);
  fs.utimesSync(changing, later, later);
  await page.click("#append");
  await page.waitForSelector("#error-box[open]");
  assert.equal(await page.$eval("#error-text", (e) => e.textContent),
    "Datei GC_changing.zip kann nicht gelesen werden (die Datei wurde nach der Auswahl ge\u00E4ndert oder entfernt)");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => !document.getElementById("error-box").open && !document.getElementById("append").disabled);
  assert.deepEqual(await download(page, downloads), kept);
  await page.close();
});

test("every opening is told as velkor-convert tells it, and converts or is refused alike", async () => {
  const { page, downloads } = await openPage();
  const gpx = fs.readFileSync(path.join(root, "examples", "GC_schwarzwald.gpx"), "utf8");
  const body = gpx.slice(gpx.indexOf("<gpx"));
  const utf16 = gpx.replace('encoding="utf-8"', 'encoding="UTF-16"');
  const bigEndian = (text) => Buffer.from(text, "utf16le").swap16();
  const cases = [
    ["GC_comment.gpx", Buffer.from("<!-- a pocket query -->\n" + body), /GPX-Datei/],
    ["GC_le.gpx", Buffer.from(body, "utf16le"), /GPX-Datei/],
    ["GC_be.gpx", bigEndian(body), /GPX-Datei/],
    ["GC_blanks.gpx", Buffer.from(" ".repeat(5000) + body), /GPX-Datei/],
    ["GC_doctype.gpx", Buffer.from("<!DOCTYPE gpx>" + body), /GPX-Datei/],
    ["GC_export.db", fs.readFileSync(path.join(data, "GC_sample.db")), /GC-Export/],
    ["GC_utf16.zip", storedZip([["a.gpx", Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(utf16, "utf16le")])],
      ["b.gpx", bigEndian(body)]]), /ZIP-Archiv/],
    ["GC_second.zip", storedZip([["a.gpx", Buffer.from(gpx + "<gpx/>")]]), /ZIP-Archiv/],
  ];
  for (const [name, bytes, label] of cases) {
    const file = path.join(scratch, name);
    fs.writeFileSync(file, bytes);
    await page.reload();
    await chooseExport(page, file);
    assert.match(await page.$eval("#input-name", (e) => e.textContent), label, name);
    const run = spawnSync(convert, ["-q", "-o", "-", name], { cwd: scratch, maxBuffer: 1 << 30 });
    if (run.status === 0) {
      await appendAndWait(page);
      assert.deepEqual(await download(page, downloads), run.stdout, name);
    } else {
      await page.click("#append");
      await page.waitForSelector("#error-box[open]");
      const message = run.stderr.toString("utf8").replace(/^velkor-convert: /, "").trimEnd();
      const shown = message.charCodeAt(message.length - 1) > 46 ? message + "." : message;
      assert.equal(await page.$eval("#error-text", (e) => e.textContent), shown, name);
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => !document.getElementById("error-box").open);
    }
  }
  await page.close();
});

test("installable, and once opened it starts and converts with the network off", async () => {
  // A server of its own, switched off once the page has been opened.
  const own = await serveDist();
  const { page, downloads } = await openPage(own.origin + "/index.html", { intercept: false });
  const session = sessions.get(page);
  const manifest = await session.send("Page.getAppManifest");
  assert.deepEqual(manifest.errors, [], "the manifest parses");
  assert.match(manifest.data, /"file_handlers"/);
  // The service worker takes control once it has kept the page's files.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
  const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
  assert.deepEqual(installabilityErrors, []);
  // The page's own policy lets it fetch nothing, so the icon is asked for from here.
  assert.equal((await fetch(own.origin + "/favicon.ico")).status, 200);

  own.server.closeAllConnections();
  await new Promise((resolve) => own.server.close(resolve));
  await assert.rejects(fetch(own.origin + "/index.html"), "the server is off");
  await page.reload();
  await page.waitForFunction(() => document.getElementById("plot").getContext("2d") !== null);
  await chooseExport(page, path.join(data, "GC_sample.db"));
  await appendAndWait(page);
  assert.deepEqual(await download(page, downloads), native([path.join(data, "GC_sample.db")]));
  await page.close();
});

test("installable from a server that sends SVG as plain bytes", async () => {
  const plain = await serveDist({ ".svg": "application/octet-stream" });
  const { page } = await openPage(plain.origin + "/index.html", { intercept: false });
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 10000 });
  const { installabilityErrors } = await sessions.get(page).send("Page.getInstallabilityErrors");
  assert.deepEqual(installabilityErrors, []);
  await page.close();
  plain.server.closeAllConnections();
  plain.server.close();
});

// The page as a desktop and a phone show it.
const viewports = [
  ["desktop", { width: 1280, height: 800, deviceScaleFactor: 1 }],
  ["phone", { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true }],
];
for (const [name, viewport] of viewports) {
  test(`${name}: honest notes, a readable map, one line a label, readable panes, the error box's icon`, async () => {
    const { page, downloads } = await openPage();
    await page.setViewport(viewport);
    await page.waitForFunction(() => document.getElementById("max-chars").value !== "");

    // An export whose first 64 KB are comments: no false "no records found",
    // and after Append the note tells what was converted, as the figures do.
    const commented = path.join(scratch, "GC_commented.db");
    fs.writeFileSync(commented, Buffer.concat([Buffer.from("# a comment line of an export\r\n".repeat(3000)),
      fs.readFileSync(path.join(data, "GC_sample.db"))]));
    await chooseExport(page, commented);
    assert.doesNotMatch(await page.$eval("#input-name", (e) => e.textContent), /kein Datensatz/);
    await appendAndWait(page);
    const records = await page.$eval("#records", (e) => e.textContent);
    const errors = await page.$eval("#errors", (e) => e.textContent);
    assert.notEqual(records, "0");
    assert.match(await page.$eval("#input-name", (e) => e.textContent),
      new RegExp(`Append hat ${records} Datens(atz|\u00E4tze) umgewandelt, ${errors} fehlgeschlagen`));
    assert.deepEqual(await download(page, downloads), native([commented]));

    // A new file starts with the progress bar at zero.
    await chooseExport(page, path.join(root, "examples", "GC_schwarzwald.gpx"));
    assert.equal(await page.$eval("#progress", (e) => e.value), 0);
    await appendAndWait(page);

    // The map is drawn for the device's pixels, its labels readable.
    const map = await page.$eval("#plot", (canvas) => ({
      width: canvas.width, shown: canvas.clientWidth, ratio: window.devicePixelRatio,
      font: parseFloat(canvas.dataset.labelFont),
    }));
    assert.equal(map.width, Math.round(map.shown * map.ratio), JSON.stringify(map));
    assert.ok(map.font / (map.width / map.shown) >= 10, `labels of ${map.font / (map.width / map.shown)} CSS px`);
    // Caches spread over the world keep their grid labelled, and so does a
    // view dragged sideways.
    const labels = () => page.$eval("#plot", (canvas) => canvas.dataset.gridLabels.split(",").map(Number));
    const [lonLabels, latLabels] = await labels();
    assert.ok(lonLabels >= 3 && latLabels >= 3, `grid labels ${lonLabels}, ${latLabels}`);
    const r = await (await page.$("#plot")).boundingBox();
    await page.mouse.move(r.x + r.width / 2, r.y + r.height / 2);
    await page.mouse.down();
    await page.mouse.move(r.x + r.width / 2 + 40, r.y + r.height / 2, { steps: 4 });
    await page.mouse.up();
    assert.ok((await labels())[0] >= 3, `after a drag: ${(await labels()).join(", ")}`);

    // Each control's label on one line, the length setting one row.
    const wrapped = await page.$$eval("fieldset label, .max-chars, button", (all) => all
      .filter((e) => e.offsetParent !== null)
      .filter((e) => {
        const rects = [...e.getClientRects()];
        const top = Math.min(...rects.map((r) => r.top)), bottom = Math.max(...rects.map((r) => r.bottom));
        const line = parseFloat(getComputedStyle(e).fontSize) * 1.4;
        const box = e.tagName === "BUTTON" ? parseFloat(getComputedStyle(e).paddingTop) * 2 + 8 : 8;
        return bottom - top > line + box;
      })
      .map((e) => e.id || e.textContent.trim()));
    assert.deepEqual(wrapped, []);

    // Long lines wrap instead of being cut; on a narrow screen the columns stack.
    const panes = await page.$$eval("#failures, #input-head, #output-head", (all) => all.map((e) =>
      ({ id: e.id, cut: e.scrollWidth > e.clientWidth + 1, top: e.getBoundingClientRect().top })));
    assert.deepEqual(panes.filter((p) => p.cut).map((p) => p.id), []);
    if (viewport.width < 600) assert.ok(panes[2].top > panes[1].top, "the columns stack");
    if (process.env.VELKOR_SCREENSHOTS) {
      const folder = path.resolve(root, process.env.VELKOR_SCREENSHOTS);
      await page.screenshot({ path: path.join(folder, `velkor-web-${name}.png`), fullPage: true });
    }

    // The error box as the window shows it: the stop icon beside the message, the same title.
    await page.click("#lon-min", { clickCount: 3 });
    await page.keyboard.type("1-2");
    await page.keyboard.press("Tab");
    await page.waitForSelector("#error-box[open]");
    const shown = await page.$eval("#error-box", (box) => {
      const icon = box.querySelector("#error-icon").getBoundingClientRect();
      const text = box.querySelector("#error-text").getBoundingClientRect();
      return { title: box.querySelector("#error-title").textContent, icon: icon.width, beside: icon.right <= text.left };
    });
    assert.deepEqual(shown, { title: "Velkor", icon: 32, beside: true });
    // Nothing makes the page wider than the screen, and the error box lies within it.
    const widths = await page.evaluate(() => ({ page: document.documentElement.scrollWidth, screen: window.innerWidth,
      box: document.getElementById("error-box").getBoundingClientRect().right }));
    assert.ok(widths.page <= widths.screen && widths.box <= widths.screen, JSON.stringify(widths));
    // The map's hint speaks of the pointer the device has.
    const hint = await page.$eval(".map-tools", (e) => e.innerText);
    assert.equal(/wheel/.test(hint), !viewport.hasTouch, hint);
    assert.match(await page.$eval("#map-legend", (e) => e.textContent), /only caches near both are kept/);
    await page.keyboard.press("Enter");
    // The panes are named by their captions and reached with the keyboard, to scroll them.
    const named = await page.$$eval("pre", (all) => all.map((e) =>
      [e.id, e.tabIndex, e.getAttribute("aria-label"), document.getElementById(e.getAttribute("aria-labelledby"))?.textContent]));
    assert.deepEqual(named, [["failures", 0, null, "Failed records"], ["input-head", 0, null, "Of the file read"],
      ["output-head", 0, null, "Of the output"]]);
    // axe-core, run inside the page as it stands after an Append (evaluated
    // through DevTools, which the page's own script policy does not cover),
    // finds nothing to mend.
    await page.evaluate(fs.readFileSync(path.join(root, "web", "node_modules", "axe-core", "axe.min.js"), "utf8"));
    const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ["violations"] }))
      .violations.map((v) => `${v.id} (${v.help}): ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`));
    assert.deepEqual(violations, []);
    await page.close();
  });
}

test("two Appends gather into one download, as --append gathers into a file", async () => {
  const { page, downloads } = await openPage();
  await chooseExport(page, path.join(data, "GC_sample.db"));
  await appendAndWait(page);
  await chooseExport(page, path.join(data, "NC_sample.db"));
  await appendAndWait(page);
  const bytes = await download(page, downloads);
  const file = path.join(scratch, "gathered.asc");
  fs.rmSync(file, { force: true });
  native(["-o", file, path.join(data, "GC_sample.db")]);
  native(["--append", "-o", file, path.join(data, "NC_sample.db")]);
  assert.deepEqual(bytes, fs.readFileSync(file));
  const figures = await page.$$eval("#status dd", (dds) => dds.map((d) => d.textContent));
  assert.equal(figures[1], String(fs.statSync(file).size));
  await page.click("#clear");
  await page.waitForFunction(() => document.getElementById("output-head").textContent === "");
  await page.close();
});

test("a bound that is no number keeps the focus and shows the program's message", async () => {
  const { page } = await openPage();
  await page.click("#lon-min", { clickCount: 3 });
  await page.keyboard.type("1a-2x");  // letters are refused as they are typed
  assert.equal(await page.$eval("#lon-min", (e) => e.value), "1-2");
  await page.keyboard.press("Tab");
  await page.waitForSelector("#error-box[open]");
  assert.equal(await page.$eval("#error-text", (e) => e.textContent), "'1-2' ist kein g\u00FCltiger Gleitkommawert.");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => !document.getElementById("error-box").open);
  // The focus goes back to the box once the box has closed.
  await page.waitForFunction(() => document.activeElement.id === "lon-min", { timeout: 5000 });
  assert.equal(await page.evaluate(() => document.activeElement.selectionEnd - document.activeElement.selectionStart), 3);
  await page.close();
});

test("the boxes start from the core's initial values and take only their characters", async () => {
  const { page } = await openPage();
  await page.waitForFunction(() => document.getElementById("max-chars").value !== "");
  const values = await page.$$eval("input[data-check]", (boxes) => boxes.map((box) => box.value));
  // The comment's budget and the facts' choices start empty: none.
  assert.deepEqual(values, ["-180.0", "180.0", "-180.0", "180.0", "40", "", "", "", "", "", "", "", "5", ""]);
  assert.equal(await page.$eval("#order", (list) => list.value), "input");
  // The design's ten switches start on, those that choose caches beyond them off.
  assert.deepEqual(await page.$$eval("input[type=checkbox]:not(:checked)", (boxes) => boxes.map((box) => box.id)),
    ["keep-other", "add-dt", "add-hint", "add-marks", "skip-archived", "skip-disabled", "skip-found", "each-once",
      "skip-unsolved", "with-parking", "with-stages", "with-reference", "with-trailhead", "with-final",
      "parking-instead"]);
  for (const [id, typed, kept] of [["lon-min", "-8,5a.1", "-85.1"], ["max-chars", "x1-2.5", "125"]]) {
    await page.$eval(`#${id}`, (box) => { box.value = ""; });
    await page.type(`#${id}`, typed);
    assert.equal(await page.$eval(`#${id}`, (box) => box.value), kept, id);
  }
  await page.close();
});

// The table of setting texts that velkor-convert and the window judge alike
// (tests/data/setting_texts.tsv): setting, text, refusal (none: accepted).
const settingTexts = fs.readFileSync(path.join(root, "tests", "data", "setting_texts.tsv"), "utf8")
  .split("\n").filter((line) => line !== "" && !line.startsWith("#")).map((line) => line.split("\t"));

test("every text of the settings' table is accepted or refused as velkor-convert does", async () => {
  const { page } = await openPage();
  await page.waitForFunction(() => document.getElementById("max-chars").value !== "");
  assert.ok(settingTexts.length > 0);
  // Each box's text at first, to put back after its row.
  const initial = {};
  for (const [setting] of settingTexts) initial[setting] = await page.$eval(`#${setting}`, (box) => box.value);
  const design = ["lon-min", "lon-max", "lat-min", "lat-max", "max-chars"];
  for (const [setting, text, refusal] of settingTexts) {
    const what = `${setting} '${text}'`;
    if (!design.includes(setting)) {
      // Typed over the whole text, as a user types it: nothing is dropped.
      await page.click(`#${setting}`, { clickCount: 3 });
      await page.keyboard.press("Backspace");
      if (text !== "") await page.keyboard.type(text);
    } else {
      await setBox(page, setting, text);  // the design's boxes filter keystrokes
      await page.focus(`#${setting}`);
    }
    assert.equal(await page.$eval(`#${setting}`, (box) => box.value), text, what);
    await page.keyboard.press("Tab");
    if (refusal) {
      await page.waitForSelector("#error-box[open]");
      // The error box's full stop, where the message ends in no stop of its own.
      const shown = refusal.charCodeAt(refusal.length - 1) > 46 ? `${refusal}.` : refusal;
      assert.equal(await page.$eval("#error-text", (e) => e.textContent), shown, what);
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => !document.getElementById("error-box").open)
        .catch((error) => assert.fail(`${what}: the error box stays open (${error.message})`));
    } else {
      assert.equal(await page.$eval("#error-box", (e) => e.open), false, what);
    }
    await setBox(page, setting, initial[setting]);
  }
  await page.close();
});

test("a place given half is refused once at Append, in velkor-convert's words, before any record is read", async () => {
  const { page } = await openPage();
  await chooseExport(page, path.join(data, "GC_sample.db"));
  const said = spawnSync(convert, ["--near", "48.1,", path.join(data, "GC_sample.db")]).stderr.toString("utf8");
  const refusal = said.split("\n")[0].replace("velkor-convert: ", "");
  assert.equal(refusal, "Der Ort ist unvollst\u00E4ndig: Breite und L\u00E4nge angeben");
  for (const [lat, lon] of [["48.1", ""], ["", "7.5"]]) {
    await setBox(page, "near-lat", lat);
    await setBox(page, "near-lon", lon);
    await page.click("#append");
    await page.waitForSelector("#error-box[open]");
    assert.equal(await page.$eval("#error-text", (e) => e.textContent), `${refusal}.`);
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => !document.getElementById("error-box").open);
    assert.equal(await page.$eval("#records", (e) => e.textContent), "0");
    assert.equal(await page.$eval("#errors", (e) => e.textContent), "0");
  }
  await page.close();
});

// How many pixels of the plot are the box's red.
async function boxPixels(page) {
  return page.$eval("#plot", (canvas) => {
    const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    let red = 0;
    for (let i = 0; i < data.length; i += 4) red += data[i] === 0xc0 && data[i + 1] === 0x1c && data[i + 2] === 0x28;
    return red;
  });
}

test("the plot shows the box only for bounds the checks accept", async () => {
  const { page } = await openPage();
  await page.waitForFunction(() => document.getElementById("max-chars").value !== "");
  const change = (id, text) =>
    page.$eval(`#${id}`, (box, value) => {
      box.value = value;
      box.dispatchEvent(new Event("change"));
    }, text);
  await change("lon-min", ".");  // accepted, read as 0
  assert.ok((await boxPixels(page)) > 0, "no box for the bound '.'");
  await change("lat-max", "49.5.5");  // refused by the leave check
  assert.equal(await boxPixels(page), 0, "a box for the bound '49.5.5'");
  await page.close();
});

test("the map: a box drawn on it fills the four boxes, and the run keeps what lies inside", async () => {
  const { page, downloads } = await openPage();
  const file = path.join(data, "GC_sample.db");
  await chooseExport(page, file);
  await appendAndWait(page);
  const r = await (await page.$("#plot")).boundingBox();
  const bounds = () => page.$$eval("#lon-min, #lon-max, #lat-min, #lat-max", (all) => all.map((e) => e.value));
  // Drawn after "Draw box" (Shift and drag does the same).
  await page.click("#draw-box");
  await page.mouse.move(r.x + r.width * 0.3, r.y + r.height * 0.25);
  await page.mouse.down();
  await page.mouse.move(r.x + r.width * 0.7, r.y + r.height * 0.75, { steps: 4 });
  await page.mouse.up();
  const drawn = await bounds();
  assert.ok(drawn.every((v) => /^-?\d+(\.\d+)?$/.test(v)), drawn.join(" "));
  assert.ok(+drawn[0] < +drawn[1] && +drawn[2] < +drawn[3], drawn.join(" "));
  assert.equal(await page.$eval("#draw-box", (b) => b.getAttribute("aria-pressed")), "false");
  assert.ok((await boxPixels(page)) > 0);

  // Zooming and dragging the map move the view, not the box.
  await page.mouse.move(r.x + r.width / 2, r.y + r.height / 2);
  await page.mouse.wheel({ deltaY: -300 });
  await page.mouse.down();
  await page.mouse.move(r.x + r.width / 2 + 40, r.y + r.height / 2 + 20, { steps: 3 });
  await page.mouse.up();
  assert.deepEqual(await bounds(), drawn);

  await page.click("#clear");
  await appendAndWait(page);
  const args = ["--lon-min", drawn[0], "--lon-max", drawn[1], "--lat-min", drawn[2], "--lat-max", drawn[3], file];
  assert.deepEqual(await download(page, downloads), native(args));
  await page.close();
});

const examples = path.join(root, "examples");

async function chooseRoute(page, file) {
  await (await page.$("#route-file")).uploadFile(file);
}

test("near a place and along a route give velkor-convert's bytes, its left-out line and its errors", async () => {
  const { page, downloads } = await openPage();
  const route = path.join(examples, "schwarzwald_route.gpx");
  const cases = [
    { lat: "48.0", lon: "7.85", km: "25", along: false },
    { lat: "48.0", lon: "7.85", km: "25.757391", along: false },
    { lat: "", lon: "", km: "5", along: true },
    { lat: "48.0", lon: "7.85", km: "15", along: true },
  ];
  for (const c of cases) {
    for (const name of ["GC_schwarzwald.db", "GC_schwarzwald.gpx"]) {
      await page.reload();
      await page.waitForFunction(() => document.getElementById("within").value !== "");
      const file = path.join(examples, name);
      await chooseExport(page, file);
      await setBox(page, "near-lat", c.lat);
      await setBox(page, "near-lon", c.lon);
      await setBox(page, "within", c.km);
      const args = [];
      if (c.lat) args.push("--near", `${c.lat},${c.lon}`);
      if (c.along) {
        await chooseRoute(page, route);
        await page.waitForFunction(() => document.getElementById("route-name").textContent.startsWith("schwarzwald_route.gpx"));
        args.push("--along", route);
      }
      args.push("--within", c.km);
      await appendAndWait(page);
      const what = `${args.join(" ")} ${name}`;
      assert.deepEqual(await download(page, downloads), native([...args, file]), what);
      const summary = spawnSync(convert, [...args, "-o", path.join(scratch, "near.asc"), file]).stderr.toString("utf8");
      assert.equal(await page.$eval("#left-out", (e) => e.textContent), summary.split("\n")[1], what);
      assert.equal(await page.$eval("#errors", (e) => e.textContent), summary.match(/Errors: (\d+)/)[1], what);
    }
  }
  // The route's corridor and the place's circle are on the map.
  const colours = (page) => page.$eval("#plot", (canvas) => {
    const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
    let route = 0, circle = 0;
    for (let i = 0; i < data.length; i += 4) {
      route += data[i] === 0x26 && data[i + 1] === 0xa2 && data[i + 2] === 0x69;
      circle += data[i] === 0x91 && data[i + 1] === 0x41 && data[i + 2] === 0xac;
    }
    return { route, circle };
  });
  const drawn = await colours(page);
  assert.ok(drawn.route > 0 && drawn.circle > 0, JSON.stringify(drawn));
  // Without a route the map has none, and Append keeps caches along none.
  await page.click("#no-route");
  await page.waitForFunction(() => document.getElementById("route-name").textContent === "No route.");
  assert.equal((await colours(page)).route, 0);
  await page.close();
});

test("the nearest N in order give velkor-convert's bytes and its left-out line", async () => {
  const { page, downloads } = await openPage();
  const route = path.join(examples, "schwarzwald_route.gpx");
  const cases = [
    { lat: "48.0", lon: "7.85", km: "25", nearest: "3", order: "distance", along: false },
    { lat: "48.0", lon: "7.85", km: "25", nearest: "3", order: "input", along: false },
    { lat: "48.0", lon: "7.85", km: "25", nearest: "", order: "distance", along: false },
    { lat: "", lon: "", km: "5", nearest: "2", order: "route", along: true },
    { lat: "48.0", lon: "7.85", km: "15", nearest: "1", order: "route", along: true },
  ];
  for (const c of cases) {
    for (const name of ["GC_schwarzwald.db", "GC_schwarzwald.gpx"]) {
      await page.reload();
      await page.waitForFunction(() => document.getElementById("within").value !== "");
      const file = path.join(examples, name);
      await chooseExport(page, file);
      await setBox(page, "near-lat", c.lat);
      await setBox(page, "near-lon", c.lon);
      await setBox(page, "within", c.km);
      await setBox(page, "nearest", c.nearest);
      await page.select("#order", c.order);
      const args = ["--within", c.km, "--sort", c.order];
      if (c.lat) args.push("--near", `${c.lat},${c.lon}`);
      if (c.nearest) args.push("--nearest", c.nearest);
      if (c.along) {
        await chooseRoute(page, route);
        await page.waitForFunction(() => document.getElementById("route-name").textContent.startsWith("schwarzwald_route.gpx"));
        args.push("--along", route);
      }
      await appendAndWait(page);
      const what = `${args.join(" ")} ${name}`;
      const expected = native([...args, file]);
      assert.ok(expected.length > 0, what);
      assert.deepEqual(await download(page, downloads), expected, what);
      const summary = spawnSync(convert, [...args, "-o", path.join(scratch, "nearest.asc"), file]).stderr.toString("utf8");
      assert.equal(await page.$eval("#left-out", (e) => e.textContent), summary.split("\n")[1], what);
    }
  }
  // Several files at once are one choice, as in velkor-convert: N lines in all.
  await page.reload();
  await page.waitForFunction(() => document.getElementById("within").value !== "");
  const both = ["GC_schwarzwald.db", "GC_schwarzwald.gpx"].map((name) => path.join(examples, name));
  await (await page.$("#input-file")).uploadFile(...both);
  await page.waitForFunction(() => document.getElementById("input-name").textContent.startsWith("2 Dateien"));
  await setBox(page, "near-lat", "48.0");
  await setBox(page, "near-lon", "7.85");
  await setBox(page, "within", "25");
  await setBox(page, "nearest", "3");
  await page.select("#order", "distance");
  await page.click("#each-once");
  await appendAndWait(page);
  const severalArgs = ["--near", "48.0,7.85", "--within", "25", "--nearest", "3", "--sort", "distance", "--unique"];
  assert.deepEqual(await download(page, downloads), native([...severalArgs, ...both]));
  const severalSummary = spawnSync(convert, [...severalArgs, "-o", path.join(scratch, "nearest.asc"), ...both]).stderr.toString("utf8");
  assert.equal(await page.$eval("#left-out", (e) => e.textContent), severalSummary.split("\n")[1]);
  // Only the three are in the output: appended again, the next three come.
  await appendAndWait(page);
  assert.deepEqual(await download(page, downloads), native([...severalArgs.map((a) => (a === "3" ? "6" : a)), ...both]));
  // The box refuses 0, in the program's words.
  await page.click("#nearest", { clickCount: 3 });
  await page.keyboard.type("0");
  await page.keyboard.press("Tab");
  await page.waitForSelector("#error-box[open]");
  assert.equal(await page.$eval("#error-text", (e) => e.textContent), "Die Anzahl muss zwischen 1 und 1000000 liegen.");
  await page.close();
});

test("the place picked on the map, the distance dragged from it; a file without a route is refused", async () => {
  const { page } = await openPage();
  await chooseExport(page, path.join(examples, "GC_schwarzwald.db"));
  await appendAndWait(page);
  // Where the map is once the button, which scrolls into view, was pressed.
  const plotBox = async () => {
    await page.$eval("#plot", (canvas) => canvas.scrollIntoView({ block: "center" }));
    return (await page.$("#plot")).boundingBox();
  };
  await page.click("#pick-place");
  let r = await plotBox();
  await page.mouse.click(r.x + r.width * 0.5, r.y + r.height * 0.5);
  const place = await page.$$eval("#near-lat, #near-lon", (all) => all.map((e) => e.value));
  assert.ok(place.every((v) => /^-?\d+(\.\d+)?$/.test(v)), place.join(" "));
  assert.ok(+place[0] > 47 && +place[0] < 49.5 && +place[1] > 7 && +place[1] < 9.5, place.join(" "));
  assert.equal(await page.$eval("#within", (e) => e.value), "5");  // a click sets no distance
  assert.equal(await page.$eval("#pick-place", (b) => b.getAttribute("aria-pressed")), "false");
  await page.click("#pick-place");
  r = await plotBox();
  await page.mouse.move(r.x + r.width * 0.5, r.y + r.height * 0.5);
  await page.mouse.down();
  await page.mouse.move(r.x + r.width * 0.6, r.y + r.height * 0.5, { steps: 4 });
  await page.mouse.up();
  const km = await page.$eval("#within", (e) => e.value);
  assert.ok(+km > 1 && +km < 200, km);
  // As velkor-convert measures it.
  const [lat, lon] = await page.$$eval("#near-lat, #near-lon", (all) => all.map((e) => e.value));
  assert.ok(Math.abs(lat - place[0]) < 0.05 && Math.abs(lon - place[1]) < 0.05);

  // The leave checks of the place and the distance, in the program's words.
  for (const [id, typed, message] of [["near-lat", "91", "Die Breite muss zwischen -90 und 90 liegen."],
    ["within", "-", "'-' ist kein g\u00FCltiger Gleitkommawert."], ["within", "9000", "Die Entfernung muss zwischen 0 und 5000 km liegen."]]) {
    await page.click(`#${id}`, { clickCount: 3 });
    await page.keyboard.type(typed);
    await page.keyboard.press("Tab");
    await page.waitForSelector("#error-box[open]");
    assert.equal(await page.$eval("#error-text", (e) => e.textContent), message);
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => !document.getElementById("error-box").open);
    await page.waitForFunction((box) => document.activeElement.id === box, { timeout: 5000 }, id);
    await page.$eval(`#${id}`, (box) => { box.value = "1"; });
  }

  await chooseRoute(page, path.join(examples, "schwarzwald_route.gpx"));
  await page.waitForFunction(() => document.getElementById("route-name").textContent.startsWith("schwarzwald_route.gpx (11 points)"));
  // The route's box names the file of the route the page holds, never "No file chosen" beside it.
  const boxShows = () => page.$eval("#route-file", (e) => [...e.files].map((f) => f.name).join(","));
  assert.equal(await boxShows(), "schwarzwald_route.gpx");
  await chooseRoute(page, path.join(data, "gpx", "choosing_a.gpx"));
  await page.waitForSelector("#error-box[open]");
  assert.equal(await page.$eval("#error-text", (e) => e.textContent), "Datei choosing_a.gpx enth\u00E4lt keine Route und keinen Track.");
  await page.keyboard.press("Enter");
  assert.ok((await page.$eval("#route-name", (e) => e.textContent)).startsWith("schwarzwald_route.gpx"));
  assert.equal(await boxShows(), "schwarzwald_route.gpx");

  // A long route is read and indexed in the worker, its progress beside its
  // name; Cancel keeps the route chosen before, and its box names it.
  const long = path.join(scratch, "long_route.gpx");
  const points = "<trkpt lat='47.5' lon='8'/><trkpt lat='47.6' lon='8.1'/>\n".repeat(1500000);
  fs.writeFileSync(long, `<gpx><trk><trkseg>${points}</trkseg></trk></gpx>`);
  await chooseRoute(page, long);
  await page.waitForFunction(() => /^(Reading|Indexing) long_route\.gpx: \d+%$/.test(document.getElementById("route-name").textContent));
  await page.click("#route-cancel");
  await page.waitForSelector("#route-cancel[hidden]");
  assert.equal(await page.$eval("#route-name", (e) => e.textContent), "schwarzwald_route.gpx (11 points)");
  assert.equal(await page.$eval("#error-box", (e) => e.open), false);
  assert.equal(await page.$eval("#no-route", (e) => e.disabled), false);
  assert.equal(await boxShows(), "schwarzwald_route.gpx");

  await page.click("#no-route");
  await page.waitForFunction(() => document.getElementById("route-name").textContent === "No route.");
  assert.equal(await boxShows(), "");
  await page.close();
});

test("emptying the output resets the figures to those of an empty output", async () => {
  const { page, downloads } = await openPage();
  await chooseExport(page, path.join(data, "GC_sample.db"));
  await appendAndWait(page);
  assert.notEqual(await page.$eval("#records", (e) => e.textContent), "0");
  await page.click("#clear");
  await page.waitForFunction(() => document.getElementById("records").textContent === "0");
  const figures = await page.$$eval("#records, #size, #errors", (all) => all.map((e) => e.textContent));
  assert.deepEqual(figures, ["0", "0", "0"]);
  assert.equal((await download(page, downloads)).length, 0);
  await page.close();
});

test("a name that announces no dialect says so at once, and nothing is converted", async () => {
  const { page } = await openPage();
  const file = path.join(scratch, "west_export.db");
  fs.copyFileSync(path.join(data, "GC_sample.db"), file);
  await chooseExport(page, file);
  assert.match(await page.$eval("#input-name", (e) => e.textContent), /weder mit GC noch mit NC/);
  await appendAndWait(page);
  assert.equal(await page.$eval("#records", (e) => e.textContent), "0");

  // A file without one record line, such as random bytes, is said to be one
  // and not shown as text.
  const random = path.join(scratch, "GC_random.db");
  fs.writeFileSync(random, Buffer.from(Array.from({ length: 5000 }, (_, i) => (i * 7919 + 13) % 251)));
  await chooseExport(page, random);
  assert.match(await page.$eval("#input-name", (e) => e.textContent), /GC_random\.db: kein Datensatz/);
  assert.equal(await page.$eval("#input-head", (e) => e.textContent), "");
  await page.close();
});

test("the page works opened straight from disk", async () => {
  const { page, downloads } = await openPage("file://" + path.join(dist, "index.html"));
  const file = path.join(data, "GC_sample.db");
  await chooseExport(page, file);
  await appendAndWait(page);
  const bytes = await download(page, downloads);
  assert.ok(bytes.equals(native([file])), "the output differs from velkor-convert's");
  await page.close();
});

// How long the page goes without answering meanwhile is a figure of
// web/bench/browser_bench.mjs: a time limit here would fail on a busy machine.
test("400,000 records: the progress bar moves and the output is velkor-convert's", { skip: !generate }, async () => {
  const file = path.join(scratch, "GC_large.db");
  fs.writeFileSync(file, execFileSync(generate, ["GC", "400000"], { maxBuffer: 1 << 30 }));
  const { page, downloads } = await openPage();
  await chooseExport(page, file);
  // Inside the page: the progress bar's values.
  await page.evaluate(() => {
    window.seenProgress = new Set();
    window.sampler = setInterval(() => window.seenProgress.add(document.getElementById("progress").value), 5);
  });
  await page.click("#append");
  await page.waitForFunction(() => !document.getElementById("append").disabled, { timeout: 120000 });
  const seen = await page.evaluate(() => {
    clearInterval(window.sampler);
    return [...window.seenProgress];
  });
  assert.ok(seen.length >= 4, `the progress bar showed ${seen.join(", ")}`);
  const bytes = await download(page, downloads);
  assert.ok(bytes.equals(native([file])), "the large export's output differs from velkor-convert's");
  // Converted in pieces by several workers, it fails what one run fails, on the same lines.
  const summary = (args) => spawnSync(convert, ["--errors", ...args, "-o", path.join(scratch, "large.asc"), file], { maxBuffer: 1 << 30 })
    .stderr.toString("utf8");
  const said = summary([]);
  const failures = await page.$eval("#failures", (e) => e.textContent);
  assert.ok(failures.length > 1000 && said.startsWith(failures), "the failed records differ from velkor-convert's");
  assert.equal(await page.$eval("#errors", (e) => e.textContent), said.match(/Errors: (\d+)/)[1]);
  assert.equal(await page.$eval("#records", (e) => e.textContent), said.match(/Records: (\d+)/)[1]);
  // Each line keeps its category, converted in pieces as in one run.
  assert.ok((await download(page, downloads, "gpx")).equals(native(["--format", "gpx", file])),
    "the large export's GPX differs from velkor-convert's");
  assert.ok((await download(page, downloads, "ov2")).equals(native(["--format", "ov2", file])),
    "the large export's OV2 differs from velkor-convert's");
  // The output knows the caches it converted: Appended again with each cache
  // once, only those without an ID come again, as in one run over both.
  await page.click("#each-once");
  await appendAndWait(page);
  assert.ok((await download(page, downloads)).equals(native(["--unique", file, file])), "the caches converted in pieces are not known");
  if (process.env.VELKOR_SCREENSHOT) await page.screenshot({ path: process.env.VELKOR_SCREENSHOT, fullPage: true });
  await page.close();
});

test("a file that changes before it is read converts nothing, shared or not, and the output stays as it was", async () => {
  const { page, downloads } = await openPage();
  const sample = path.join(data, "GC_sample.db");
  await chooseExport(page, sample);
  await appendAndWait(page);
  const kept = await download(page, downloads);
  const figures = await page.$$eval("#status dd", (dds) => dds.map((d) => d.textContent));
  const line = "1,\"Changing\",o,1,1,48,8,\"Traditional Cache\",Small,GCCHANGE\r\n";
  for (const records of [10, 200000]) {  // converted alone, and shared out
    const file = path.join(scratch, `GC_changing_${records}.db`);
    fs.writeFileSync(file, line.repeat(records));
    await chooseExport(page, file);
    // Changed after it was chosen (later by a minute), the browser refuses to read it.
    fs.writeFileSync(file, line.repeat(records + 1));
    const later = new Date(Date.now() + 60000);
    fs.utimesSync(file, later, later);
    await page.click("#append");
    await page.waitForSelector("#error-box[open]");
    // In the program's words, not the browser's.
    assert.equal(await page.$eval("#error-text", (e) => e.textContent),
      `Datei GC_changing_${records}.db kann nicht gelesen werden (die Datei wurde nach der Auswahl ge\u00E4ndert oder entfernt)`);
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => !document.getElementById("error-box").open && !document.getElementById("append").disabled);
    assert.deepEqual(await page.$$eval("#status dd", (dds) => dds.map((d) => d.textContent)), figures, String(records));
    assert.deepEqual(await download(page, downloads), kept, String(records));
  }
  // The next file is appended to the output as it was, and none of the
  // changed file's caches is known.
  await page.click("#each-once");
  await chooseExport(page, sample);
  await appendAndWait(page);
  assert.deepEqual(await download(page, downloads), native(["--unique", sample, sample]));
  await page.close();
});

test("an export shared by several workers is cut between lines: CR, LF and CR LF, long lines, a NUL", async () => {
  // Some 12 MB, so that it is shared: every kind of break, lines longer than
  // the reader's windows, comments, failures, and a NUL that ends the text.
  const breaks = ["\r\n", "\n", "\r", "\r\n\r\n", "\n\r"];
  const parts = ["#no,name,owner,difficulty,terrain,lat,lon,type,size,waypoint\r\n"];
  let size = 0;
  for (let i = 0; size < 12 << 20; i++) {
    const text = i % 5000 === 7 ? "L".repeat(100000) : `Cache ${i}`;
    const lat = i % 331 === 0 ? "4x8" : (47 + (i % 1000) / 1000).toFixed(4);
    const line = (i % 97 === 0 ? "# a comment" : `${i},"${text}",o,1,1,${lat},${(8 + (i % 777) / 1000).toFixed(3)},"Traditional Cache",Small,GC${i}`) +
      breaks[i % breaks.length];
    parts.push(line);
    size += line.length;
    if (i === 150000) parts.push("1,\"after the end\",o,1,1,48,8,Multi,Small,GCNUL\0ignored\r\n");
  }
  const file = path.join(scratch, "GC_shared.db");
  fs.writeFileSync(file, Buffer.from(parts.join(""), "latin1"));
  const { page, downloads } = await openPage();
  await chooseExport(page, file);
  await appendAndWait(page);
  // Shared out wherever the browser has two cores or more.
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  const pieces = Number(await page.$eval("#append", (button) => button.dataset.pieces));
  assert.ok(cores < 2 || pieces >= 2, `${pieces} pieces on ${cores} cores`);
  // The pieces merged give what one run over the whole gives (velkor-convert on one thread).
  const one = ["--jobs", "1"];
  assert.ok((await download(page, downloads)).equals(native([...one, file])), "the shared export's output differs from one run's");
  const said = spawnSync(convert, ["--errors", ...one, "-o", path.join(scratch, "shared.asc"), file], { maxBuffer: 1 << 30 }).stderr.toString("utf8");
  const failures = await page.$eval("#failures", (e) => e.textContent);
  assert.ok(failures.length > 100 && said.startsWith(failures), "the failed records differ from velkor-convert's");
  assert.equal(await page.$eval("#errors", (e) => e.textContent), said.match(/Errors: (\d+)/)[1]);
  // The helpers keep caches along the route and near the place as this worker would.
  const route = path.join(examples, "schwarzwald_route.gpx");
  await chooseRoute(page, route);
  await page.waitForFunction(() => document.getElementById("route-name").textContent.startsWith("schwarzwald_route.gpx"));
  await setBox(page, "near-lat", "48.2");
  await setBox(page, "near-lon", "8.1");
  await setBox(page, "within", "40");
  await page.click("#clear");
  await page.waitForFunction(() => document.getElementById("records").textContent === "0");
  await appendAndWait(page);
  const args = ["--along", route, "--near", "48.2,8.1", "--within", "40", ...one, file];
  assert.ok((await download(page, downloads)).equals(native(args)), "the shared export's caches along the route differ");
  const near = spawnSync(convert, [...args.slice(0, -1), "-o", path.join(scratch, "shared.asc"), file]).stderr.toString("utf8");
  assert.equal(await page.$eval("#left-out", (e) => e.textContent), near.split("\n")[1]);
  // The nearest N of the whole file, in the route's order: each piece's
  // nearest, chosen among again as they are merged, are one run's.
  await setBox(page, "nearest", "5000");
  await page.select("#order", "route");
  await page.click("#clear");
  await page.waitForFunction(() => document.getElementById("records").textContent === "0");
  await appendAndWait(page);
  const nearestPieces = Number(await page.$eval("#append", (button) => button.dataset.pieces));
  assert.ok(cores < 2 || nearestPieces >= 2, `${nearestPieces} pieces on ${cores} cores`);
  const nearestArgs = ["--nearest", "5000", "--sort", "route", ...args];
  assert.ok((await download(page, downloads)).equals(native(nearestArgs)), "the nearest of the large export differ");
  assert.equal(await page.$eval("#records", (e) => e.textContent), "5000");
  const nearestSaid = spawnSync(convert, [...nearestArgs.slice(0, -1), "-o", path.join(scratch, "shared.asc"), file]).stderr.toString("utf8");
  assert.equal(await page.$eval("#left-out", (e) => e.textContent), nearestSaid.split("\n")[1]);
  await page.close();
});

test("what a GPX file knows chooses and comments caches as velkor-convert does", async () => {
  const { page, downloads } = await openPage();
  const gpx = path.join(data, "gpx");
  const cases = [
    { file: "facts_gsak.gpx", boxes: { difficulty: "1-4", terrain: "-2" }, switches: [], args: ["--difficulty", "1-4", "--terrain", "-2"] },
    { file: "facts_gsak.gpx", boxes: { "max-comment": "16", "max-chars": "8" }, switches: ["add-dt", "add-hint", "add-marks"],
      args: ["--max-comment", "16", "--max-chars", "8", "--comment", "waypoint,type,size,text,dt,hint,marks"] },
    { file: "facts_cgeo.gpx", boxes: {}, switches: ["skip-unsolved", "keep-other"], args: ["--skip", "unsolved", "--types", "all"] },
    { file: "facts_gsak.gpx", boxes: { "placed-after": "2012-03-04", "min-favourites": "10" }, switches: [],
      args: ["--placed-after", "2012-03-04", "--min-favourites", "10"] },
    { file: "parking_pocket_query.zip", boxes: {}, switches: ["with-parking", "with-stages"], args: ["--with", "parking,stages"] },
    { file: "parking_pocket_query.zip", boxes: {}, switches: ["parking-instead"], args: ["--parking-instead"] },
  ];
  for (const c of cases) {
    await page.reload();
    await page.waitForFunction(() => document.getElementById("within").value !== "");
    const file = path.join(gpx, c.file);
    await chooseExport(page, file);
    for (const [id, text] of Object.entries(c.boxes)) await setBox(page, id, text);
    for (const id of c.switches) await page.click(`#${id}`);
    await appendAndWait(page);
    const what = `${c.args.join(" ")} ${c.file}`;
    assert.deepEqual(await download(page, downloads), native([...c.args, file]), what);
    const summary = spawnSync(convert, [...c.args, "-o", path.join(scratch, "facts.asc"), file]).stderr.toString("utf8");
    assert.equal(await page.$eval("#left-out", (e) => e.textContent), summary.split("\n")[1] ?? "", what);
  }
  // A -wpts.gpx file chosen with its caches' file, before or after it: each
  // cache's parking places follow it, as velkor-convert attaches them.
  for (const names of [["parking-wpts.gpx", "parking.gpx"], ["parking.gpx", "parking-wpts.gpx"]]) {
    await page.reload();
    await page.waitForFunction(() => document.getElementById("within").value !== "");
    const files = names.map((name) => path.join(gpx, name));
    await (await page.$("#input-file")).uploadFile(...files);
    await page.waitForFunction(() => document.getElementById("input-name").textContent.startsWith("2 Dateien"));
    await page.click("#with-parking");
    await appendAndWait(page);
    assert.deepEqual(await download(page, downloads), native(["--with", "parking", ...files]), names.join(" "));
  }
  // The boxes take what is typed; leaving one that does not read shows velkor-convert's words.
  await page.reload();
  await page.waitForFunction(() => document.getElementById("within").value !== "");
  await page.click("#difficulty");
  await page.keyboard.type("6,5");
  assert.equal(await page.$eval("#difficulty", (e) => e.value), "6,5");
  await page.click("#terrain");
  await page.waitForFunction(() => document.getElementById("error-box").open);
  assert.equal(await page.$eval("#error-text", (e) => e.textContent),
    "'6,5' ist keine gültige Schwierigkeit (von 1 bis 5, etwa 1-2.5)");
  await page.close();
});
