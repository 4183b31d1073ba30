# Thin front over CMake. `make run` and `make test` install what is missing first.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run run-pairlists test install package clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd examples && PATH="$(abspath $(BUILD)):$$PATH" "$(abspath $(BUILD))/dioexport" 0 40

run-pairlists: build
	cd examples && PATH="$(abspath $(BUILD)):$$PATH" "$(abspath $(BUILD))/pairlists"

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The programs, manual pages and documentation under PREFIX (default
# /usr/local), below DESTDIR when that is set.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package calctools_VERSION_ARCH.deb, in the build folder.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) build-san
