# The README's two commands are `make run` and `make test`; each does all set-up itself.
SHELL := /bin/bash
.DEFAULT_GOAL := build

.PHONY: build run test test-asan test-tsan bench fuzz clean

build:
	@scripts/build build

run:
	@scripts/build build tamlivo
	@if [[ -n "$${DISPLAY:-}" ]]; then build/bin/tamlivo; \
	 else scripts/with-xvfb --announce tamlivo build/bin/tamlivo; fi

test:
	@scripts/test build

# AddressSanitizer with UndefinedBehaviorSanitizer, then ThreadSanitizer, in their own folders.
# llvmpipe draws on the calling thread here too: its rasteriser threads, still running at exit,
# crash LeakSanitizer's tracer. A session bus that does not exist: without one, libdbus tries to
# start one for Qt and loses memory of its own on the way (scripts/lsan.supp).
# The sanitizer's hook on __tls_get_addr guesses a header in front of a thread-local block that
# starts at a page offset of 16 and reads a range out of its own allocator's chunk header, which
# crashes LeakSanitizer's tracer (tests/hardening/LateTlsProbe.cpp). The C library allocates those
# blocks with malloc, so without the hook they are heap blocks like any other and stay reachable.
# The benchmarks' short runs (label bench) are left out of both: they judge no figure, and under a
# sanitizer they would take many times their time.
test-asan:
	@LP_NUM_THREADS=0 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent CTEST_ARGS="-LE ^bench$$" \
	 ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0 \
	 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 \
	 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	 scripts/test build-asan -- -DCMAKE_BUILD_TYPE=Debug -DTAMLIVO_SANITIZER=address

# Qt widget suites (label qt) cannot run under ThreadSanitizer: tests/CMakeLists.txt says why.
# llvmpipe draws on the calling thread (LP_NUM_THREADS=0): Mesa is not instrumented, so its
# rasteriser threads' hand-offs would read as races in every GL test.
test-tsan:
	@LP_NUM_THREADS=0 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/scripts/tsan.supp CTEST_ARGS="-LE ^(qt|bench)$$" \
	 scripts/test build-tsan -- -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMLIVO_SANITIZER=thread

# The benchmarks' peer programs first: only this target installs them. Some benchmarks open
# windows: without a display they run on a virtual one, as `run` does.
bench:
	@scripts/install-deps --bench
	@if [[ -n "$${DISPLAY:-}" ]]; then scripts/build build-bench run_benchmarks -- -DCMAKE_BUILD_TYPE=Release; \
	 else scripts/with-xvfb scripts/build build-bench run_benchmarks -- -DCMAKE_BUILD_TYPE=Release; fi

# Every fuzz target under libFuzzer for FUZZ_SECONDS each (clang: only this target installs it).
FUZZ_SECONDS ?= 60
fuzz:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/fuzz

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz
