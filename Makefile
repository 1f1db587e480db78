# The two commands:
#   make test   install what is missing, then configure, build and test every preset:
#               linux, linux-asan, linux-tsan, windows (under Wine; after linux, whose
#               engine output the Windows build is compared with)
#   make demo   build, then render the built-in material and print what changed
# Extras: make bench (benchmarks of both builds, the Windows one under Wine), make format.

JOBS ?= $(shell nproc)
PRESETS := linux linux-asan linux-tsan windows

configure_and_build = cmake --preset $(1) && cmake --build --preset $(1) -j $(JOBS)

.PHONY: test demo bench format deps

deps:
	@scripts/install-deps

test: deps
	@for preset in $(PRESETS); do \
	    echo "== $$preset"; \
	    cmake --preset $$preset || exit 1; \
	    cmake --build --preset $$preset -j $(JOBS) || exit 1; \
	    ctest --preset $$preset || exit 1; \
	done

demo: deps
	$(call configure_and_build,linux)
	$(call configure_and_build,windows)
	build/linux/tools/demo/vz-demo demo/out

bench: deps
	$(call configure_and_build,linux) --target run-benchmarks
	$(call configure_and_build,windows) --target run-benchmarks

format:
	find src tests tools bench \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 -r clang-format -i
