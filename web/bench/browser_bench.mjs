// The time to convert a generated export in headless Chromium (file picked,
// Append until the figures show) against velkor-convert on the same file in
// the same run, rounds taking turns. Usage (from scripts/bench.sh):
//   node bench/browser_bench.mjs [--cores LIST] VELKOR_CONVERT VELKOR_GEN_EXPORT [RECORDS]
// --cores: Chromium runs on these cores only (a taskset list such as
// 12,13: a laptop's two), velkor-convert as it is.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import puppeteer from "puppeteer-core";

const given = process.argv.slice(2);
const coresAt = given.indexOf("--cores");
const cores = coresAt >= 0 ? given.splice(coresAt, 2)[1] : null;
const [convert, generate, records = "400000"] = given;
const dist = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "dist");
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "velkor-web-bench-"));
const file = path.join(scratch, "GC_bench.db");
fs.writeFileSync(file, execFileSync(generate, ["GC", records], { maxBuffer: 1 << 30 }));
const chromium = process.env.CHROMIUM || "/usr/bin/chromium";
// Pinned through a script that starts it under taskset: every process it
// starts stays on those cores.
let executablePath = chromium;
if (cores) {
  executablePath = path.join(scratch, "pinned-chromium");
  fs.writeFileSync(executablePath, `#!/bin/sh\nexec taskset -c ${cores} ${chromium} "$@"\n`, { mode: 0o755 });
}

const browser = await puppeteer.launch({
  executablePath,
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking"],
});
const page = await browser.newPage();
await page.goto("file://" + path.join(dist, "index.html"));
// The cores the page sees, after which it counts its helpers.
const told = await page.evaluate(() => navigator.hardwareConcurrency);
await (await page.$("#input-file")).uploadFile(file);
await page.waitForFunction(() => !document.getElementById("input-name").textContent.startsWith("No export"));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const browserTimes = [], nativeTimes = [], ratios = [], ownRatios = [], longestWaits = [], ownTimes = [];
for (let round = 0; round < 5; ++round) {
  await page.click("#clear");
  // The longest time the page's own timer had to wait: the page answers no
  // input while it waits.
  await page.evaluate(() => {
    window.longestWait = 0;
    let last = performance.now();
    window.sampler = setInterval(() => {
      const now = performance.now();
      window.longestWait = Math.max(window.longestWait, now - last);
      last = now;
    }, 5);
  });
  let start = performance.now();
  await page.click("#append");
  await page.waitForFunction(() => !document.getElementById("append").disabled, { polling: "mutation" });
  const inBrowser = (performance.now() - start) / 1000;
  // The page's own time, from the click's handler to the figures and the map drawn.
  ownTimes.push(Number(await page.$eval("#append", (button) => button.dataset.took)) / 1000);
  longestWaits.push(await page.evaluate(() => {
    clearInterval(window.sampler);
    return window.longestWait;
  }));
  start = performance.now();
  execFileSync(convert, ["-q", "--jobs", "1", "-o", path.join(scratch, "out.asc"), file]);
  const natively = (performance.now() - start) / 1000;
  browserTimes.push(inBrowser);
  nativeTimes.push(natively);
  ratios.push(inBrowser / natively);
  ownRatios.push(ownTimes[ownTimes.length - 1] / natively);
}
// The map with every converted point: one wheel step (a zoom and a whole
// redraw of land, borders and points) and one drag step, timed inside the page.
const mapTimes = await page.evaluate(() => {
  const canvas = document.getElementById("plot");
  const r = canvas.getBoundingClientRect();
  const at = { clientX: r.left + r.width / 2, clientY: r.top + r.height / 2, bubbles: true, cancelable: true };
  const time = (steps, step) => {
    const start = performance.now();
    for (let i = 0; i < steps; ++i) step(i);
    return (performance.now() - start) / steps;
  };
  const zoom = time(20, (i) => canvas.dispatchEvent(new WheelEvent("wheel", { ...at, deltaY: i < 10 ? -100 : 100 })));
  canvas.dispatchEvent(new PointerEvent("pointerdown", { ...at, pointerId: 7, isPrimary: true }));
  const pan = time(20, (i) =>
    canvas.dispatchEvent(new PointerEvent("pointermove", { ...at, clientX: at.clientX + (i % 2 ? 5 : -5), pointerId: 7 })));
  canvas.dispatchEvent(new PointerEvent("pointerup", { ...at, pointerId: 7 }));
  return { zoom, pan };
});
await browser.close();
fs.rmSync(scratch, { recursive: true, force: true });
const shownCores = cores ? `Chromium on cores ${cores}` : `all ${os.availableParallelism()} cores`;
console.log(`export: ${records} records (median of 5 rounds, taking turns), ${shownCores} (the page counts ${told})`);
console.log(`  browser edition (headless Chromium)  ${median(browserTimes).toFixed(3)} s from the click to the figures, as the test driver sees it;`);
console.log(`                                       ${median(ownTimes).toFixed(3)} s by the page's own clock`);
console.log(`  velkor-convert, 1 thread             ${median(nativeTimes).toFixed(3)} s`);
console.log(`browser / native time: ${median(ratios).toFixed(2)}x as the driver sees it, ${median(ownRatios).toFixed(2)}x by the page's clock (target: at most 2x)`);
console.log(`longest time the page did not answer during a run: ${Math.round(Math.max(...longestWaits))} ms (rounds: ${longestWaits.map(Math.round).join(", ")}; target: under 100 ms)`);
console.log(`map with ${records} points: a zoom step redraws in ${mapTimes.zoom.toFixed(1)} ms, a pan step in ${mapTimes.pan.toFixed(1)} ms (a frame is 16.7 ms)`);
