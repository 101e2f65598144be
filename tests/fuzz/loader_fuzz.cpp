// libFuzzer target: the loader on an arbitrary load file, line map and folded
// source, in both builds (see loaderrun.h for the layout).
//
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DFUZZ=ON
//   cmake --build build-fuzz --target loader_fuzz
//   build-fuzz/tests/fuzz/loader_fuzz -max_total_time=600 -timeout=10 corpus-dir tests/fuzz/corpus-loader
#include <cstdio>
#include <cstdlib>

#include "loaderrun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (const char *broken = loaderrun(data, size)) {
        fprintf(stderr, "broken invariant: %s\n", broken);
        abort();
    }
    return 0;
}
