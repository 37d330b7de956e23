# Front door for the build: `make run` starts a local session with the sample
# setup, `make test` builds the normal and the sanitizer build and runs every
# test, `make install` and `make deb` install or package the programs. Each first
# installs the Debian packages that are missing (as root; as another user it
# names them and stops).
JOBS ?= $(shell nproc)
BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
SAMPLE := $(CURDIR)/sample
FUZZ_SECONDS ?= 60
FUZZ_JOBS ?= 1
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all run test deps build build-asan install deb fuzz fuzz-short soak bench clean

all: build

deps:
	@scripts/deps.sh

# Configuring needs the packages: deps runs first, every time (it is quick when
# nothing is missing), without making a configured tree out of date.
$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

$(ASAN_BUILD)/build.ninja: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORLASK_SANITIZE=ON -DVORLASK_BENCH=OFF

$(FUZZ_BUILD)/build.ninja: | deps
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLASK_FUZZ=ON -DVORLASK_TESTS=OFF

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# A local session in this terminal, with the sample drive as C: and the sample
# configuration (type LOCAL) in a folder of its own, outside the drive.
run: build
	@cd $(SAMPLE)/local && \
	  VORLASK_DRIVES="C=$(SAMPLE)/drive" $(CURDIR)/$(BUILD)/vorlask /L

test: build build-asan
	scripts/npm_deps.sh $(BUILD)
	scripts/npm_deps.sh $(ASAN_BUILD)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300 -LE soak
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 300 -LE soak
	$(MAKE) fuzz-short

fuzz-short: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/fuzz.sh $(FUZZ_BUILD) short

fuzz: $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	FUZZ_JOBS=$(FUZZ_JOBS) scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

soak: build
	cd $(BUILD) && ctest --output-on-failure -L soak -C soak

bench: build
	scripts/bench.sh $(BUILD)

# The programs, manual pages, README, sample vorlask.cfg and telnet-node files
# under $(DESTDIR)$(PREFIX): bin/, share/man/man1/, share/doc/vorlask/,
# share/vorlask/.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the same files under /usr, left in $(BUILD)/.
# The package, then lintian's check of it: an error fails the target.
deb: build
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error $(BUILD)/vorlask_*.deb

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
