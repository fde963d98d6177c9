// Firefox for the page's tests, over WebDriver BiDi through puppeteer-core: one browser, driven
// by commands read from standard input, one JSON object a line, each answered on standard
// output by a line with the same id ({"id", "value"} or {"id", "error"}). Console messages
// and uncaught exceptions of every page come as lines of their own ({"page", "console"} or
// {"page", "exception"}). Standard input closed closes the browser.
//
//     node bridge.js MODULES_FOLDER FIREFOX PROFILE_FOLDER DOWNLOADS_FOLDER
//
// MODULES_FOLDER holds node_modules with puppeteer-core (installed by the build); FIREFOX is
// the browser's executable; downloads are saved in DOWNLOADS_FOLDER without a question.
"use strict";

const path = require("path");
const readline = require("readline");

const [modules, executable, profile, downloads] = process.argv.slice(2);
const puppeteer = require(path.resolve(modules, "node_modules", "puppeteer-core"));

function send(message) {
  process.stdout.write(JSON.stringify(message) + "\n");
}

const pages = new Map(); // id -> puppeteer Page
let nextPage = 1;

// Puppeteer's console types are its own ("warn"); the tests read DevTools' ("warning").
const consoleTypes = { warn: "warning" };

const FrameAnswerMs = 10000;

// `promise`'s value, or an error once `ms` have passed without one.
function answerWithin(promise, ms) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error("no answer within " + ms + " ms")), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The frame of `page` whose address starts with `url`, or the page's main frame.
async function frameOf(page, url) {
  if (!url) {
    return page.mainFrame();
  }
  const frames = page.frames();
  const known = frames.find((candidate) => candidate.url().startsWith(url));
  if (known) {
    return known;
  }
  // Firefox over BiDi now and then misses a frame's navigation, and the frame keeps its old
  // address here: each frame is asked where it is.
  for (const candidate of frames.filter((frame) => frame !== page.mainFrame())) {
    const href = await answerWithin(
      candidate.evaluate(() => location.href),
      FrameAnswerMs,
    ).catch(() => "");
    if (href.startsWith(url)) {
      return candidate;
    }
  }
  throw new Error("no frame at " + url + " among " + frames.map((f) => f.url()));
}

async function open(browser, command) {
  const page = await browser.newPage();
  const id = nextPage++;
  pages.set(id, page);
  page.on("console", (message) => {
    const type = message.type();
    send({ page: id, console: [consoleTypes[type] || type, message.text()] });
  });
  page.on("pageerror", (error) => {
    send({ page: id, exception: String(error && error.message ? error.message : error) });
  });
  for (const script of command.beforeLoad) {
    await page.evaluateOnNewDocument(script);
  }
  await page.setViewport({
    width: command.width,
    height: command.height,
    deviceScaleFactor: command.ratio,
  });
  // The tests wait for what they expect to see, not for the load.
  page.goto(command.url).catch(() => {});
  return id;
}

const commands = {
  open: open,
  evaluate: async (browser, command) => {
    const frame = await frameOf(pages.get(command.page), command.frame);
    const evaluated = frame.evaluate(command.expression);
    // A frame that is still being replaced by its next document may never answer, and the
    // tests poll frames: such a call fails after a while, so that the next poll asks again.
    const value = command.frame ? await answerWithin(evaluated, FrameAnswerMs) : await evaluated;
    return value === undefined ? null : value;
  },
  key: async (browser, command) => {
    const keyboard = pages.get(command.page).keyboard;
    await (command.down ? keyboard.down(command.code) : keyboard.up(command.code));
  },
  movePointer: async (browser, command) => {
    await pages.get(command.page).mouse.move(command.x, command.y);
  },
  click: async (browser, command) => {
    await pages.get(command.page).mouse.click(command.x, command.y, { count: command.count });
  },
  resize: async (browser, command) => {
    await pages.get(command.page).setViewport({
      width: command.width,
      height: command.height,
      deviceScaleFactor: command.ratio,
    });
  },
  navigate: async (browser, command) => {
    pages.get(command.page).goto(command.url).catch(() => {});
  },
  screenshot: async (browser, command) => {
    return await pages.get(command.page).screenshot({ encoding: "base64" });
  },
  pickFiles: async (browser, command) => {
    const input = await (await frameOf(pages.get(command.page))).$(command.selector);
    await input.uploadFile(...command.files);
  },
  close: async (browser, command) => {
    const page = pages.get(command.page);
    pages.delete(command.page);
    await page.close();
  },
};

async function main() {
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: executable,
    headless: true,
    userDataDir: profile,
    extraPrefsFirefox: {
      // No updates, reports or first-run pages in a test's profile.
      "app.update.enabled": false,
      "datareporting.policy.dataSubmissionEnabled": false,
      "browser.shell.checkDefaultBrowser": false,
      "browser.download.folderList": 2,
      "browser.download.dir": downloads,
      "browser.download.useDownloadDir": true,
      "browser.download.always_ask_before_handling_new_types": false,
    },
  });
  // Puppeteer starts the browser in a process group of its own: the tests end it by its id
  // should this process be ended before it could close it.
  send({ ready: true, pid: browser.process().pid });
  const lines = readline.createInterface({ input: process.stdin });
  // One command at a time, in order, as the tests send them.
  let queue = Promise.resolve();
  lines.on("line", (line) => {
    const command = JSON.parse(line);
    queue = queue.then(async () => {
      try {
        const value = await commands[command.command](browser, command);
        send({ id: command.id, value: value === undefined ? null : value });
      } catch (error) {
        send({ id: command.id, error: String(error && error.message ? error.message : error) });
      }
    });
  });
  lines.on("close", () => {
    queue.then(() => browser.close()).finally(() => process.exit(0));
  });
}

main().catch((error) => {
  send({ failed: String(error && error.stack ? error.stack : error) });
  process.exit(1);
});
