# Tipsograph: `make run` to use it, `make test` to check it. Both install
# whatever Debian packages are missing first.

SHELL := /bin/bash
COMMA := ,
JOBS ?= $(shell nproc)

PACKAGES := build-essential cmake pkg-config clang libclang-rt-14-dev \
	libsdl2-dev libgif-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev \
	xvfb xauth xdotool x11-utils x11-apps xfonts-base imagemagick procps \
	desktop-file-utils appstream librsvg2-bin dpkg-dev file lintian \
	emscripten python3 chromium chromium-driver python3-selenium openssl \
	g++-mingw-w64-x86-64-posix wine64 nsis zip unzip

SUDO := $(if $(filter 0,$(shell id -u)),,sudo)
CONFIGURE = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=$(2) $(3) >/dev/null
# Under `make test` the trees build side by side and share make's job
# slots: the recipes that build are marked + so that the make under cmake
# joins them. A tree built on its own takes JOBS.
PARALLEL = $(if $(findstring jobserver,$(MAKEFLAGS)),,-j $(JOBS))
# The makes under cmake say nothing of the folders they enter.
MAKEFLAGS += --no-print-directory
# Browser tests running at once, each in a browser of its own.
WEB_TEST_JOBS ?= 6

export ASAN_OPTIONS ?= detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS ?= halt_on_error=1:second_deadlock_stack=1

.PHONY: setup build plain-tools plain-tree run install deb test test-plain test-asan test-tsan test-fuzz \
	test-web test-web-page test-web-app test-fresh web web-run bench bench-web format clean windows test-windows windows-package

# A fresh machine may still be running its own package updates: wait for
# their lock instead of failing.
APT_WAIT := -o DPkg::Lock::Timeout=900

# Installs only what is missing, so a set-up machine pays one dpkg query.
setup:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get $(APT_WAIT) update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get $(APT_WAIT) install -y -qq --no-install-recommends $$missing; \
	fi

build: setup
	$(call CONFIGURE,build,RelWithDebInfo)
	cmake --build build -j $(JOBS) --target tipsograph

# The desktop tree's programs that the other trees and their tests use:
# the resource compiler and art generator of the web build (the art
# generator also draws the Windows build's icon), the headless
# screenshot tool and the report that the browser and Windows tests compare
# with. Every use of the desktop tree in the suite goes through these two
# targets, so that two builds never run in it at once.
plain-tools: setup
	$(call CONFIGURE,build,RelWithDebInfo)
	+cmake --build build $(PARALLEL) --target rcc artgen screenshot tipsograph-report

plain-tree: plain-tools
	+cmake --build build $(PARALLEL)

run: build
	./build/tipsograph

# Installs the program for the desktop under PREFIX (DESTDIR is honoured):
# the executable, its menu entry and icons, its metainfo and manual page.
PREFIX ?= /usr/local
# Everything it installs is built first.
INSTALLED_TARGETS := tipsograph tipsograph-report tipsograph_desktop
install: setup
	$(call CONFIGURE,build,RelWithDebInfo)
	cmake --build build -j $(JOBS) --target $(INSTALLED_TARGETS)
	cmake --install build --prefix $(PREFIX)

# The Debian package, build/tipsograph_VERSION_ARCH.deb, which lintian must
# accept without an error.
deb: setup
	$(call CONFIGURE,build,RelWithDebInfo)
	cmake --build build -j $(JOBS) --target $(INSTALLED_TARGETS)
	rm -f build/tipsograph_*.deb
	cd build && cpack -G DEB
	lintian --allow-root --fail-on error build/tipsograph_*.deb

# The trees build and run side by side; each one's output is printed whole
# when it is done. Every tree runs to its end, whatever another does, and
# the last lines say which passed and name each test that failed.
TEST_TREES := plain asan tsan fuzz web-page web-app windows
RESULTS := $(CURDIR)/build-results
# The suite runs in a temporary folder of its own, which is also its user
# folders' home: what the tests and the tools they drive leave there (a
# browser killed on purpose and its crash reports, a Wine prefix's menu
# entries) goes with it, and nothing reaches the user's own configuration.
# Mode 0711, so that a test's throwaway user can enter its folders there.
SUITE_HOME = TMPDIR=$$tmp XDG_CONFIG_HOME=$$tmp/config XDG_DATA_HOME=$$tmp/data \
	XDG_CACHE_HOME=$$tmp/cache XDG_STATE_HOME=$$tmp/state
