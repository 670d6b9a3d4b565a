// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the fuzz target once over each file given, without libFuzzer: the seed pictures become
// an ordinary test, with or without the sanitizers. The seeds are pictures the program carries
// or could carry, so each must also read: one the reader rejects fails the run.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    int rejected = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "replay: cannot read %s\n", argv[i]);
            return 1;
        }
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                              std::istreambuf_iterator<char>());
        try {
            forms::ReadMetafile(bytes);
        } catch (const forms::MetafileError& error) {
            std::fprintf(stderr, "replay: %s is rejected: %s\n", argv[i], error.what());
            ++rejected;
        }
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        std::printf("%s: done\n", argv[i]);
    }
    return rejected == 0 ? 0 : 1;
}
