# The two commands a newcomer needs: `make run` and `make test`. Each first installs what is
# missing (tools/setup-debian) and builds what is out of date.

BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(if $(shell command -v ninja 2>/dev/null),Ninja,Unix Makefiles)

.PHONY: all setup configure build run test screenshots pictures clean

all: build

setup:
	@tools/setup-debian

configure: setup
	@if [ -f $(BUILD)/CMakeCache.txt ]; then \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null; \
	else \
	  cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS); \
	fi

build: configure
	@cmake --build $(BUILD) --parallel $(JOBS)

run: build
	$(BUILD)/mechanics-test

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel $(JOBS)

# The question pictures are committed; this writes them anew from their items.
pictures: configure
	@cmake --build $(BUILD) --target make_pictures
	$(BUILD)/tools/make_pictures assets

screenshots: build
	$(BUILD)/tools/screenshots docs/screenshots

clean:
	rm -rf $(BUILD)
