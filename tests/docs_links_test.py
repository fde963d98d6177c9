#!/usr/bin/env python3
"""Every relative link of the repository's Markdown leads somewhere.

Usage: docs_links_test.py SOURCE_DIR

Each link of README.md and docs/*.md that names no scheme must name a file that exists, and
its #anchor, when it has one, a heading of that file, made into an anchor as GitHub does.
Prints every broken link and exits 1 if there is any.
"""
import pathlib
import re
import sys

LINK = re.compile(r"\]\(([^)\s]+)\)")
FENCE = re.compile(r"^```.*?^```", re.M | re.S)


def without_code(text):
    return FENCE.sub("", text)


def anchor(heading):
    """GitHub's anchor: lower case, punctuation dropped but for hyphens, spaces as hyphens."""
    return re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")


def anchors(path):
    found, seen = set(), {}
    for heading in re.findall(r"^#+ (.*)$", without_code(path.read_text(encoding="utf-8")), re.M):
        name = anchor(heading)
        count = seen.get(name, 0)
        seen[name] = count + 1
        found.add(name if count == 0 else f"{name}-{count}")
    return found


def broken_links(page):
    for target in LINK.findall(without_code(page.read_text(encoding="utf-8"))):
        if re.match(r"[a-z][a-z+.-]*:", target):
            continue
        name, _, fragment = target.partition("#")
        destination = (page.parent / name).resolve() if name else page
        if not destination.exists():
            yield f"{target} (no such file)"
        elif fragment and fragment not in anchors(destination):
            yield f"{target} (no such heading)"


def main():
    source = pathlib.Path(sys.argv[1])
    pages = [source / "README.md", *sorted((source / "docs").glob("*.md"))]
    broken = [f"{page.relative_to(source)}: {link}" for page in pages
              for link in broken_links(page)]
    for line in broken:
        print(line)
    print(f"{len(pages)} pages, {len(broken)} broken links")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
