# Zelkora: make run | make test | make bench | make web | make install | make deb
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all setup setup-deb setup-test build run test bench web install deb clean
SHELL := /bin/bash

all: build

# What building and running need; the tests, the browser build and the package need the rest.
setup:
	@bash scripts/setup.sh run
setup-deb:
	@bash scripts/setup.sh deb
setup-test:
	@bash scripts/setup.sh test

# A new build tree is made for Ninja, which compiles a program's own files while the libraries
# it links are still being built (Make waits for them); a tree made earlier keeps its generator.
GENERATOR = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-G Ninja)
# $(1): further settings for this tree.
configure = cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS) $(1) > /dev/null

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
# Builds the programs and the firmware (what the README's examples use), not the tests.
run: setup
	@$(configure)
	@$(call quiet_build,--target zelkora zelkora-pack firmware)
	@mkdir -p run
	@cd run && ../$(BUILD)/zelkora $(MODEL) -rom ../$(BUILD)/firmware/ti$(MODEL).rom

# Most tests wait (on a window, a browser, a calculator that does not answer) far more than they
# compute: twice as many as the machine has cores run side by side.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
# The project's own checks: warnings are errors in this tree.
test: setup-test
	@$(call configure,-DZELKORA_WERROR=ON)
	@$(call quiet_build)
	@ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(TEST_JOBS)

bench: setup-test
	@$(configure)
	@$(call quiet_build)
	@for b in $(BUILD)/bench/*/bench_*; do if [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; done

# The browser build: a static site in $(BUILD)/web (python3 -m http.server -d $(BUILD)/web).
web: setup-test
	@$(configure)
	@$(call quiet_build,--target web)

# Installs under PREFIX (the paths the program and the desktop entry use are set for it when the
# tree is configured), into DESTDIR when given: make install PREFIX=/usr DESTDIR=/tmp/root.
PREFIX ?= /usr/local
install: setup
	@$(call configure,-DCMAKE_INSTALL_PREFIX=$(PREFIX))
	@$(call quiet_build)
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) > /dev/null
	@echo "installed under $(DESTDIR)$(PREFIX)"

# The Debian package, of a Release build of the programs alone installed under /usr:
# zelkora_<version>_<architecture>.deb here, for apt install ./zelkora_*.deb.
DEB_BUILD ?= build-deb
deb: setup-deb
	@cmake -S . -B $(DEB_BUILD) $(if $(wildcard $(DEB_BUILD)/CMakeCache.txt),,-G Ninja) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_INSTALL_PREFIX=/usr -DZELKORA_TESTS=OFF -DZELKORA_BENCH=OFF -DZELKORA_WEB=OFF > /dev/null
	@$(MAKE) --no-print-directory BUILD=$(DEB_BUILD) quiet-build
	@rm -f $(DEB_BUILD)/zelkora_*.deb
	@cd $(DEB_BUILD) && cpack -G DEB > cpack.log || { cat cpack.log; exit 1; }
	@cp $(DEB_BUILD)/zelkora_*.deb .
	@echo "wrote $$(cd $(DEB_BUILD) && ls zelkora_*.deb)"

.PHONY: quiet-build
quiet-build:
	@$(call quiet_build)

clean:
	rm -rf $(BUILD) build-asan $(DEB_BUILD)
