# Zelkora: make run | make test | make bench | make web
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all setup build run test bench web clean
SHELL := /bin/bash

all: build

setup:
	@bash scripts/setup.sh

# A new build tree is made for Ninja, which compiles a program's own files while the libraries
# it links are still being built (Make waits for them); a tree made earlier keeps its generator.
GENERATOR = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-G Ninja)
configure = cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS) > /dev/null

# A build shows what it compiles and every warning or error; the targets it merely found up to
# date are left out, and a build with nothing to do says so in one line. $(1): the targets.
quiet_build = set -o pipefail; cmake --build $(BUILD) -j $(JOBS) $(1) | \
  awk '/^\[ *[0-9]+%\] Built target |^\[0\/[0-9]+\] Re-checking globbed directories|^g?make(\[[0-9]+\])?: (Entering|Leaving) directory|^ninja: no work to do/ { next } \
       { print; fflush(); n++ } END { if (!n) print "build: up to date" }'

build: setup
	@$(configure)
	@$(call quiet_build)

# Starts the calculator on Zelkora's own firmware in a window; MODEL=82, 83, 85 or 86.
# The RAM image (image.$(MODEL)) and snapshots are kept in run/.
MODEL ?= 83
# Builds the program and that model's firmware only.
run: setup
	@$(configure)
	@$(call quiet_build,--target zelkora firmware_ti$(MODEL))
	@mkdir -p run
	@cd run && ../$(BUILD)/zelkora $(MODEL) -rom ../$(BUILD)/firmware/ti$(MODEL).rom

# Most tests wait (on a window, a browser, a calculator that does not answer) far more than they
# compute: twice as many as the machine has cores run side by side.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
test: build
	@ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(TEST_JOBS)

bench: build
	@for b in $(BUILD)/bench/*/bench_*; do if [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; done

# The browser build: a static site in $(BUILD)/web (python3 -m http.server -d $(BUILD)/web).
web: setup
	@$(configure)
	@$(call quiet_build,--target web)

clean:
	rm -rf $(BUILD) build-asan
