# make demo | test | bench | install PREFIX=...   (SANITIZE=1: AddressSanitizer and UBSan)
# make bench-python: the Python module's call overhead over the C++ benchmarks
# make test CTIME=1: the constant-time check under valgrind (label ctime), on the Release
#   build in build-ctime/; CTIME_BUILD_TYPE=RelWithDebInfo checks that build, in
#   build-ctime-RelWithDebInfo/
# Each goal builds what it needs and no more: demo the library and the demo, test the
# library and its tests, bench the benchmarks, install what is installed.
# make fuzz [FUZZ_SECONDS=N]: the fuzz targets built with clang in build-fuzz/, N seconds each
# make shared-package: the shared library's package in build-shared/, which the plain tests'
#   shared consumer installs; the plain `make test` builds it first
# make docs: the HTML reference of the installed headers, in build/docs/html/
# TARGET=<cmake target> builds only that target: make test TSAN=1 TARGET=threads_tests CTEST_FLAGS='-L threads'
SANITIZE ?= 0
TSAN ?= 0
WERROR ?= 0
CTIME ?= 0
# The constant-time check runs on the build users get; RelWithDebInfo checks it at -O2 too.
CTIME_BUILD_TYPE ?= Release
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 10

ifeq ($(SANITIZE),1)
BUILD ?= build-sanitize
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON -DVORN_BUILD_BENCH=OFF -DVORN_BUILD_PYTHON=OFF -DVORN_PORTABLE_ARITHMETIC=ON
else ifeq ($(TSAN),1)
BUILD ?= build-tsan
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TSAN=ON -DVORN_BUILD_BENCH=OFF -DVORN_BUILD_PYTHON=OFF
else ifeq ($(CTIME),1)
BUILD ?= build-ctime$(if $(filter Release,$(CTIME_BUILD_TYPE)),,-$(CTIME_BUILD_TYPE))
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=$(CTIME_BUILD_TYPE) -DVORN_CTIME=ON -DVORN_BUILD_BENCH=OFF -DVORN_BUILD_PYTHON=OFF
CTEST_FLAGS += -L ctime
else
BUILD ?= build
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=Release
# The plain tests install a shared package too, built once beside them rather than by ctest.
PLAIN = 1
endif
SHARED_BUILD ?= build-shared
COMMON_FLAGS = -DVORN_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)
# Quiet builds: no progress or per-target lines; warnings and errors still show.
COMMON_FLAGS += -DCMAKE_RULE_MESSAGES=OFF -DCMAKE_TARGET_MESSAGES=OFF
CMAKE_FLAGS += $(COMMON_FLAGS)
ifeq ($(PLAIN),1)
CMAKE_FLAGS += -DVORN_SHARED_PACKAGE_BUILD=$(abspath $(SHARED_BUILD))
endif

BUILD_TOOL = MAKEFLAGS= MAKELEVEL= cmake --build $(BUILD) -j $(JOBS)

.PHONY: all deps configure build demo test bench bench-python install clean fuzz format format-check \
	shared-package docs

all: build

deps:
	@scripts/install-deps.sh

# CMake's status lines go to stdout and are dropped; its warnings and errors go to stderr.
configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@$(BUILD_TOOL) $(if $(TARGET),--target $(TARGET))

demo: configure
	@$(BUILD_TOOL) --target vorn_demo
	@$(BUILD)/examples/demo/vorn_demo

test: build $(if $(PLAIN),shared-package)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(CTEST_FLAGS)

# The same sources as a shared libvorn with the tool and the Python module, as installed.
shared-package: deps
	@cmake -S . -B $(SHARED_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
	  -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF -DVORN_BUILD_DEMO=OFF $(COMMON_FLAGS) >/dev/null
	@MAKEFLAGS= MAKELEVEL= cmake --build $(SHARED_BUILD) -j $(JOBS) --target vorn_package

bench: configure
	@$(BUILD_TOOL) --target vorn_bench
	@$(BUILD)/bench/vorn_bench $(BENCH_FLAGS)

# Debian's interpreter, the one the module is built for.
bench-python: configure
	@$(BUILD_TOOL) --target vorn_bench vorn_python
	@PYTHONPATH=$(BUILD)/python /usr/bin/python3 bench/python_overhead.py $(BUILD)/bench/vorn_bench

install: configure
	@$(BUILD_TOOL) --target vorn_package
	@cmake --install $(BUILD) --prefix $(PREFIX) >/dev/null
	@echo "installed into $(PREFIX)"

# The HTML reference of the installed headers, into $(BUILD)/docs/html/; any warning fails it.
docs: configure
	@$(BUILD_TOOL) --target vorn_docs

format: deps
	@scripts/check-format.sh --fix

format-check: deps
	@scripts/check-format.sh

fuzz: deps
	@fuzz/run.sh build-fuzz $(FUZZ_SECONDS) $(JOBS)

clean:
	@rm -rf build build-sanitize build-tsan build-ctime build-ctime-* build-fuzz build-wheel build-shared
