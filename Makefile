# Zelkora: make run | make test | make bench
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all setup build run test bench clean

all: build

setup:
	@bash scripts/setup.sh

build: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

# Starts the calculator on Zelkora's own firmware in a window; MODEL=82, 83, 85 or 86.
# The RAM image (image.$(MODEL)) and snapshots are kept in run/.
MODEL ?= 83
# Builds the program and that model's firmware only.
run: setup
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > /dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target zelkora firmware_ti$(MODEL) -- --no-print-directory
	@mkdir -p run
	@cd run && ../$(BUILD)/zelkora $(MODEL) -rom ../$(BUILD)/firmware/ti$(MODEL).rom

test: build
	@ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/*/bench_*; do if [ -x "$$b" ]; then echo "== $$b"; "$$b" || exit 1; fi; done

clean:
	rm -rf $(BUILD) build-asan
