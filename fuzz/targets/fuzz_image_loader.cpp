// libFuzzer target: kqfuzz::ImageLoader (see fuzz/FuzzEntries.h).
#include "fuzz/FuzzEntries.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = kqfuzz::ImageLoader(kqfuzz::Bytes(data, size));
    // A non-empty string describes a failure, and aborting makes libFuzzer record the input as a
    // crash; an empty one lets fuzzing continue.
    if (!fault.empty()) {
        std::fprintf(stderr, "fuzz_image_loader: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
