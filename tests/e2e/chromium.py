"""Headless Chromium driven through the DevTools protocol, with nothing but the standard
library: a folder served on 127.0.0.1, the browser started with a fresh profile, and a page
to load, script, type into and read pixels from.

    with Site(folder) as site, Browser() as browser:
        page = browser.open(site.url("index.html"), 1280, 1024)
        page.evaluate("document.title")

Every process it starts is ended by its id when the with-block ends, however it ends.
"""

import base64
import functools
import http.server
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import urllib.request
from pathlib import Path

import polling

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import serve_site  # noqa: E402


class _SiteHandler(serve_site.SiteHandler):
    def __init__(self, *arguments, hidden=(), **keywords):
        self.hidden = hidden
        super().__init__(*arguments, **keywords)

    def send_head(self):
        if self.path.split("?", 1)[0].lstrip("/") in self.hidden:
            self.send_error(404)
            return None
        return super().send_head()

CHROMIUM_FLAGS = ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
                  "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync",
                  "--force-color-profile=srgb", "--remote-debugging-port=0",
                  "--remote-allow-origins=*"]
WAIT_SECONDS = 20  # the longest wait for anything expected to show
NAME = "chromium"


class BrowserError(Exception):
    pass


def wait_for(condition, seconds=WAIT_SECONDS, step=0.05):
    """condition()'s first true answer, or its last answer after `seconds`."""
    return polling.wait_for(condition, seconds, step)


class Site:
    """A folder served over HTTP on 127.0.0.1, on a free port, from a thread, by the handler
    `make serve` uses (scripts/serve-site.py), sending `headers` with each file; the files
    named in `hidden` are answered 404, as on a host that lacks them."""

    def __init__(self, folder, headers=None, hidden=()):
        handler = functools.partial(_SiteHandler, directory=str(folder), headers=headers,
                                    quiet=True, hidden=set(hidden))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def url(self, path):
        return f"http://127.0.0.1:{self.server.server_address[1]}/{path}"

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *_exc):
        self.server.shutdown()
        self.server.server_close()


