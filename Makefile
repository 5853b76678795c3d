# The two set-up commands: `make run` builds and starts the program, `make test` builds and runs
# every test (also under AddressSanitizer and UndefinedBehaviorSanitizer, and the Windows build's
# under wine). Both install what is missing first.
BUILD   ?= build
SANBUILD ?= build-san
WINBUILD ?= build-win
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build run test test-release test-sanitize test-windows test-fuzz windows package \
  bench format clean

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -x $(BUILD)/ui/zamverter ]; then $(BUILD)/ui/zamverter; else $(BUILD)/cli/zam --help; fi

test: deps test-release test-sanitize test-windows test-fuzz

test-release:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAM_WERROR=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SANBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZAM_WERROR=ON -DZAM_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANBUILD) -j $(JOBS)
	cd $(SANBUILD) && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j $(JOBS)

# The core, zam.exe, the native window and every test that needs no Qt, cross-built for 64-bit
# Windows with MinGW-w64 into $(WINBUILD)/ (zam.exe at $(WINBUILD)/cli/zam.exe, the window at
# $(WINBUILD)/win32/zamverter.exe, both linked statically).
windows: deps
	cmake -S . -B $(WINBUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAM_WERROR=ON -DZAM_GUI=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake $(CMAKE_FLAGS)
	cmake --build $(WINBUILD) -j $(JOBS)

# Those tests under wine (its state in $(WINBUILD)/wine; the window's tests start an Xvfb display
# of their own and keep their state in $(WINBUILD)/wine-gui).
test-windows: windows
	$(WINBUILD)/wine-run.sh
	# wine now and then fails to start a program while many start at once: a test that fails
	# gets two more tries, so that only a real failure fails the run.
	cd $(WINBUILD) && ctest --output-on-failure --repeat until-pass:3 -j $(JOBS)

# Each fuzz target for about a minute under libFuzzer (clang, AddressSanitizer, UBSan).
test-fuzz:
	FUZZ_BUILD=$(CURDIR)/$(BUILD)-fuzz sh fuzz/run-fuzz.sh

# The Debian package, $(BUILD)/zamverter_<version>_<arch>.deb, the Windows zip,
# $(WINBUILD)/zamverter-<version>-windows-x64.zip, and the Windows installer,
# $(WINBUILD)/zamverter-<version>-x64.msi.
package: build windows
	cd $(BUILD) && cpack -G DEB
	cmake --build $(WINBUILD) --target zip msi

bench: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DZAM_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/codec_bench
	sh bench/run.sh

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(SANBUILD) $(BUILD)-fuzz $(WINBUILD)