test: setup
	@rm -rf $(RESULTS)
	+@tmp=$$(mktemp -d "$${TMPDIR:-/tmp}/tipsograph-suite.XXXXXX") && chmod 0711 "$$tmp" && \
	  { $(SUITE_HOME) $(MAKE) -k -j $(JOBS) --output-sync=recurse $(addprefix test-,$(TEST_TREES)); \
	    rm -rf "$$tmp"; }; true
	@bash tests/summary.sh $(RESULTS) $(TEST_TREES)

# $(call RUN_TREE,NAME,COMMAND): runs a tree's tests with their output shown
# and kept, with its exit code, in $(RESULTS) for the summary.
RUN_TREE = @echo '$(2)'; mkdir -p $(RESULTS) && rm -f $(RESULTS)/$(1).status && \
	{ $(2); } 2>&1 | tee $(RESULTS)/$(1).log; status=$${PIPESTATUS[0]}; \
	echo $$status > $(RESULTS)/$(1).status; exit $$status

test-plain: plain-tree
	$(call RUN_TREE,plain,ctest --test-dir build --output-on-failure -j $(JOBS))

test-asan: setup
	$(call CONFIGURE,build-asan,Debug,-DTIPSOGRAPH_SANITIZE=address$(COMMA)undefined)
	+cmake --build build-asan $(PARALLEL)
	$(call RUN_TREE,asan,ctest --test-dir build-asan --output-on-failure -j $(JOBS))

# ThreadSanitizer needs the address layout it was built for; the kernel's
# randomised layout is switched off for the test processes only.
test-tsan: setup
	$(call CONFIGURE,build-tsan,RelWithDebInfo,-DTIPSOGRAPH_SANITIZE=thread)
	+cmake --build build-tsan $(PARALLEL)
	$(call RUN_TREE,tsan,setarch $$(uname -m) -R ctest --test-dir build-tsan --output-on-failure -j $(JOBS))

# The GIF loader under libFuzzer for a bounded time, from a seed corpus of
# the kit tests' fixtures; clang builds this tree, and only its targets.
FUZZ_SECONDS ?= 30
test-fuzz: setup
	CC=clang CXX=clang++ $(call CONFIGURE,build-fuzz,Debug,-DTIPSOGRAPH_FUZZ=ON -DTIPSOGRAPH_BENCH=OFF -DTIPSOGRAPH_WERROR=OFF -DTIPSOGRAPH_SANITIZE=address$(COMMA)undefined)
	+cmake --build build-fuzz $(PARALLEL) --target fuzz_gif fuzz_gif_seeds
	rm -rf build-fuzz/corpus && mkdir -p build-fuzz/corpus
	build-fuzz/tests/kit/fuzz_gif_seeds build-fuzz/corpus
	$(call RUN_TREE,fuzz,build-fuzz/tests/kit/fuzz_gif -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=build-fuzz/ build-fuzz/corpus)

# The web form: the program compiled to WebAssembly by Debian's emscripten,
# with the resource compiler of the desktop tree and giflib's sources from
# Debian's source package; the site is build-web/site/. Emscripten's tools
# find Debian's Node modules only through NODE_PATH where the node on PATH
# is another one.
WEB_ENV := NODE_PATH=/usr/share/nodejs
WEB_PORT ?= 8000
WEB_LISTEN ?= 127.0.0.1
web: plain-tools
	tools/giflib_source.sh build-web/third_party
	$(WEB_ENV) emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release \
	  -DTIPSOGRAPH_RCC=$(CURDIR)/build/tools/rcc/rcc \
	  -DTIPSOGRAPH_ARTGEN=$(CURDIR)/build/tools/artgen/artgen \
	  -DTIPSOGRAPH_GIFLIB_SOURCE=$(CURDIR)/build-web/third_party/giflib >/dev/null
	+$(WEB_ENV) cmake --build build-web $(PARALLEL)

