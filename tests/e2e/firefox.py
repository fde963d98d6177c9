"""Headless Firefox driven over WebDriver BiDi, through puppeteer-core in a node process of
its own (firefox/bridge.js), with the same pages as chromium.py's, so that each check of the
page is written once and run in both browsers:

    with Site(folder) as site, Browser() as browser:
        page = browser.open(site.url("index.html"), 1280, 1024)
        page.evaluate("document.title")

puppeteer-core is installed by the build into its folder (QUORVEL_FIREFOX_MODULES, the
firefox_bridge target of tests/CMakeLists.txt). Every process it starts is ended by its id
when the with-block ends, however it ends.
"""

import base64
import json
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import polling
from chromium import BrowserError, wait_for
from chromium import Page as ChromiumPage

BRIDGE = Path(__file__).resolve().parent / "firefox" / "bridge.js"
NAME = "firefox"
FRAME_SECONDS = 60  # the longest wait for a frame's document


class Page:
    """One tab, as chromium.Page offers it to the tests."""

    browser_name = NAME

    def __init__(self, browser, page_id, frame_url=None):
        self.browser = browser
        self.id = page_id
        self.frame_url = frame_url
        self.console = []  # (type, text) of every console message, in order
        self.exceptions = []  # the text of every exception no script caught, in order

    def call(self, command, **parameters):
        return self.browser.call(command, page=self.id, **parameters)

    def evaluate(self, expression):
        return self.call("evaluate", expression=expression, frame=self.frame_url)

    def key(self, code, _key, _key_code, down):
        # BiDi sends the key's character, and Firefox derives its code from a US layout.
        self.call("key", code=code, down=down)

    def move_pointer(self, x, y):
        self.call("movePointer", x=x, y=y)

    def click(self, x, y, count):
        self.call("click", x=x, y=y, count=count)

    def resize(self, width, height, ratio=1):
        self.call("resize", width=width, height=height, ratio=ratio)

    def navigate(self, url):
        self.call("navigate", url=url)

    def screenshot_png(self):
        return base64.b64decode(self.call("screenshot"))

    def pick_files(self, selector, paths):
        self.call("pickFiles", selector=selector, files=[str(path) for path in paths])

    def frame(self, url):
        """The frame whose address starts with url, scripted and read as a page, once it is
        there, else None; its console messages come with the page's."""
        frame = _Frame(self, url)

        def there():
            try:
                return frame.evaluate("document.readyState")
            except BrowserError:
                return None
        # A frame of another site loads in a process of its own: slowly on a busy machine.
        return frame if wait_for(there, FRAME_SECONDS) else None

    def drop_files(self, paths, x, y):
        """Drops files at (x, y). BiDi cannot drag files from outside the browser: the drop
        comes as the page's own DragEvents carrying the same files."""
        files = [[Path(path).name, base64.b64encode(Path(path).read_bytes()).decode()]
                 for path in paths]
        self.evaluate(
            f"(() => {{ const data = new DataTransfer();"
            f" for (const [name, bytes] of {json.dumps(files)})"
            f" data.items.add(new File([Uint8Array.from(atob(bytes), c => c.charCodeAt(0))],"
            f" name));"
            f" const target = document.elementFromPoint({x}, {y});"
            f" for (const kind of ['dragenter', 'dragover', 'drop'])"
            f" target.dispatchEvent(new DragEvent(kind, {{dataTransfer: data, bubbles: true,"
            f" cancelable: true, clientX: {x}, clientY: {y}}})); }})()")

    def downloads(self, _folder):
        """The folder where the page's downloads are saved from now on, emptied: the
        browser's own, set as it started (BiDi has no command for it in this Firefox)."""
        for saved in self.browser.downloads.iterdir():
            saved.unlink()
        return self.browser.downloads

    def app_manifest(self):
        """The page's web app manifest: {url, errors, data}. Firefox reads no manifests over
        BiDi, so it is fetched and must parse as JSON; errors stays empty."""
        url, text = self.evaluate(
            "(() => { const link = document.querySelector('link[rel=manifest]');"
            " return fetch(link.href).then(r => r.text()).then(t => [link.href, t]); })()")
        json.loads(text)
        return {"url": url, "errors": [], "data": text}

    canvas_pixels = ChromiumPage.canvas_pixels

    def close(self):
        self.call("close")


