# Set-up and everyday commands. `make run` and `make test` install what is missing (Debian
# packages through apt-get), configure, build, and then run or test.

SHELL := /bin/bash
.DEFAULT_GOAL := help

JOBS ?= $(shell nproc)
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
SANITIZE_DIR ?= build-sanitize
GENERATOR := -G Ninja
ARGS ?=

# Every package the project needs, planned for the whole project: the toolchain and test
# libraries; Qt and an X server, window manager and X tools for the desktop program and its
# end-to-end test. Benchmark peers (rolldice, lua5.4) are installed by bench/peers.sh only.
PACKAGES := build-essential cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev \
            qt6-base-dev xvfb xdotool xclip imagemagick openbox

APT_INSTALL := apt-get install -y --no-install-recommends

.PHONY: run test bench sanitize build configure deps clean help

help:
	@echo "make run       build and start the desktop program zorvane"
	@echo "make test      build and run every test"
	@echo "make bench     Release build with benchmarks, then run them and bench/peers.sh"
	@echo "make sanitize  AddressSanitizer and UndefinedBehaviorSanitizer build, then the tests"
	@echo "make deps      only install the missing Debian packages"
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

configure: deps
	cmake -S . -B $(BUILD_DIR) $(GENERATOR)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The desktop program; without a display it says so and points to zorvane-roll.
run: build
	$(BUILD_DIR)/app/zorvane

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DZORVANE_BENCH=ON -DBUILD_TESTING=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	$(BENCH_DIR)/bench/dice_bench
	$(BENCH_DIR)/bench/evaluate_bench
	bench/peers.sh $(BENCH_DIR)/app/zorvane-roll

sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DZORVANE_SANITIZE=ON -DZORVANE_BENCH=OFF
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j$(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(BENCH_DIR) $(SANITIZE_DIR)
