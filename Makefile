# Set-up and the everyday commands. Each target installs the Debian packages it lacks first.
#   make run    build the program and the demo builder, build the demo data set and start the program on it
#   make test   build the test kind (sanitizers) and run every test
#   make bench  build the benchmarks (program kind) and run each; fails when one does not end well
#               or measures nothing
#   make fuzz   build the fuzz targets with clang and run each for FUZZSECONDS
#   make tsan   build the tests with ThreadSanitizer and run every test

PACKAGES := cmake ninja-build g++ clang libclang-rt-dev lld ccache pkg-config libsdl2-dev zlib1g-dev libgtest-dev libbenchmark-dev \
            libfreetype-dev fonts-dejavu-core
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
TESTDIR  := build/test
TSANDIR  := build/tsan
PROGDIR  := build/program
DEMODIR  := build/demo
FUZZDIR  := build/fuzz
FUZZPACKAGES := clang libclang-rt-dev llvm

.PHONY: deps fuzzdeps test tsan run bench program fuzz clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -q && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -q $$missing; \
	fi

fuzzdeps: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(FUZZPACKAGES)"

# The test kinds are compiled with clang, which builds the sanitized code in
# well under half of g++'s time; the program kind keeps g++, so both
# compilers see the code.
$(TESTDIR)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(TESTDIR) -G Ninja -DVESHARN_KIND=test

$(TSANDIR)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(TSANDIR) -G Ninja -DVESHARN_KIND=tsan

$(PROGDIR)/build.ninja: | deps
	cmake -S . -B $(PROGDIR) -G Ninja -DVESHARN_KIND=program

test: deps $(TESTDIR)/build.ninja
	cmake --build $(TESTDIR) -j $(JOBS)
	cd $(TESTDIR) && ctest --output-on-failure -j $(JOBS) --timeout 300

# Not part of test: ThreadSanitizer needs its own build, and the run is slower.
tsan: deps $(TSANDIR)/build.ninja
	cmake --build $(TSANDIR) -j $(JOBS)
	cd $(TSANDIR) && ctest --output-on-failure -j $(JOBS) --timeout 900

# The program and the demo builder only: the benchmarks are built by bench.
program: deps $(PROGDIR)/build.ninja
	cmake --build $(PROGDIR) -j $(JOBS) --target vesharn vesharn-demo

# With no display the program runs on the dummy drivers, where no window can
# be closed: it is asked to end (as by Ctrl+C) after RUNSECONDS seconds.
RUNSECONDS ?= 10

run: program
	$(PROGDIR)/vesharn-demo $(DEMODIR)
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ] && [ -z "$$CI" ]; then \
	  cd $(DEMODIR) && $(CURDIR)/$(PROGDIR)/vesharn; \
	else \
	  echo "No display: running on the dummy drivers for $(RUNSECONDS) seconds"; \
	  cd $(DEMODIR) && timeout --preserve-status -s TERM $(RUNSECONDS) $(CURDIR)/$(PROGDIR)/vesharn; \
	fi

# One program per bench/*.cpp. Each runs to its end; the run goes on past a
# program that fails (a non-zero exit, a check, a crash) or that has a
# benchmark that measured nothing (one stopped with SkipWithError: its scene
# was not built, was empty or did not answer as drawn), and then ends with an
# error that names every one that did. Each program's figures are kept as
# JSON in $(PROGDIR)/bench-results/, where the errors are read from.
BENCHES := $(patsubst bench/%.cpp,bench_%,$(wildcard bench/*.cpp))
BENCHOUT := $(PROGDIR)/bench-results

bench: deps $(PROGDIR)/build.ninja
	cmake --build $(PROGDIR) -j $(JOBS) --target $(BENCHES)
	@mkdir -p $(BENCHOUT); failed=""; for b in $(BENCHES); do \
	  echo "== $$b"; \
	  rm -f $(BENCHOUT)/$$b.json; \
	  $(PROGDIR)/$$b --benchmark_out=$(BENCHOUT)/$$b.json --benchmark_out_format=json; rc=$$?; \
	  if [ $$rc -ne 0 ]; then \
	    echo "== $$b failed (exit $$rc)"; failed="$$failed $$b"; \
	  elif ! tools/bench-errors.sh $(BENCHOUT)/$$b.json; then \
	    echo "== $$b measured nothing in the benchmarks above"; failed="$$failed $$b"; \
	  fi; \
	done; \
	if [ -n "$$failed" ]; then echo "Benchmarks that did not run to their end or measured nothing:$$failed"; exit 1; fi

# Fuzzing: every target of tests/fuzz/ built with clang and libFuzzer (with
# AddressSanitizer and UndefinedBehaviorSanitizer) into build/fuzz, each run for
# FUZZSECONDS seconds on its corpus (build/fuzz/corpus/<name>, seeded by the
# target's own seeds), FUZZJOBS targets at a time. Findings go to
# build/fuzz/findings/<name>/, each target's output to build/fuzz/logs/.
FUZZSECONDS ?= 60
FUZZJOBS    ?= 1

$(FUZZDIR)/build.ninja: | fuzzdeps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZDIR) -G Ninja -DVESHARN_KIND=fuzz

fuzz: fuzzdeps $(FUZZDIR)/build.ninja
	cmake --build $(FUZZDIR) -j $(JOBS)
	@ls $(FUZZDIR)/fuzz_* | xargs -P $(FUZZJOBS) -I{} sh tests/fuzz/support/run-target.sh {} $(FUZZSECONDS)
	@echo "Summary (target: runs, executions per second, result):"; cat $(FUZZDIR)/logs/*.summary
	@! grep -q -v ' ok$$' $(FUZZDIR)/logs/*.summary

clean:
	rm -rf build
