# make run   installs what is missing, builds in Release and starts the viewer.
# make test  installs what is missing, builds and runs the whole test suite.
.PHONY: run test deps deps-build build clean

deps-build:
	scripts/install-deps.sh build

deps:
	scripts/install-deps.sh build test

build: deps-build
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DSKYVUE_BUILD_TESTS=OFF >/dev/null
	cmake --build build/release -j $$(nproc)

run: build
	scripts/run-viewer.sh build/release

test: deps
	scripts/run-tests.sh

clean:
	rm -rf build
