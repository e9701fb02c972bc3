// What the browser tests of "capsdb serve" share: checks that count failures, a bound on the
// whole run, "capsdb serve" started on a free loopback port, and the system chromium driven
// headless through puppeteer-core. A test calls run() with its body; run() owns the scratch
// folder, the servers and the browser, stops them all, and sets the exit status.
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

let failures = 0;
function check(condition, what) {
  console.log(`${condition ? "ok  " : "FAIL"} ${what}`);
  if (!condition) failures += 1;
  return condition;
}

function firstLine(child) {
  return new Promise((resolve, reject) => {
    const lines = readline.createInterface({ input: child.stdout });
    lines.once("line", resolve);
    child.once("exit", (code) => reject(new Error(`capsdb serve exited with ${code}`)));
  });
}

// The status code of a GET without the token.
function status(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (response) => {
      response.resume();
      resolve(response.statusCode);
    }).on("error", reject);
  });
}

class Run {
  constructor() {
    this.work = fs.mkdtempSync(path.join(os.tmpdir(), "capsdb_web_test-"));
    this.servers = [];
    this.browser = null;
  }

  // Starts "capsdb serve" with the arguments and a store of its own; answers its URL.
  async serve(args) {
    const store = path.join(this.work, `store${this.servers.length}`);
    const server = spawn(tool, ["serve", ...args, "--store", store, "--port", "0"], {
      stdio: ["ignore", "pipe", "inherit"],
      env: { ...process.env, TMPDIR: this.work },
    });
    this.servers.push(server);
    return firstLine(server);
  }

  // A page of the one browser of the run, with every script error and console error it
  // reports collected in page.problems.
  async page() {
    if (!this.browser) {
      this.browser = await puppeteer.launch({
        executablePath: chromium,
        headless: false,  // the flags below say headless, so puppeteer adds none of its own
        ignoreDefaultArgs: false,
        userDataDir: path.join(this.work, "profile"),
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
    }
    const page = await this.browser.newPage();
    await page.setViewport({ width: 1280, height: 1000 });
    page.problems = [];
    page.on("pageerror", (error) => page.problems.push(error.message));
    page.on("console", (message) => {
      if (message.type() === "error") page.problems.push(message.text());
    });
    return page;
  }

  async stop() {
    if (this.browser) await this.browser.close();
    for (const server of this.servers) {
      server.kill("SIGTERM");
      await new Promise((resolve) => (server.exitCode !== null ? resolve() : server.once("exit", resolve)));
      check(server.exitCode === 0, `capsdb serve stops on SIGTERM with status 0 (${server.exitCode})`);
    }
    fs.rmSync(this.work, { recursive: true, force: true });
  }
}

// Runs the test body with a Run, within the bound; exits 0 when every check passed.
function run(seconds, body) {
  const deadline = setTimeout(() => {
    console.log(`FAIL the browser test did not finish within ${seconds} s`);
    process.exit(1);
  }, seconds * 1000);
  const session = new Run();
  (async () => {
    if (!tool) throw new Error("CAPSDB_TOOL names the built capsdb tool");
    fs.mkdirSync(artefacts, { recursive: true });
    try {
      await body(session);
    } finally {
      await session.stop();
    }
  })()
    .catch((error) => {
      console.log(`FAIL ${error.stack || error}`);
      failures += 1;
    })
    .finally(() => {
      clearTimeout(deadline);
      process.exit(failures === 0 ? 0 : 1);
    });
}

module.exports = { artefacts, check, run, status };
