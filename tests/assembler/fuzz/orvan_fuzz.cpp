// libFuzzer target of the assembler: arbitrary source text through the
// folding and all three passes.  Build with clang and FUZZ=ON:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON
//   cmake --build build-fuzz --target orvan_fuzz
//   build-fuzz/tests/assembler/orvan_fuzz -max_len=4096 -detect_leaks=0 \
//       -max_total_time=600 fuzzdir tests/assembler/fuzz/corpus
// A finding goes into tests/assembler/fuzz/corpus, which the ordinary
// suite replays.
#include "fuzzrun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    assemblebytes(data, size);
    return 0;
}
