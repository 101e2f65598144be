// libFuzzer target: the system calls with arbitrary arguments and memory,
// the host confined to a scratch directory (see syscalrun.h).
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DFUZZ=ON
//   cmake --build build-fuzz --target syscal_fuzz
//   build-fuzz/tests/fuzz/syscal_fuzz -max_total_time=600 -timeout=10 corpus-dir tests/fuzz/corpus-syscal
#include <cstdio>
#include <cstdlib>

#include "syscalrun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const char *broken = syscalrun(data, size)) {
        fprintf(stderr, "broken invariant: %s\n", broken);
        abort();
    }
    return 0;
}
