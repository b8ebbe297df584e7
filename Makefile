# Entry points: run, test, build, bench, fuzz, clean.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
WEB_DIST := $(CURDIR)/web/dist
SERVE_ADDR ?= 127.0.0.1:5790

CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCORVANE_WEB_DIST=$(WEB_DIST)
# The test copy: automation on, tests on, release places on loopback.
TEST_CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Debug -DCORVANE_WEB_DIST=$(WEB_DIST) \
  -DCORVANE_AUTOMATION=ON -DCORVANE_BUILD_TESTS=ON -DCORVANE_TEST_BUILD=ON
# The bench copy: optimised like a release, with the first-paint hook and the bench programs.
BENCH_CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_WEB_DIST=$(WEB_DIST) \
  -DCORVANE_AUTOMATION=ON -DCORVANE_BENCH=ON

PREFIX ?= $(HOME)/.local

.PHONY: all setup web build build-test run test bench fuzz clean install uninstall package release

all: build

setup:
	@scripts/setup.sh

web: setup
	@cd web && npm run --silent build

build: web
	@cmake -S desktop -B build $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)
	@echo "built build/bin/corvane"

build-test: web
	@cmake -S desktop -B build-test $(TEST_CMAKE_FLAGS) >/dev/null
	@cmake --build build-test -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
	  exec build/bin/corvane; \
	else \
	  echo "No display found: serving the page for a browser at http://$(SERVE_ADDR)/ (Ctrl+C stops)"; \
	  exec build/bin/corvane --serve $(SERVE_ADDR); \
	fi

# Per-user: $(PREFIX)/lib/corvane/app, the link $(PREFIX)/bin/corvane and the
# desktop entry, icon and metainfo under $(PREFIX)/share. No root needed.
install: build
	@cmake --install build --prefix $(PREFIX) >/dev/null
	@echo "installed $(PREFIX)/lib/corvane/app; start it with $(PREFIX)/bin/corvane or from the applications menu"

# Takes the per-user installation away again; settings and page data stay.
uninstall:
	@scripts/uninstall.sh $(PREFIX)

# A .deb installing into /opt/corvane (updated by the package manager only).
package: build
	@cd build && cpack -B $(CURDIR)/dist-package >/dev/null
	@ls $(CURDIR)/dist-package/*.deb

# A signed release of this build: make release KEY=path/to/update.key NOTES="..."
release: build
	@[ -n "$(KEY)" ] || { echo "make release KEY=<secret key file> [NOTES=<release notes>]"; exit 2; }
	@scripts/release.sh "$(KEY)" "$(NOTES)" release

test: build-test
	@scripts/test.sh

# SOAK=1 adds the 30-minute memory soak of the desktop window.
bench: build
	@cmake -S desktop -B build-bench $(BENCH_CMAKE_FLAGS) >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@scripts/bench.sh

fuzz: setup
	@scripts/fuzz.sh long

clean:
	rm -rf build build-test build-fuzz build-bench web/dist test-results web/test-results bench-results dist-package release
