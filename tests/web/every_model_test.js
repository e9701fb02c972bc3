// Drives the page of "capsdb serve" in the system chromium for every model of the sample archive
// and for a generated model of 3,000 items: each is opened through the model picker, shows its
// features without a script or console error, and answers a change made through the page. On
// the large model the time from a change to its rendered answer is measured in the browser,
// printed and left in $CAPSDB_ARTEFACTS with a screenshot; it is measured, not asserted.
"use strict";

const { execFileSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { artefacts, check, run } = require("./harness");

const generator = process.env.CAPSDB_GENERATOR;
const changesTimed = 9;

// Opens a model through the picker and waits until the page shows it.
async function openThroughPicker(page, model) {
  await page.select("#model", model);
  await page.waitForFunction((name) => document.body.dataset.model === name, { timeout: 60000 }, model);
}

// A shown, unlocked pick-one feature with an enabled option other than its value, and that
// option; null when the model has none.
function changeToMake(page) {
  return page.evaluate(() => {
    for (const row of document.querySelectorAll("#features .item:not(.hidden-item)")) {
      if (row.querySelector(".name.lock")) continue;
      const select = row.querySelector("select[data-item-control]");
      const radios = [...row.querySelectorAll(".radios input")];
      const choices = select ? [...select.options] : radios;
      const current = select ? select.value : (radios.find((r) => r.checked) || {}).value;
      if (!select && radios.length === 0) continue;
      const other = choices.find((c) => !c.disabled && c.value !== current);
      if (other) return { name: row.dataset.item, value: other.value, current, select: Boolean(select) };
    }
    return null;
  });
}

// Makes the change as a user would and answers the milliseconds from the action until the page
// shows its answer, painted.
function timedChange(page, change) {
  return page.evaluate(async ({ name, value, select }) => {
    const body = document.querySelector("#changes .body");
    const answered = () => body.textContent.includes(`set ${name}=${value}:`);
    const row = document.querySelector(`[data-item="${CSS.escape(name)}"]`);
    const started = performance.now();
    if (select) {
      const control = row.querySelector("select[data-item-control]");
      control.value = value;
      control.dispatchEvent(new Event("change"));
    } else {
      row.querySelector(`input[value="${CSS.escape(value)}"]`).click();
    }
    await new Promise((resolve, reject) => {
      const limit = setTimeout(() => reject(new Error(`no answer to ${name}=${value}`)), 30000);
      const observer = new MutationObserver(() => {
        if (!answered()) return;
        observer.disconnect();
        clearTimeout(limit);
        resolve();
      });
      observer.observe(body, { childList: true, subtree: true, characterData: true });
    });
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const total = performance.now() - started;
    // The request's own part, from sending it until its answer was read, and the server's part
    // of that as its Server-Timing header says: elapsed, and processor time (which the load of
    // other programs on the machine does not inflate).
    const request = performance.getEntriesByType("resource").filter((e) => e.name.includes("/api/set")).pop();
    performance.clearResourceTimings();
    const server = (name) => {
      const entry = request && request.serverTiming.find((timing) => timing.name === name);
      return entry ? entry.duration : NaN;
    };
    return {
      total,
      request: request ? request.responseEnd - request.startTime : NaN,
      server: server("answer"),
      serverCpu: server("cpu"),
    };
  }, change);
}

async function answeredAs(page, change) {
  return page.evaluate(({ name, value }) => {
    const outcome = [...document.querySelectorAll("#changes .outcome")].find((node) =>
      node.textContent.startsWith(`set ${name}=${value}:`));
    return outcome ? outcome.textContent : "";
  }, change);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

run(280, async (session) => {
  const page = await session.page();
  await page.goto(await session.serve([]), { waitUntil: "load" });
  await page.waitForSelector("body[data-ready=yes]", { timeout: 30000 });
  const models = await page.$$eval("#model option", (options) => options.map((o) => o.value));
  check(models.length >= 4, `the picker lists the sample models: ${models.join(", ")}`);
  // The first model is open already: another one first, so that every model is opened by hand.
  for (const model of [...models.slice(1), models[0]]) {
    page.problems.length = 0;
    await openThroughPicker(page, model);
    const features = await page.$$eval("#features .item", (rows) => rows.length);
    check(features > 0, `${model}: ${features} features drawn`);
    const change = await changeToMake(page);
    if (check(change !== null, `${model}: a feature can be changed through the page`)) {
      await timedChange(page, change);
      const outcome = await answeredAs(page, change);
      check(/: (accepted|refused)/.test(outcome), `${model}: ${outcome}`);
    }
    check(page.problems.length === 0, `${model}: no script or console error ${page.problems.join("; ")}`);
  }

  // The generated model, written at test time from the model generator: of its 3,400 items,
  // about 3,000 are listed (the others are support and inner items).
  check(Boolean(generator), "CAPSDB_GENERATOR names the generated-archive writer");
  const archive = path.join(session.work, "generated.psz");
  const large = execFileSync(generator, ["3400", "7", "10", archive]).toString().trim();
  const url = await session.serve([large, "--archive", archive]);
  const started = Date.now();
  const big = await session.page();
  await big.goto(url, { waitUntil: "load" });
  await big.waitForSelector("body[data-ready=yes]", { timeout: 90000 });
  const loaded = Date.now() - started;
  const drawn = await big.$$eval(".item", (rows) => rows.length);
  check(drawn >= 3000, `${large}: ${drawn} item rows drawn, the page loaded in ${loaded} ms`);
  const change = await changeToMake(big);
  check(change !== null, `${large}: a feature can be changed through the page`);
  const timings = [];
  for (let i = 0; i < changesTimed; i += 1) {
    const step = i % 2 === 0 ? change : { ...change, value: change.current };
    timings.push(await timedChange(big, step));
    const outcome = await answeredAs(big, step);
    const { total, request, server, serverCpu } = timings[i];
    check(outcome.endsWith(": accepted"), `${large}: change ${i + 1} ${outcome} in ${total.toFixed(1)} ms ` +
      `(request ${request.toFixed(1)} ms, server ${server.toFixed(1)} ms, server processor ${serverCpu.toFixed(1)} ms)`);
  }
  const series = (key) => timings.map((t) => t[key]);
  const figures = {
    model: large,
    items: drawn,
    pageLoadMs: loaded,
    changeMs: series("total"),
    requestMs: series("request"),
    serverMs: series("server"),
    serverCpuMs: series("serverCpu"),
    medianMs: median(series("total")),
    medianRequestMs: median(series("request")),
    medianServerMs: median(series("server")),
    medianServerCpuMs: median(series("serverCpu")),
    loadAverage: os.loadavg(),
  };
  console.log(`     ${large}: a change answers and renders in ${figures.medianMs.toFixed(1)} ms; the request ` +
    `${figures.medianRequestMs.toFixed(1)} ms, the server ${figures.medianServerMs.toFixed(1)} ms ` +
    `(processor ${figures.medianServerCpuMs.toFixed(1)} ms); medians of ${timings.length}, ` +
    `load average ${figures.loadAverage[0].toFixed(2)}`);
  fs.writeFileSync(path.join(artefacts, "print_dialog_3000_timings.json"), JSON.stringify(figures, null, 2) + "\n");
  // The constraints picture stays bounded at this size.
  const nodes = await big.$$eval("#graph svg .node", (list) => list.length);
  check(nodes <= 60, `${large}: the constraints picture draws ${nodes} items, 30 a side at most`);
  check(big.problems.length === 0, `${large}: no script or console error ${big.problems.join("; ")}`);
  const shot = path.join(artefacts, "print_dialog_3000.png");
  await big.screenshot({ path: shot });
  check(fs.statSync(shot).size > 0, `screenshot saved as ${shot}`);
});
