# The two commands:
#   make test   install what is missing, then configure, build and test every preset:
#               linux, linux-asan, linux-tsan, windows (under Wine; after linux, whose
#               engine output the Windows build is compared with)
#   make demo   build both, then render the built-in material through our plug-in with two
#               presets: the .so natively and the .dll under Wine, through vevovu-render;
#               prints the summaries and checks both builds give the same samples
# Extras: make bench (benchmarks of both builds, the Windows one under Wine),
#         make bench-instructions (the engine's instructions per sample, callgrind), make format,
#         make editor-picture (docs/editor.png and docs/editor-linux.png: the editor in
#         vevovu-host, the .dll's under Wine and the .so's natively),
#         make update-panel-pictures (docs/update-panel-*.png: the panel the badge opens),
#         make test-hosts (our .so in a real DAW, headless Ardour; installs Ardour, ~500 MB).

JOBS ?= $(shell nproc)
PRESETS := linux linux-asan linux-tsan windows

configure_and_build = cmake --preset $(1) && cmake --build --preset $(1) -j $(JOBS)

.PHONY: test demo bench bench-instructions format deps test-hosts editor-picture update-panel-pictures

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
	tools/demo/run-demo build/linux build/windows demo/out

# The editor pictures the README shows: docs/editor.png from the .dll under Wine,
# docs/editor-linux.png from the .so natively.
editor-picture: deps
	$(call configure_and_build,linux)
	$(call configure_and_build,windows)
	tools/demo/editor-picture build/windows docs/editor.png
	tools/demo/editor-picture build/linux docs/editor-linux.png

# The update panel's two states (docs/update-panel-*.png), opened from the badge in vevovu-host.
update-panel-pictures: deps
	$(call configure_and_build,windows)
	tools/demo/update-panel-pictures build/windows docs

test-hosts: deps
	@scripts/install-deps --hosts
	$(call configure_and_build,linux)
	tests/hosts/ardour_check.py build/linux

bench: deps
	$(call configure_and_build,linux) --target run-benchmarks
	$(call configure_and_build,windows) --target run-benchmarks

bench-instructions: deps
	$(call configure_and_build,linux) --target vz_engine_instructions
	bench/count-instructions build/linux

format:
	find src tests tools bench \( -name '*.h' -o -name '*.cpp' \) -print0 | xargs -0 -r clang-format -i
