#!/bin/sh
# Median wall time of "kolpa hello" from start to end over N runs (default 50).
# Usage: tests/host/timehello.sh [build directory] [runs]
build=$(cd "${1:-build}" && pwd)
runs=${2:-50}
dir=$(mktemp -d)
cd "$dir" && "$build/tests/host/mkhello" || exit 1
python3 - "$build/src/host/kolpa" "$runs" <<'PY'
import statistics, subprocess, sys, time
kolpa, runs = sys.argv[1], int(sys.argv[2])
times = []
for _ in range(runs):
    start = time.perf_counter()
    subprocess.run([kolpa, "hello"], stdout=subprocess.DEVNULL, check=True)
    times.append(time.perf_counter() - start)
print("kolpa hello: median %.2f ms over %d runs" % (statistics.median(times) * 1000, runs))
PY
status=$?
rm -rf "$dir"
exit $status
