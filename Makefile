# Stackmere: `make run` sets up what is missing, builds and opens the window;
# `make test` does the same set-up and runs every test suite.
#
# Set-up needs Debian 12 and root (or sudo) the first time, for apt-get.

BUILD      ?= build
JOBS       ?= $(shell nproc)
APT_PACKAGES := build-essential cmake ninja-build pkg-config \
  libsqlite3-dev libcurl4-openssl-dev nlohmann-json3-dev libzip-dev libssl-dev libicu-dev \
  libsecret-1-dev libasio-dev libbrotli-dev libgtk-3-dev libwebkit2gtk-4.1-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  chromium webkit2gtk-driver xvfb xauth xdotool dbus dbus-x11 gnome-keyring \
  python3-gi gir1.2-gtk-3.0 imagemagick zip unzip \
  clang-14 libclang-rt-14-dev lld
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps page build run test test-cpp test-web test-browser test-window bench stress fuzz clean

all: build

# Installs only the Debian packages that are missing, then the page's npm
# packages from the committed lock file.
deps:
	@missing=$$(for p in $(APT_PACKAGES); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing: $$missing"; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing; \
	fi
	@command -v node >/dev/null || { $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq nodejs npm; }
	@if [ ! -d web/node_modules ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then \
	  cd web && npm ci --no-audit --no-fund; \
	fi

page: deps
	cd web && npm run build

build: page
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	ninja -C $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/stackmere

test: build
	JOBS=$(JOBS) ./tools/run_tests.sh $(BUILD)

bench: build
	./tools/run_benchmarks.sh $(BUILD)

# Kills serve mode in the middle of each kind of write, 1,000 times a kind,
# and checks that nothing was lost (make test runs 10 of each).
STRESS_RUNS ?= 1000
STRESS_JOBS ?= 2
stress: build
	python3 tools/crash_harness --binary $(BUILD)/stackmere --runs $(STRESS_RUNS) --jobs $(STRESS_JOBS)

# Each fuzz target for FUZZ_SECONDS (60 s) or 10 million executions, two at
# a time, in its own clang build (build-fuzz/); prints executions and
# findings per target. make test runs them once over their seeds only. The
# program itself is built first: one target reads its command table.
FUZZ_SECONDS ?= 60
fuzz: build
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) STACKMERE_BINARY=$(BUILD)/stackmere ./tools/run_fuzz.sh build-fuzz

clean:
	rm -rf $(BUILD) build-fuzz web/dist
