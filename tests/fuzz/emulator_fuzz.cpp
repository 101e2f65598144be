// libFuzzer target: random machine state, code and data through a bounded
// number of passes of the instruction cycle (see fuzzrun.h for the layout).
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DFUZZ=ON
//   cmake --build build-fuzz --target emulator_fuzz
//   build-fuzz/tests/fuzz/emulator_fuzz -max_total_time=600 corpus-dir tests/fuzz/corpus
#include <cstdio>
#include <cstdlib>

#include "fuzzrun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const char *broken = fuzzrun(data, size)) {
        fprintf(stderr, "broken invariant: %s\n", broken);
        abort();
    }
    return 0;
}
