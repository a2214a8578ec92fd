# Newcomer entry points; the real build is CMake.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure build run test bench clean

all: build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Only the binary: no test is built, and no GoogleTest is needed.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target kelp
	./$(BUILD)/kelp -d 2 examples/query.fa examples/subject.fa

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	bash bench/run.sh

clean:
	rm -rf $(BUILD)