# Serves the site on WEB_LISTEN:WEB_PORT (make web-run WEB_PORT=8080
# WEB_LISTEN=0.0.0.0 for a phone on the same network; see the README).
# WEB_NO_ISOLATION=1 leaves the isolation headers out, as a plain static
# file host does: the site's service worker then isolates the page.
web-run: web
	/usr/bin/python3 web/tools/serve.py build-web/site --port $(WEB_PORT) --listen $(WEB_LISTEN) \
	  $(if $(WEB_CERT),--cert $(WEB_CERT) --key $(WEB_KEY)) \
	  $(if $(filter-out 0,$(WEB_NO_ISOLATION)),--no-isolation)

# The web form in headless chromium, against the headless desktop host:
# the page, and the site as an installed, offline app.
test-web: test-web-page test-web-app

test-web-page: web
	$(call RUN_TREE,web-page,TIPSOGRAPH_WEB_JOBS=$(WEB_TEST_JOBS) /usr/bin/python3 tests/web/web_test.py build-web/site build/tools/screenshot/screenshot build/tipsograph-report)

test-web-app: web
	$(call RUN_TREE,web-app,TIPSOGRAPH_WEB_JOBS=$(WEB_TEST_JOBS) /usr/bin/python3 tests/web/offline_test.py build-web/site build/tools/screenshot/screenshot)

bench-web: web
	/usr/bin/python3 web/bench/measure.py build-web/site
	/usr/bin/python3 web/bench/offline_start.py build-web/site
	/usr/bin/python3 web/bench/large_store.py build-web/site
	/usr/bin/python3 web/bench/finger_targets.py build-web/site

# The desktop Windows form, build-win/tipsograph.exe: one static executable
# cross-built by Debian's MinGW-w64, giflib from Debian's source package and
# the icon from the desktop tree's art generator, as for the web form.
windows: plain-tools
	tools/giflib_source.sh build-win/third_party
	cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DTIPSOGRAPH_ARTGEN=$(CURDIR)/build/tools/artgen/artgen \
	  -DTIPSOGRAPH_GIFLIB_SOURCE=$(CURDIR)/build-win/third_party/giflib >/dev/null
	+cmake --build build-win $(PARALLEL)

# build-win/Tipsograph-VERSION-windows-x64.zip and the per-user installer
# build-win/Tipsograph-VERSION-setup.exe (Debian's nsis).
windows-package: windows
	+cmake --build build-win $(PARALLEL) --target windows_package

# The Windows form under Wine in Xvfb, against the headless Linux host's
# frames and stored values.
test-windows: windows-package plain-tools
	$(call RUN_TREE,windows,bash tests/windows/windows_test.sh build-win build/tools/screenshot/screenshot)

# The whole suite on a brand-new minimal Debian 12 (root only): the proof
# that the set-up above is complete. Not part of `make test`.
test-fresh:
	@if [ "$$(id -u)" != 0 ]; then echo "make test-fresh must run as root: it builds a Debian root with debootstrap and chroots into it"; exit 1; fi
	@command -v debootstrap > /dev/null || { apt-get $(APT_WAIT) update -qq && DEBIAN_FRONTEND=noninteractive apt-get $(APT_WAIT) install -y -qq debootstrap; }
	JOBS=$(JOBS) bash tests/fresh/test_fresh.sh build

# Each program runs BENCH_RUNS times, a process each, and every figure is
# the median over those processes. bench_sdl starts an X server of its own.
BENCH_RUNS ?= 5
bench: build
	cmake --build build -j $(JOBS)
	@for b in build/bench/bench_*; do [ -x $$b ] && RUNS=$(BENCH_RUNS) bench/median.sh $$b; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build build-asan build-tsan build-fuzz build-web build-win build-results
