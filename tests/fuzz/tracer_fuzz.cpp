// libFuzzer target: the tracer's command lines and the traced program's input
// (see tracerrun.h for the layout).
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DFUZZ=ON
//   cmake --build build-fuzz --target tracer_fuzz
//   build-fuzz/tests/fuzz/tracer_fuzz -max_total_time=600 -timeout=10 corpus-dir tests/fuzz/corpus-tracer
#include <cstdio>
#include <cstdlib>

#include "tracerrun.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    tracerprogram(TRACERPROG);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const char *broken = tracerrun(data, size)) {
        fprintf(stderr, "broken invariant: %s\n", broken);
        abort();
    }
    return 0;
}
