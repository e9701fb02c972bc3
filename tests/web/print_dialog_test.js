// Drives the page of "capsdb serve" in the system chromium, as a user would: loads it with the
// token, sees an option disabled with its reason, picks the device option that enables it, sees
// the changes, applies a forced value, and checks that a request without the token is refused.
// Leaves a screenshot in $CAPSDB_ARTEFACTS. Exits 0 when every check passed.
"use strict";

const fs = require("fs");
const path = require("path");
const { artefacts, check, run, status } = require("./harness");

const model = "Zorel Quillet M420";

run(120, async (session) => {
  const url = await session.serve([model]);
  check(/^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64}$/.test(url), `serve prints ${url}`);
  const bare = url.replace(/\?token=.*/, "");
  check((await status(bare)) === 403, "the page without the token answers 403");
  check((await status(bare + "api/state")) === 403, "the API without the token answers 403");

  const page = await session.page();
  await page.goto(url, { waitUntil: "load" });
  await page.waitForSelector("body[data-ready=yes]", { timeout: 30000 });
  check(page.problems.length === 0, "the page runs without script errors " + page.problems.join("; "));

  const tray = '[data-item="standardpages_inputtray"]';
  const tray2 = () =>
    page.$eval(`${tray} [data-option="tray2"]`, (node) => ({
      disabled: node.disabled,
      title: node.title,
      color: getComputedStyle(node).color,
    }));
  const before = await tray2();
  check(before.disabled, "tray2 is disabled before the feed unit is installed");
  check(before.title === "because paperfeedunit == notinstalled", `its reason on hover: ${before.title}`);
  const details = await page.$eval(`${tray} [data-reason-for="tray2"]`, (node) => node.textContent);
  check(details === "tray2: because paperfeedunit == notinstalled", `its details line: ${details}`);
  const enabledColor = await page.$eval(`${tray} [data-option="tray1"]`, (node) => getComputedStyle(node).color);
  check(before.color !== enabledColor, `the disabled option is greyed (${before.color})`);
  check((await page.$('#options [data-item="paperfeedunit"]')) !== null, "device options have their panel");
  check((await page.$eval("#attributes", (node) => node.open)) === false, "the attributes are folded away");

  // The constraints picture of one item: while it is not installed, paperfeedunit constrains the input tray's options.
  await page.select("#graph-item", "standardpages_inputtray");
  const constraining = await page.$$eval("#graph svg .node text", (nodes) => nodes.map((n) => n.textContent));
  check(constraining.includes("paperfeedunit"), `the constraints picture names ${constraining.join(", ")}`);

  await page.screenshot({ path: path.join(artefacts, "print_dialog_start.png"), fullPage: true });

  // The device option that enables tray2; the answer is timed from click to render.
  const started = Date.now();
  await page.click('[data-item="paperfeedunit"] input[value="feedunit_250"]');
  await page.waitForSelector('#changes [data-change="paperfeedunit"]', { timeout: 10000 });
  const elapsed = Date.now() - started;
  console.log(`     a change answered in ${elapsed} ms`);
  const after = await tray2();
  check(!after.disabled, "tray2 can be chosen once the feed unit is installed");
  const changes = await page.$eval("#changes .body", (node) => node.textContent);
  check(changes.includes("set paperfeedunit=feedunit_250: accepted"), "the change is reported accepted");
  check(changes.includes("maxtrays: value 1 \u2192 2"), "the changes show the knock-on value");
  check(changes.includes("standardpages_inputtray: tray2 enabled again"), "the changes show the option enabled");

  // A forced value through the batch field.
  await page.$eval("#batch-json", (node) => { node.value = '{"copies": "7"}'; });
  await page.click("#batch-apply");
  await page.waitForSelector('#changes [data-change="copies"]', { timeout: 10000 });
  const copies = await page.$eval('[data-item="copies"] input', (node) => node.value);
  check(copies === "7", `the forced value shows in its control (${copies})`);

  // A refused change says why.
  await page.$eval('[data-item="copies"] input', (node) => {
    node.value = "1000";
    node.dispatchEvent(new Event("change"));
  });
  const message = await page.$eval('[data-item="copies"] .message', (node) => node.textContent);
  check(message === "1000 is outside 1..999", `a value outside the range is refused: ${message}`);

  const shot = path.join(artefacts, "print_dialog.png");
  await page.screenshot({ path: shot, fullPage: true });
  check(fs.statSync(shot).size > 0, `screenshot saved as ${shot}`);
});
