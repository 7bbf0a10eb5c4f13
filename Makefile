# make demo | test | bench | install PREFIX=...   (SANITIZE=1: AddressSanitizer and UBSan)
# make test CTIME=1: the constant-time check under valgrind (label ctime, in build-ctime/)
SANITIZE ?= 0
TSAN ?= 0
CTIME ?= 0
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)

ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON -DVORN_BUILD_BENCH=OFF
else ifeq ($(TSAN),1)
BUILD ?= build-tsan
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TSAN=ON -DVORN_BUILD_BENCH=OFF
else ifeq ($(CTIME),1)
BUILD ?= build-ctime
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_CTIME=ON -DVORN_BUILD_BENCH=OFF
CTEST_FLAGS += -L ctime
else
BUILD ?= build
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=Release
endif

.PHONY: all deps configure build demo test bench install clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@MAKEFLAGS= MAKELEVEL= cmake --build $(BUILD) -j $(JOBS)

demo: build
	@$(BUILD)/examples/demo/vorn_demo

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

bench: build
	@$(BUILD)/bench/vorn_bench $(BENCH_FLAGS)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	@rm -rf build build-sanitize build-tsan build-ctime
