// Writes the sample model into the folder given as the first argument.
#include "samples/sample_step.h"

#include <cstdio>
#include <filesystem>

namespace {

// In order; a later step may use what an earlier one wrote.
constexpr SampleStep steps[] = {
    writeSampleModel,
    writeSampleTextures,
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: generate_samples MODEL_FOLDER\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (error) {
        std::fprintf(stderr, "generate_samples: cannot create %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    for (SampleStep step : steps)
        if (!step(argv[1]))
            return 1;
    return 0;
}
