# Front door: `make` builds, `make check` runs every test, `make demo` runs an
# example, `make install PREFIX=...` installs.  The work is done by CMake with
# Ninja in build/.  CMAKE_FLAGS goes to every configuration of a build
# folder, e.g. CMAKE_FLAGS=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON for -Werror.
BUILD ?= build
ASAN_BUILD ?= build-asan
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

# The four programs, all that `make demo` builds.
PROGRAMS = orvan kwfold kolpa vedra
# Packages the tests need beyond the build's own: tmux for the tracer on a
# real terminal, the Tk shell and Xvfb for a real bitmap window, nasm and
# libx86emu for the emulator benchmark's check.
TEST_PACKAGES = tmux tk xvfb nasm libx86emu-dev

.PHONY: all build check demo deps testdeps configured bench asan-check install clean

all: build

deps:
	@tools/needpackages

testdeps: deps
	@tools/needpackages $(TEST_PACKAGES)

# The stamp marks when the build folder was configured.
STAMP = $(BUILD)/CMakeFiles/configured.stamp
$(BUILD)/build.ninja: CMakeLists.txt | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	@touch $(STAMP)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

# The tests' packages are installed first; a build configured before they
# were is configured again, so that it finds them (nasm adds the emulator
# benchmark and its check).
configured: $(BUILD)/build.ninja | testdeps
	@if [ ! -f $(STAMP) ] || [ /var/lib/dpkg/status -nt $(STAMP) ]; then \
	  cmake $(BUILD) >/dev/null && touch $(STAMP); fi

# Every test; then the skipped ones are listed with their reasons.
check: configured
	cmake --build $(BUILD)
	@tools/runtests $(BUILD)

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer,
# built by g++ (the normal build takes clang when it is installed), so that
# the suite runs on code of both compilers.
asan-check: testdeps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZE=ON \
	  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD)
	@tools/runtests $(ASAN_BUILD)

# The demo builds the four programs only, assembles examples/hello.s and
# runs it, in a folder of the build.
DEMO = $(BUILD)/demo
demo: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) --target $(PROGRAMS)
	@mkdir -p $(DEMO) && cp examples/hello.s $(DEMO)/
	cd $(DEMO) && ../src/assembler/orvan hello.s && ../src/host/kolpa hello

# The benchmark programs need NASM, the comparison libx86emu: both are among
# the tests' packages.
bench: configured
	cmake --build $(BUILD)
	$(BUILD)/bench/emubench
	$(BUILD)/tests/assembler/asmbench
	@tests/host/timehello.sh $(BUILD) 50
	@bench/tracebench.sh $(BUILD)

# make install PREFIX=/some/where: the build is configured for that prefix,
# then the four programs go to PREFIX/bin and their pages to
# PREFIX/share/man/man1.
install: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)
	cmake --build $(BUILD)
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