class _Frame(Page):
    def __init__(self, page, url):
        super().__init__(page.browser, page.id, url)
        self.console, self.exceptions = page.console, page.exceptions


class Browser:
    """Headless Firefox ESR with a fresh profile, behind the bridge's node process."""

    name = NAME

    def __init__(self, executable=None, node=None, modules=None):
        self.executable = executable or shutil.which("firefox-esr") or shutil.which("firefox")
        if not self.executable:
            raise BrowserError("no firefox-esr on the PATH (Debian: apt-get install firefox-esr)")
        self.node = node or "node"
        self.modules = modules or os.environ.get("QUORVEL_FIREFOX_MODULES", "")
        if not (Path(self.modules) / "node_modules" / "puppeteer-core").is_dir():
            raise BrowserError(f"no puppeteer-core in {self.modules!r}/node_modules "
                               "(the build's firefox_bridge target installs it)")
        self.profile = tempfile.mkdtemp(prefix="quorvel-firefox-")
        self.downloads = Path(tempfile.mkdtemp(prefix="quorvel-firefox-downloads-"))
        self.process = None
        self.firefox_pid = None  # the browser, in a process group of its own
        self.next_id = 0
        self.pages = {}

    def __enter__(self):
        self.process = subprocess.Popen(
            [self.node, str(BRIDGE), self.modules, self.executable, self.profile,
             str(self.downloads)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, start_new_session=True)
        first = self._read()
        if not first.get("ready"):
            self.__exit__()
            raise BrowserError(f"Firefox did not start: {first}")
        self.firefox_pid = first["pid"]
        return self

    def _read(self):
        line = self.process.stdout.readline()
        if not line:
            raise BrowserError("the Firefox bridge ended")
        return json.loads(line)

    def call(self, command, **parameters):
        self.next_id += 1
        self.process.stdin.write(json.dumps({"id": self.next_id, "command": command,
                                             **parameters}) + "\n")
        self.process.stdin.flush()
        while True:
            message = self._read()
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise BrowserError(f"{command}: {message['error']}")
                return message["value"]
            page = self.pages.get(message.get("page"))
            if page and "console" in message:
                page.console.append(tuple(message["console"]))
            elif page and "exception" in message:
                page.exceptions.append(message["exception"])

    def open(self, url, width, height, before_load=(), ratio=1, touch=False, frames=False):
        """A tab of width x height CSS pixels at ratio device pixels each, showing url, with
        the scripts of before_load run in every document before the page's own; its frames
        are always reachable through Page.frame, `frames` or not."""
        if touch:
            raise BrowserError("Firefox over BiDi emulates no phone's touch screen")
        page_id = self.call("open", url=url, width=width, height=height, ratio=ratio,
                            beforeLoad=list(before_load))
        page = Page(self, page_id)
        self.pages[page_id] = page
        return page

    def __exit__(self, *_exc):
        if self.process:
            # Closing its input closes the browser; puppeteer ends it on SIGTERM too.
            try:
                self.process.stdin.close()
            except OSError:
                pass
            for signal in (None, 15, 9):
                if signal:
                    os.killpg(self.process.pid, signal)
                try:
                    self.process.wait(timeout=20)
                    break
                except subprocess.TimeoutExpired:
                    continue
            self.process.stdout.close()
        if self.firefox_pid and Path(f"/proc/{self.firefox_pid}").exists():
            os.killpg(self.firefox_pid, 9)
            polling.wait_for(lambda: not Path(f"/proc/{self.firefox_pid}").exists(), 10, 0.05)
        shutil.rmtree(self.profile, ignore_errors=True)
        shutil.rmtree(self.downloads, ignore_errors=True)
