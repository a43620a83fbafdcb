# Ortzen: the two set-up commands and a few conveniences.
#   make run    install what is missing, build, run the window manager
#   make test   install what is missing, build, run the source checks and every test
#   make check  the source checks alone: server grabs, format, clang-tidy
#   make fuzz   build the fuzz targets and run each for FUZZ_SECONDS (default 30)
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build build-asan run check test fuzz bench install package clean

all: build

deps:
	@./scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DORTZ_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

run: build
	@./scripts/run.sh $(BUILD)/ortzen

# clang-tidy reads the build's compile database.
check: build
	@./scripts/check-grabs.sh
	@./scripts/check-events.sh
	@./scripts/check-format.sh
	@./scripts/check-tidy.sh $(BUILD)

test: build build-asan
	@./scripts/check-grabs.sh
	@./scripts/check-events.sh
	@./scripts/check-format.sh
	@./scripts/check-tidy.sh $(BUILD)
	@./scripts/test.sh $(BUILD) $(ASAN_BUILD)

fuzz: deps
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) ./scripts/fuzz.sh $(FUZZ_BUILD)

bench: build
	@./scripts/install-deps.sh --bench
	@./bench/run.sh $(BUILD)

install: build
	@cmake --install $(BUILD)

package: build
	@cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
