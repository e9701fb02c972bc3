// Drives the page of "capsdb serve" in the system chromium, as a user would: loads it with the
// token, sees an option disabled with its reason, picks the device option that enables it, sees
// the changes, applies a forced value, and checks that a request without the token is refused.
// Leaves a screenshot in $CAPSDB_ARTEFACTS. Exits 0 when every check passed.
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const http = require("http");
const os = require("os");
const path = require("path");
const readline = require("readline");
const puppeteer = require("puppeteer-core");

const tool = process.env.CAPSDB_TOOL;
const artefacts = process.env.CAPSDB_ARTEFACTS || os.tmpdir();
const chromium = process.env.CAPSDB_CHROMIUM || "/usr/bin/chromium";
const model = "Zorel Quillet M420";

let failures = 0;
function check(condition, what) {
  console.log(`${condition ? "ok  " : "FAIL"} ${what}`);
  if (!condition) failures += 1;
}

// The whole run is bounded: a hang fails instead of waiting for the test runner's limit.
const deadline = setTimeout(() => {
  console.log("FAIL the browser test did not finish within 120 s");
  process.exit(1);
}, 120000);

function firstLine(child) {
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.once("line", resolve);
    child.once("exit", (code) => reject(new Error(`capsdb serve exited with ${code}`)));
  });
}

function status(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (response) => {
      response.resume();
      resolve(response.statusCode);
    }).on("error", reject);
  });
}

async function main() {
  if (!tool) throw new Error("CAPSDB_TOOL names the built capsdb tool");
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "capsdb_web_test-"));
  const server = spawn(tool, ["serve", model, "--store", path.join(work, "store"), "--port", "0"], {
    stdio: ["ignore", "pipe", "inherit"],
    env: { ...process.env, TMPDIR: work },
  });
  let browser = null;
  try {
    const url = await firstLine(server);
    check(/^http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]{64}$/.test(url), `serve prints ${url}`);
    const bare = url.replace(/\?token=.*/, "");
    check((await status(bare)) === 403, "the page without the token answers 403");
    check((await status(bare + "api/state")) === 403, "the API without the token answers 403");

    browser = await puppeteer.launch({
      executablePath: chromium,
      headless: false,  // the flags below say headless, so puppeteer adds none of its own
      ignoreDefaultArgs: false,
      userDataDir: path.join(work, "profile"),
      args: [
        "--headless",
        "--no-sandbox",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--window-size=1280,1000",
      ],
      timeout: 60000,
    });
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 1000 });
    const problems = [];
    page.on("pageerror", (error) => problems.push(error.message));
    await page.goto(url, { waitUntil: "load" });
    await page.waitForSelector("body[data-ready=yes]", { timeout: 30000 });
    check(problems.length === 0, "the page runs without script errors " + problems.join("; "));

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

    fs.mkdirSync(artefacts, { recursive: true });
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
  } finally {
    if (browser) await browser.close();
    server.kill("SIGTERM");
    await new Promise((resolve) => (server.exitCode !== null ? resolve() : server.once("exit", resolve)));
    check(server.exitCode === 0, `capsdb serve stops on SIGTERM with status 0 (${server.exitCode})`);
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main()
  .catch((error) => {
    console.log(`FAIL ${error.stack || error}`);
    failures += 1;
  })
  .finally(() => {
    clearTimeout(deadline);
    process.exit(failures === 0 ? 0 : 1);
  });
