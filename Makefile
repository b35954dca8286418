# Single entry point: `make test` builds the native, sanitizer and both Windows
# configurations and runs every test.
JOBS    ?= $(shell nproc)
BUILD   ?= build
SRC     := $(CURDIR)

CONFIGS := native asan tsan win64 win32

native_FLAGS := -DCMAKE_BUILD_TYPE=Release
asan_FLAGS   := -DCMAKE_BUILD_TYPE=Debug -DQEL_SANITIZE=ON
win64_FLAGS  := -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(SRC)/cmake/mingw-x86_64.cmake
win32_FLAGS  := -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(SRC)/cmake/mingw-i686.cmake
tsan_FLAGS   := -DCMAKE_BUILD_TYPE=Debug -DQEL_TSAN=ON

.PHONY: all deps run test build $(addprefix build-,$(CONFIGS)) $(addprefix test-,$(CONFIGS)) clean

all: build

deps:
	@./scripts/install-deps.sh

define config_rules
$(BUILD)/$(1)/CMakeCache.txt:
	cmake -S $(SRC) -B $(BUILD)/$(1) $($(1)_FLAGS)

build-$(1): $(BUILD)/$(1)/CMakeCache.txt
	cmake --build $(BUILD)/$(1) -j$(JOBS)

test-$(1): build-$(1)
	$(if $(filter win%,$(1)),./scripts/wine-run.sh --server)
	cd $(BUILD)/$(1) && ctest --output-on-failure -j$(JOBS) -LE long
endef
$(foreach c,$(CONFIGS),$(eval $(call config_rules,$(c))))

build: deps $(addprefix build-,$(CONFIGS))

# Every configuration is built and tested even when an earlier one fails; the
# result is non-zero when any of them failed.
test: deps
	@failed=""; \
	for c in $(CONFIGS); do \
	  echo "=== $$c ==="; \
	  $(MAKE) --no-print-directory test-$$c || failed="$$failed $$c"; \
	done; \
	if [ -n "$$failed" ]; then echo "FAILED:$$failed"; exit 1; fi; \
	echo "All configurations passed."

# The program with its demonstration program mounted (under Wine on Linux).
run: deps
	@BUILD=$(BUILD) JOBS=$(JOBS) ./scripts/run-demo.sh

clean:
	rm -rf $(BUILD)
