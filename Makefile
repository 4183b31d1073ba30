# Thin front over CMake. `make run` installs what the programs need to build
# and builds only them, in a build folder of their own; `make test` installs
# and builds everything.
BUILD ?= build
RUN_BUILD ?= build-run
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps deps-programs build programs run run-pairlists test check install uninstall \
	package clean

all: build

deps:
	@scripts/install-deps

deps-programs:
	@scripts/install-deps --programs

# Everything: the programs, the tests, their helper programs, the benchmarks.
build: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The three programs alone, without the tests and the libraries they need.
programs: deps-programs
	cmake -S . -B $(RUN_BUILD) $(CMAKE_FLAGS) -DBUILD_TESTING=OFF >/dev/null
	cmake --build $(RUN_BUILD) -j $(JOBS)

run: programs
	cd examples && PATH="$(abspath $(RUN_BUILD)):$$PATH" "$(abspath $(RUN_BUILD))/dioexport" 0 40

run-pairlists: programs
	cd examples && PATH="$(abspath $(RUN_BUILD)):$$PATH" "$(abspath $(RUN_BUILD))/pairlists"

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

check: test

# The programs, manual pages and documentation under PREFIX (default
# /usr/local), below DESTDIR when that is set; built as for `make run`.
# `make uninstall` removes what the last install put in place, as listed in
# the build folder's install manifest, and the folders that install made
# (install_folders.txt, deepest first) once they are empty.
PREFIX ?= /usr/local
install: programs
	cmake --install $(RUN_BUILD) --prefix $(PREFIX)

uninstall:
	@test -f $(RUN_BUILD)/install_manifest.txt || \
	  { echo "nothing to uninstall: no $(RUN_BUILD)/install_manifest.txt" >&2; exit 1; }
	sed 's|^|$(DESTDIR)|' $(RUN_BUILD)/install_manifest.txt | tr '\n' '\0' | xargs -0 rm -f --
	if [ -f $(RUN_BUILD)/install_folders.txt ]; then \
	  sed 's|^|$(DESTDIR)|' $(RUN_BUILD)/install_folders.txt | \
	    while IFS= read -r folder; do rmdir -- "$$folder" 2>/dev/null || true; done; \
	fi
	rm -f $(RUN_BUILD)/install_manifest.txt $(RUN_BUILD)/install_folders.txt

# The Debian package, built the Debian way from this checkout; the .deb (and
# its debug symbols), .buildinfo and .changes that land in the parent folder
# are moved into the build folder.
DEB_VERSION = $(shell dpkg-parsechangelog -S Version)
DEB_ARCH = $(shell dpkg --print-architecture)
package: deps
	dpkg-buildpackage -us -uc -b --post-clean
	mkdir -p $(BUILD)
	for f in ../calctools_$(DEB_VERSION)_$(DEB_ARCH).deb ../calctools-dbgsym_$(DEB_VERSION)_$(DEB_ARCH).deb \
	  ../calctools_$(DEB_VERSION)_$(DEB_ARCH).buildinfo ../calctools_$(DEB_VERSION)_$(DEB_ARCH).changes; do \
	  if [ -e "$$f" ]; then mv -f "$$f" $(BUILD)/; fi; \
	done

clean:
	rm -rf $(BUILD) $(RUN_BUILD) build-san
