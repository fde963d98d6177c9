# The README's commands. Each installs what it needs, configures, builds and runs.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_CONFIGURE = cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=Release

.PHONY: run test soak bench build windows web serve dist clean format clean-room install \
  uninstall deb msi

run: build
	./$(BUILD)/quorvel

build:
	scripts/install-deps.sh build
	$(CMAKE_CONFIGURE) -B $(BUILD) -DQUORVEL_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

# The game in PREFIX (below DESTDIR when set): PREFIX/bin/quorvel, the desktop entry, icons in
# the hicolor theme and the manual page. The list of installed files stays in the build
# folder, for make uninstall, which removes exactly those.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" scripts/install.sh $(BUILD) $(PREFIX) $(BUILD)/install_manifest.txt

uninstall:
	scripts/uninstall.sh $(BUILD)/install_manifest.txt

# dist/quorvel_VERSION_ARCH.deb: make install's layout under /usr, with the dependencies
# dpkg-shlibdeps computes, checked by lintian.
deb: build
	scripts/install-deps.sh deb
	scripts/make-deb.sh $(BUILD)

# The game for 64-bit Windows, cross-built with mingw-w64 into build-windows/quorvel.exe.
WINDOWS_BUILD ?= build-windows
windows:
	scripts/install-deps.sh windows
	$(CMAKE_CONFIGURE) -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DQUORVEL_BACKEND=win32 -DQUORVEL_TESTS=OFF
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target quorvel

# dist/quorvel-VERSION-windows-x86_64.msi, the Windows installer, written by wixl.
msi: windows
	scripts/install-deps.sh msi
	scripts/make-msi.sh $(WINDOWS_BUILD)

# The game as a web page, built with emscripten in $(BUILD)-wasm: WEB_SITE is the whole site,
# index.html, quorvel.js, quorvel.wasm and quorvel.data (the pictures and the shipped demos),
# the manifest with its icons, and the service worker that keeps them all for offline play.
WEB_SITE ?= build-web
web:
	scripts/install-deps.sh web
	$(CMAKE_CONFIGURE) -B $(BUILD)-wasm -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten.cmake \
	  -DQUORVEL_TESTS=OFF -DQUORVEL_WEB_SITE=$(CURDIR)/$(WEB_SITE)
	cmake --build $(BUILD)-wasm -j $(JOBS) --target quorvel

# Serves the page on this machine only (a page's module cannot load from file://), cross-origin
# isolated, so that the browser's clock times passes finely.
PORT ?= 8000
serve: web
	@echo "Quorvel is at http://127.0.0.1:$(PORT)/ (Ctrl+C stops the server)"
	python3 scripts/serve_site.py $(WEB_SITE) $(PORT)

# The archives a player unpacks and runs: dist/quorvel-VERSION-linux-x86_64.tar.gz and
# dist/quorvel-VERSION-windows-x86_64.zip, the packages a player installs (make deb and
# make msi), each checked from a fresh folder, and the web page as
# dist/quorvel-VERSION-web.zip, to put on any web server.
VERSION := $(shell awk '/^project/ {print $$3}' CMakeLists.txt)
dist: build windows web
	scripts/install-deps.sh deb msi
	cd $(BUILD) && cpack
	cd $(WINDOWS_BUILD) && cpack
	scripts/make-deb.sh $(BUILD)
	scripts/make-msi.sh $(WINDOWS_BUILD)
	scripts/check-dist.sh
	rm -f dist/quorvel-$(VERSION)-web.zip
	cd $(WEB_SITE) && cmake -E tar cf $(CURDIR)/dist/quorvel-$(VERSION)-web.zip --format=zip \
	  index.html page.css page.js quorvel.js quorvel.wasm quorvel.data manifest.webmanifest \
	  service-worker.js icon-192.png icon-512.png

test:
	scripts/install-deps.sh test
	scripts/run-tests.sh $(BUILD)

# make test in a fresh minimal Debian 12 root, from a clone of the committed HEAD: proves that
# the install steps take a bare machine to a passing suite. Needs root.
clean-room:
	scripts/clean-room.sh

# The long soak: random input for SOAK_FRAMES passes, the walls and memory checked throughout.
SOAK_FRAMES ?= 100000
SOAK_SEED ?= 1
soak:
	scripts/install-deps.sh build
	$(CMAKE_CONFIGURE) -B $(BUILD)-soak -DQUORVEL_TESTS=OFF -DQUORVEL_BACKEND=headless
	cmake --build $(BUILD)-soak -j $(JOBS) --target quorvel-soak
	./$(BUILD)-soak/quorvel-soak --frames $(SOAK_FRAMES) --seed $(SOAK_SEED)

# The Windows game too, to time its window under Wine beside the Linux one.
# The web page too: the tour in headless Chromium against presenting alone, and quorvel-replay
# built for WebAssembly under node against the native one (bench/web_bench.py). The tours' plots
# (X11, Wayland, Wine, the page) are written to docs/images/tour-*.svg.
bench: windows web
	scripts/install-deps.sh bench
	$(CMAKE_CONFIGURE) -B $(BUILD)-bench -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=ON
	cmake --build $(BUILD)-bench -j $(JOBS)
	cmake --build $(BUILD)-wasm -j $(JOBS) --target quorvel-replay
	scripts/run-bench.sh $(BUILD)-bench $(WINDOWS_BUILD)
	python3 bench/web_bench.py $(WEB_SITE) $(BUILD)-bench/quorvel-replay \
	  $(BUILD)-wasm/quorvel-replay.js --plots docs/images

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(BUILD)-* $(WEB_SITE)
