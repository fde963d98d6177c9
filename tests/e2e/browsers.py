"""The browsers the page's tests run in, each check written once: Chromium over the DevTools
protocol (chromium.py) and Firefox ESR over WebDriver BiDi (firefox.py). Both offer the same
Browser (open, a with-block) and Page (evaluate, key, move_pointer, click, resize, navigate,
screenshot_png, canvas_pixels, pick_files, drop_files, downloads, app_manifest, frame,
console, exceptions, close)."""

import chromium
import firefox

NAMES = (chromium.NAME, firefox.NAME)


def add_arguments(parser):
    parser.add_argument("--browser", choices=NAMES, default=chromium.NAME)
    parser.add_argument("--firefox-modules", default=None,
                        help="the folder whose node_modules holds puppeteer-core")


def browser(options, node):
    """The browser the options name, not yet started; Firefox's bridge runs under node."""
    if options.browser == firefox.NAME:
        return firefox.Browser(node=node, modules=options.firefox_modules)
    return chromium.Browser()
