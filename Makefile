# SPDX-FileCopyrightText: 2026 The Zorvane developers
# SPDX-License-Identifier: MIT
# Set-up and everyday commands. `make run` and `make test` install what is missing (Debian
# packages through apt-get), configure, build, and then run or test.

SHELL := /bin/bash
.DEFAULT_GOAL := help

JOBS ?= $(shell nproc)
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
SANITIZE_DIR ?= build-sanitize
FUZZ_DIR ?= build-fuzz
DEB_DIR ?= build-deb
FUZZ_SECONDS ?= 60
# The short fuzz run at the end of `make test`: seconds per target (six targets).
TEST_FUZZ_SECONDS ?= 10
GENERATOR := -G Ninja
ARGS ?=

# Debian packages by purpose. Running needs the toolchain and Qt (libqt6svg6 draws the icon
# from its SVG, the Qt tools build the translations) and libedit for zorvane-roll's prompt,
# found through pkg-config; the tests add GoogleTest, an X server, window manager and X tools for the
# end-to-end test (qt6ct for a dark palette, the AT-SPI bus and its Python client), and the
# validators of the desktop entry, the metainfo and the man pages, and clang-format for the
# layout check (make format uses it too); the
# benchmarks add Google Benchmark and valgrind (instructions and allocations per roll). Benchmark
# peers (rolldice, lua5.4) are installed by bench/peers.sh only.
RUN_PACKAGES := build-essential g++ cmake ninja-build pkg-config qt6-base-dev libqt6svg6 libedit-dev \
                qt6-tools-dev qt6-l10n-tools
# The package build and its checks (make deb, and its test in make test): debhelper, lintian,
# the shells whose completion is tried, and the MIME database tools.
DEB_PACKAGES := $(RUN_PACKAGES) dpkg-dev debhelper lintian
TEST_PACKAGES := $(DEB_PACKAGES) libgtest-dev libgmock-dev xvfb xdotool xclip imagemagick \
                 openbox qt6ct dbus at-spi2-core python3-pyatspi \
                 appstream desktop-file-utils locales groff-base \
                 bash-completion zsh fish shared-mime-info libxml2-utils \
                 clang libclang-rt-14-dev clang-format
BENCH_PACKAGES := $(RUN_PACKAGES) libbenchmark-dev valgrind
PACKAGES := $(TEST_PACKAGES)

APT_INSTALL := apt-get install -y --no-install-recommends

.PHONY: run test format deb deps-deb bench bench-micro bench-build sanitize fuzz fuzz-build build configure deps deps-run deps-test deps-bench clean help

help:
	@echo "make run       build and start the desktop program zorvane"
	@echo "make test      build and run every test"
	@echo "make deb       build the Debian package into $(DEB_DIR)/ (dpkg-buildpackage)"
	@echo "make bench     Release build, then the speed table beside rolldice, Lua and the limit"
	@echo "make bench-micro  Release build, then the in-process benchmarks (Google Benchmark)"
	@echo "make sanitize  AddressSanitizer and UndefinedBehaviorSanitizer build, then the tests"
	@echo "make fuzz      libFuzzer build, then every fuzz target for FUZZ_SECONDS (60) each"
	@echo "make format    lay out the tracked C++ files as .clang-format says (FILES=... for some)"
	@echo "make deps      only install the missing Debian packages (of make test)"
	@echo "make clean     remove the build directories"

# Installs the missing packages: directly as root, through sudo otherwise; without either it
# prints the exact command and stops. apt-get update runs only when something is missing.
deps:
	@missing=(); \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$$p"); \
	done; \
	if (( $${#missing[@]} == 0 )); then exit 0; fi; \
	echo "Missing Debian packages: $${missing[*]}"; \
	if [[ $$(id -u) == 0 ]]; then \
	  apt-get update && DEBIAN_FRONTEND=noninteractive $(APT_INSTALL) "$${missing[@]}"; \
	elif command -v sudo >/dev/null; then \
	  sudo apt-get update && sudo env DEBIAN_FRONTEND=noninteractive $(APT_INSTALL) "$${missing[@]}"; \
	else \
	  echo "Not root and no sudo: install them as root with"; \
	  echo "  apt-get update && DEBIAN_FRONTEND=noninteractive $(APT_INSTALL) $${missing[*]}"; \
	  exit 1; \
	fi

deps-run:
	@$(MAKE) --no-print-directory deps PACKAGES="$(RUN_PACKAGES)"
deps-test:
	@$(MAKE) --no-print-directory deps PACKAGES="$(TEST_PACKAGES)"
deps-bench:
	@$(MAKE) --no-print-directory deps PACKAGES="$(BENCH_PACKAGES)"
deps-deb:
	@$(MAKE) --no-print-directory deps PACKAGES="$(DEB_PACKAGES)"

# The Debian package, built with dpkg-buildpackage in a copy of the tree under DEB_DIR (where
# the .deb, .changes and .buildinfo are left), then checked by lintian.
deb: deps-deb
	tools/build_deb.sh . $(DEB_DIR) $(JOBS)
	lintian --fail-on error $(DEB_DIR)/zorvane_*_$$(dpkg --print-architecture).deb

# BUILD_TESTING is set on each configure, so that make run needs no test tools and make test
# after it builds the tests again.
configure: deps-test
	cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DBUILD_TESTING=ON

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The desktop program; without a display it says so and points to zorvane-roll.
run: deps-run
	cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DBUILD_TESTING=OFF
	cmake --build $(BUILD_DIR) -j $(JOBS)
	$(BUILD_DIR)/app/zorvane

# The test suite, then a short run of every fuzz target and the suite once more under the
# sanitizers.
test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)
	$(MAKE) fuzz FUZZ_SECONDS=$(TEST_FUZZ_SECONDS)
	$(MAKE) sanitize

# Lays out C++ files as .clang-format says: FILES (.cpp and .h only), or every tracked one.
FILES ?=
format:
	@$(MAKE) --no-print-directory deps PACKAGES=clang-format
	@if [[ -n "$(FILES)" ]]; then \
	  files="$(filter %.cpp %.h,$(FILES))"; \
	  if [[ "$$files" != "$(strip $(FILES))" ]]; then echo "make format lays out C++ files (.cpp, .h) only" >&2; exit 2; fi; \
	  clang-format-14 -i --style=file $$files; \
	else \
	  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format-14 -i --style=file; \
	fi

bench-build: deps-bench
	cmake -S . -B $(BENCH_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DZORVANE_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)

# One table from one run: each row's programs timed side by side (bench/README.md).
bench: bench-build
	bench/table.sh $(BENCH_DIR)
	$(BENCH_DIR)/bench/growth_bench
	bench/odds_peers.sh $(BENCH_DIR)/app/zorvane-roll

bench-micro: bench-build
	$(BENCH_DIR)/bench/dice_bench
	$(BENCH_DIR)/bench/evaluate_bench
	$(BENCH_DIR)/bench/script_bench

sanitize: deps-test
	cmake -S . -B $(SANITIZE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DZORVANE_SANITIZE=ON -DZORVANE_BENCH=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j$(JOBS)

# clang from Debian; the core libraries carry the fuzzer's coverage hooks and both sanitizers.
fuzz-build: deps
	cmake -S . -B $(FUZZ_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DZORVANE_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)

fuzz: fuzz-build
	fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(DEB_DIR)
