# make run: install what is missing, build, start the application.
# make test: the same set-up, then every test, once in the normal build and once in a build with AddressSanitizer
# and UndefinedBehaviorSanitizer of its own (ASAN_BUILD); fails when either fails.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
CCACHE := $(shell command -v ccache 2>/dev/null)
# Fuzz targets already run sanitized in their own clang build, and benchmarks measure nothing useful here.
# Line tables only: enough for the reports' stack traces, and much less to compile and link. Its tests run in eight
# processes per suite: a sanitized process is slow to start, and the normal run already isolates every test.
ASAN_CMAKE_FLAGS = -DOSTRELAN_SANITIZERS=ON -DOSTRELAN_FUZZ=OFF -DOSTRELAN_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=None \
	-DOSTRELAN_TEST_SHARDS=8 \
	"-DCMAKE_CXX_FLAGS=-O1 -g1" $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE))
# strndup is not checked: libxkbcommon-x11, which Qt loads in a real X session, reads past the strings it copies.
ASAN_ENV = ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:intercept_strndup=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: all deps configure build configure-asan build-asan run test clean

all: build

deps:
	@tools/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -Wno-dev $(if $(CCACHE),-DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

configure-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -Wno-dev $(ASAN_CMAKE_FLAGS) >/dev/null

build-asan: configure-asan
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

run: build
	@$(BUILD)/app/ostrelan

test: build build-asan
	@status=0; \
	(cd $(BUILD) && ctest --output-on-failure -j $(JOBS)) || status=1; \
	echo "Sanitized build ($(ASAN_BUILD)):"; \
	(cd $(ASAN_BUILD) && $(ASAN_ENV) ctest --output-on-failure -j $(JOBS)) || status=1; \
	exit $$status

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
