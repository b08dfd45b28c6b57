# Tipsograph: `make run` to use it, `make test` to check it. Both install
# whatever Debian packages are missing first.

SHELL := /bin/bash
COMMA := ,
JOBS ?= $(shell nproc)

PACKAGES := build-essential cmake pkg-config clang libclang-rt-14-dev \
	libsdl2-dev libgif-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev \
	xvfb xauth xdotool x11-utils x11-apps imagemagick

SUDO := $(if $(filter 0,$(shell id -u)),,sudo)
CONFIGURE = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=$(2) $(3) >/dev/null

export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS ?= halt_on_error=1:second_deadlock_stack=1

.PHONY: setup build run test test-plain test-asan test-tsan test-fuzz bench format clean

# Installs only what is missing, so a set-up machine pays one dpkg query.
setup:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: setup
	$(call CONFIGURE,build,RelWithDebInfo)
	cmake --build build -j $(JOBS) --target tipsograph

run: build
	./build/tipsograph

test: test-plain test-asan test-tsan test-fuzz

test-plain: setup
	$(call CONFIGURE,build,RelWithDebInfo)
	cmake --build build -j $(JOBS)
	ctest --test-dir build --output-on-failure -j $(JOBS)

test-asan: setup
	$(call CONFIGURE,build-asan,Debug,-DTIPSOGRAPH_SANITIZE=address$(COMMA)undefined)
	cmake --build build-asan -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -j $(JOBS)

# ThreadSanitizer needs the address layout it was built for; the kernel's
# randomised layout is switched off for the test processes only.
test-tsan: setup
	$(call CONFIGURE,build-tsan,RelWithDebInfo,-DTIPSOGRAPH_SANITIZE=thread)
	cmake --build build-tsan -j $(JOBS)
	setarch $$(uname -m) -R ctest --test-dir build-tsan --output-on-failure -j $(JOBS)

# The GIF loader under libFuzzer for a bounded time, from a seed corpus of
# the kit tests' fixtures; clang builds this tree, and only its targets.
FUZZ_SECONDS ?= 30
test-fuzz: setup
	CC=clang CXX=clang++ $(call CONFIGURE,build-fuzz,Debug,-DTIPSOGRAPH_FUZZ=ON -DTIPSOGRAPH_BENCH=OFF -DTIPSOGRAPH_WERROR=OFF -DTIPSOGRAPH_SANITIZE=address$(COMMA)undefined)
	cmake --build build-fuzz -j $(JOBS) --target fuzz_gif fuzz_gif_seeds
	rm -rf build-fuzz/corpus && mkdir -p build-fuzz/corpus
	build-fuzz/tests/kit/fuzz_gif_seeds build-fuzz/corpus
	build-fuzz/tests/kit/fuzz_gif -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -rss_limit_mb=2048 -print_final_stats=1 build-fuzz/corpus

# Each program runs BENCH_RUNS times, a process each, and every figure is
# the median over those processes. bench_sdl starts an X server of its own.
BENCH_RUNS ?= 5
bench: build
	cmake --build build -j $(JOBS)
	@for b in build/bench/bench_*; do [ -x $$b ] && RUNS=$(BENCH_RUNS) bench/median.sh $$b; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-tsan build-fuzz
