# make demo | test | bench | install PREFIX=...   (SANITIZE=1: AddressSanitizer and UBSan)
# make fuzz [FUZZ_SECONDS=N]: the fuzz targets built with clang in build-fuzz/, N seconds each
# TARGET=<cmake target> builds only that target: make test TSAN=1 TARGET=threads_tests CTEST_FLAGS='-L threads'
SANITIZE ?= 0
TSAN ?= 0
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 10

ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON -DVORN_BUILD_BENCH=OFF
else ifeq ($(TSAN),1)
BUILD ?= build-tsan
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TSAN=ON -DVORN_BUILD_BENCH=OFF
else
BUILD ?= build
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=Release
endif

.PHONY: all deps configure build demo test bench install clean fuzz

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@MAKEFLAGS= MAKELEVEL= cmake --build $(BUILD) -j $(JOBS) $(if $(TARGET),--target $(TARGET))

demo: build
	@$(BUILD)/examples/demo/vorn_demo

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

bench: build
	@$(BUILD)/bench/vorn_bench $(BENCH_FLAGS)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

fuzz: deps
	@fuzz/run.sh build-fuzz $(FUZZ_SECONDS) $(JOBS)

clean:
	@rm -rf build build-sanitize build-tsan build-fuzz