class _WebSocket:
    """A client of RFC 6455 text messages, as much as the DevTools protocol needs."""

    def __init__(self, url):
        rest = url.split("://", 1)[1]
        address, path = rest.split("/", 1)
        host, port = address.rsplit(":", 1)
        self.sock = socket.create_connection((host, int(port)))
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET /{path} HTTP/1.1\r\nHost: {address}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise BrowserError("the browser closed the DevTools connection")
            response += chunk
        if b" 101 " not in response.split(b"\r\n", 1)[0]:
            raise BrowserError(f"no WebSocket from the browser: {response[:200]!r}")
        self.buffer = response.split(b"\r\n\r\n", 1)[1]

    def _read(self, count):
        while len(self.buffer) < count:
            chunk = self.sock.recv(1 << 20)
            if not chunk:
                raise BrowserError("the browser closed the DevTools connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def _send_frame(self, opcode, payload):
        header = bytes([0x80 | opcode])
        size = len(payload)
        if size < 126:
            header += bytes([0x80 | size])
        elif size < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack(">H", size)
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", size)
        mask = os.urandom(4)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(header + mask + masked)

    def send(self, text):
        self._send_frame(0x1, text.encode())

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            size = second & 0x7F
            if size == 126:
                size = struct.unpack(">H", self._read(2))[0]
            elif size == 127:
                size = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(size)
            opcode = first & 0x0F
            if opcode == 0x9:
                self._send_frame(0xA, payload)
                continue
            if opcode == 0x8:
                raise BrowserError("the browser closed the DevTools connection")
            message += payload
            if first & 0x80:
                return message.decode()

    def close(self):
        self.sock.close()


class Page:
    """One tab: commands of the DevTools protocol, and what the tests need of them, which
    firefox.Page offers too."""

    browser_name = NAME

    def __init__(self, websocket_url):
        self.socket = _WebSocket(websocket_url)
        self.next_id = 0
        self.console = []  # (type, text) of every console message, in order
        self.exceptions = []  # the text of every exception no script caught, in order
        self.frame_sessions = []  # the DevTools sessions of frames of other origins (attach_frames)
        self.send("Runtime.enable")

    def _note(self, message):
        if message.get("method") == "Runtime.consoleAPICalled":
            parameters = message["params"]
            text = " ".join(str(arg.get("value", arg.get("description", "")))
                            for arg in parameters["args"])
            self.console.append((parameters["type"], text))
        elif message.get("method") == "Target.attachedToTarget":
            if message["params"]["targetInfo"]["type"] == "iframe":
                self.frame_sessions.append(message["params"]["sessionId"])
        elif message.get("method") == "Runtime.exceptionThrown":
            details = message["params"]["exceptionDetails"]
            self.exceptions.append(details.get("exception", {}).get("description", details["text"]))

    def send(self, method, _session=None, **parameters):
        self.next_id += 1
        command = {"id": self.next_id, "method": method, "params": parameters}
        if _session:
            command["sessionId"] = _session
        self.socket.send(json.dumps(command))
        while True:
            message = json.loads(self.socket.receive())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise BrowserError(f"{method}: {message['error']}")
                return message.get("result", {})
            self._note(message)

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def key(self, code, key, key_code, down):
        self.send("Input.dispatchKeyEvent", type="rawKeyDown" if down else "keyUp",
                  code=code, key=key, windowsVirtualKeyCode=key_code)

    def drop_files(self, paths, x, y):
        """Drags files from outside the browser and drops them at (x, y)."""
        data = {"items": [], "files": [str(path) for path in paths], "dragOperationsMask": 1}
        for kind in ("dragEnter", "dragOver", "drop"):
            self.send("Input.dispatchDragEvent", type=kind, x=x, y=y, data=data)

    def move_pointer(self, x, y):
        self.send("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)

    def click(self, x, y, count):
        """The left button pressed and released at (x, y), the `count`th time in a row."""
        self.move_pointer(x, y)
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=count)

    def resize(self, width, height, ratio=1):
        """The viewport becomes width x height CSS pixels at ratio device pixels each."""
        self.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=ratio, mobile=False)

    def navigate(self, url):
        self.send("Page.navigate", url=url)

    def screenshot_png(self):
        """The viewport as a PNG, in device pixels."""
        return base64.b64decode(self.send("Page.captureScreenshot", format="png")["data"])

    def pick_files(self, selector, paths):
        """The files chosen in the file control at selector, as a person picks them."""
        document = self.send("DOM.getDocument")
        picker = self.send("DOM.querySelector", nodeId=document["root"]["nodeId"],
                           selector=selector)
        self.send("DOM.setFileInputFiles", nodeId=picker["nodeId"],
                  files=[str(path) for path in paths])

    def downloads(self, folder):
        """A new folder under `folder` where the page's downloads are saved from now on."""
        saved = Path(tempfile.mkdtemp(prefix="downloads-", dir=folder))
        self.send("Page.setDownloadBehavior", behavior="allow", downloadPath=str(saved))
        return saved

    def app_manifest(self):
        """The page's web app manifest as the browser read it: {url, errors, data}."""
        return self.send("Page.getAppManifest")

    def frame(self, _url):
        """The frame of another origin the page holds (opened with frames=True), once it is
        there, else None."""
        if not wait_for(lambda: self.evaluate("document.readyState") and self.frame_sessions):
            return None
        return Frame(self, self.frame_sessions[-1])

    def touch(self, kind, points=()):
        """A touch event of the emulated screen: kind touchStart, touchMove, touchEnd or
        touchCancel, with every finger still down as (id, x, y) in CSS pixels; the browser
        presses, moves and lifts fingers one by one to match."""
        self.send("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"id": i, "x": x, "y": y} for i, x, y in points])

    def canvas_pixels(self, x, y, width, height):
        """The canvas's pixels in a rectangle as packed RGB bytes, row after row."""
        rgba = base64.b64decode(self.evaluate(
            f"(() => {{ const d = document.getElementById('canvas').getContext('2d')"
            f".getImageData({x}, {y}, {width}, {height}).data; let s = '';"
            f" for (let i = 0; i < d.length; i += 32768)"
            f" s += String.fromCharCode.apply(null, d.subarray(i, i + 32768));"
            f" return btoa(s); }})()"))
        return b"".join(rgba[i:i + 3] for i in range(0, len(rgba), 4))

    def attach_frames(self):
        """Frames of other origins run in processes of their own: from now on each is attached
        as it appears, and listed in frame_sessions."""
        self.send("Target.setAutoAttach", autoAttach=True, waitForDebuggerOnStart=False,
                  flatten=True)

    def close(self):
        self.socket.close()


class Frame:
    """A frame of another origin inside a page, scripted and read through its own session; its
    console messages and uncaught exceptions join the page's."""

    def __init__(self, page, session):
        self.page = page
        self.session = session
        self.send("Runtime.enable")

    def send(self, method, **parameters):
        return self.page.send(method, _session=self.session, **parameters)

    evaluate = Page.evaluate
    canvas_pixels = Page.canvas_pixels


class Browser:
    """Headless Chromium with a fresh profile, ended by its id."""

    name = NAME

    def __init__(self, executable=None):
        self.executable = executable or shutil.which("chromium") or shutil.which("chromium-browser")
        if not self.executable:
            raise BrowserError("no chromium on the PATH (Debian: apt-get install chromium)")
        self.profile = tempfile.mkdtemp(prefix="quorvel-chromium-")
        self.process = None
        self.port = None

    def __enter__(self):
        self.process = subprocess.Popen(
            [self.executable, *CHROMIUM_FLAGS, f"--user-data-dir={self.profile}", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        active_port = Path(self.profile) / "DevToolsActivePort"
        if not wait_for(lambda: active_port.exists() and active_port.read_text().strip()):
            raise BrowserError("Chromium did not open its DevTools port")
        self.port = int(active_port.read_text().split()[0])
        return self

    def _targets(self):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/json/list") as response:
            return json.load(response)

    def open(self, url, width, height, before_load=(), ratio=1, touch=False, frames=False):
        """A tab of width x height CSS pixels at ratio device pixels each, showing url, with
        the scripts of before_load run in every document before the page's own; with touch, a
        phone's or tablet's touch screen, which honours the page's viewport tag; with frames,
        its frames of other origins reachable through Page.frame."""
        target = next(t for t in self._targets() if t["type"] == "page")
        page = Page(target["webSocketDebuggerUrl"])
        if frames:
            page.attach_frames()
        page.send("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=ratio, mobile=touch)
        if touch:
            page.send("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        page.send("Page.enable")
        for script in before_load:
            page.send("Page.addScriptToEvaluateOnNewDocument", source=script)
        page.send("Page.navigate", url=url)
        return page

    def __exit__(self, *_exc):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, 15)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
