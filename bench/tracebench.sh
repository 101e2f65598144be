#!/bin/sh
# The tracer against the simulator on long programs, and the bytes one
# single step sends to the terminal.
#
# 1. Two programs do the same work, reading, adding and writing a word of
#    memory in a loop: "loop" does it inline (4 * INNER + 4 instructions an
#    outer round), "calls" in a routine called for every word (6 * INNER + 4),
#    so that every third instruction is a call or a return, each of which the
#    tracer follows.  A third, "fib", is recursive Fibonacci with BP frames
#    as a C compiler lays them out, fib(27) four times (the emulator
#    benchmark's fib): a call or a return every 6.5 instructions, as in a
#    student's recursive program.  Each is assembled by orvan and run to its
#    end by
#    "kolpa prog" and by "vedra prog" with the command "r" (from prog.t, the
#    screen going to /dev/null).  Best of 9 wall times each, the runs taking
#    turns on one processor (the first this process may use: the two must
#    not get different processors of a shared machine); millions of
#    instructions per second, and vedra's share of kolpa's speed (the aim is
#    at least 90%).
#    While it runs, vedra shows the count-down report every 16384
#    instructions and waits 1 second after each, so a long run is mostly
#    waiting.  The timed run therefore has sleep() replaced by an immediate
#    return (a preloaded library built here): it measures everything else,
#    the reports' screen output included.  The waits are then added back
#    as they come, one second per report, for the speed of the real "r".
# 2. hello of the tracer's screen tests (write a line, exit) is traced with
#    k empty command lines followed by "q" in hello.t; the difference between
#    k and k - 1 of them is the output of the k-th single step, screen
#    update and command entry included.
#
# Usage: bench/tracebench.sh [build directory] [outer rounds]
build=$(cd "${1:-build}" && pwd) || exit 1
source=$(cd "$(dirname "$0")/.." && pwd)
outer=${2:-20000}
inner=1000
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1

# program NAME WORK [ROUTINE]: the outer and inner loops around WORK, in
# NAME/prog.s, with ROUTINE after the program's exit.
program() {
    mkdir "$1"
    cat >"$1/prog.s" <<EOF
.sect .text; .sect .data; .sect .bss
.sect .text
start:	mov dx,$outer
outer:	mov cx,$inner
	mov bx,table
inner:	$2
	loop inner
	dec dx
	jnz outer
	push 0
	push 1
	sys
$3
.sect .data
table:	.word 0
EOF
    printf 'r\n' >"$1/prog.t"
    (cd "$1" && "$build/src/assembler/orvan" prog.s 2>/dev/null)
}
work='mov ax,(bx)
	add ax,cx
	mov (bx),ax'
program loop "$work" || exit 1
program calls "call work" "work:	$work
	ret" || exit 1

mkdir fib
cat >fib/prog.s <<'EOF'
.sect .text; .sect .data; .sect .bss
.sect .text
start:	xor dx,dx
	mov cx,4
round:	push cx
	push dx
	mov ax,27
	push ax
	call fib
	add sp,2
	pop dx
	add dx,ax
	pop cx
	loop round
	push 0
	push 1
	sys
fib:	push bp
	mov bp,sp
	mov ax,4(bp)
	cmp ax,2
	jb done
	dec ax
	push ax
	call fib
	add sp,2
	push ax
	mov ax,4(bp)
	sub ax,2
	push ax
	call fib
	add sp,2
	pop bx
	add ax,bx
done:	pop bp
	ret
.sect .data
EOF
printf 'r\n' >fib/prog.t
(cd fib && "$build/src/assembler/orvan" prog.s 2>/dev/null) || exit 1

cp "$source/tests/tracer/screens/hello.s" hello.s || exit 1
"$build/src/assembler/orvan" hello.s 2>/dev/null || {
    echo "tracebench: orvan could not assemble the programs" >&2
    exit 1
}
printf '#include <unistd.h>\nunsigned int sleep(unsigned int s) { (void)s; return 0; }\n' >nosleep.c
cc -shared -fPIC -O2 -o nosleep.so nosleep.c || exit 1

python3 - "$build" "$outer" "$inner" <<'PY'
import os, subprocess, sys, time
build, outer, inner = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])

# Both programs run on the same processor.
cpu = min(os.sched_getaffinity(0))
def once(argv, cwd, env=None):
    start = time.perf_counter()
    r = subprocess.run(argv, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, env=env, preexec_fn=lambda: os.sched_setaffinity(0, {cpu}))
    if r.returncode != 0:
        sys.exit("tracebench: %s ended with status %d" % (argv[0], r.returncode))
    return time.perf_counter() - start

# The two runs take turns, so that a busy moment of the machine does not
# fall on one of them only; the best of 9 each.
nosleep = dict(os.environ, LD_PRELOAD=os.path.abspath("nosleep.so"))
print("Tracer run (\"r\") against kolpa, best of 9 wall times on processor %d" % cpu)
def fibcount(n):
    # Instructions of fib(n): 7 when n < 2, else 19 and those of its two calls.
    a, b = 7, 7
    for _ in range(n - 1):
        a, b = b, 19 + a + b
    return b

counts = {"loop": 1 + outer * (4 + 4 * inner) + 3, "calls": 1 + outer * (4 + 6 * inner) + 3,
          "fib": 2 + 4 * (10 + fibcount(27)) + 3}
notes = {"calls": ", every third a call or a return", "fib": ", a call or a return every 6.5"}
for name in ("loop", "fib", "calls"):
    count = counts[name]
    kolpa = vedra = float("inf")
    for _ in range(9):
        kolpa = min(kolpa, once([build + "/src/host/kolpa", "prog"], name))
        vedra = min(vedra, once([build + "/src/tracer/vedra", "prog"], name, nosleep))
    reports = (count - 1) // 16384     # "r" counts down from 0x7FFFFFFF
    print("%s: %d instructions%s" % (name, count, notes.get(name, "")))
    print("  kolpa                     %8.3f s  %8.2f million instructions/s" % (kolpa, count / kolpa / 1e6))
    print("  vedra \"r\", waits left out %8.3f s  %8.2f million instructions/s  %5.1f%% of kolpa's speed (aim: 90%%)"
          % (vedra, count / vedra / 1e6, 100 * kolpa / vedra))
    print("  vedra \"r\" with its %d waits of 1 s after the count-down reports: %.0f s, %.4f million instructions/s"
          % (reports, vedra + reports, count / (vedra + reports) / 1e6))

def sent(steps):
    with open("hello.t", "w") as t:
        t.write("\n" * steps + "q\n")
    r = subprocess.run([build + "/src/tracer/vedra", "hello"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return len(r.stdout)

sizes = [sent(k) for k in range(0, 6)]
steps = [sizes[k] - sizes[k - 1] for k in range(1, 6)]
print("Bytes sent to the terminal per single step of hello (steps 1-5): %s; first screen %d bytes"
      % (" ".join(str(s) for s in steps), sizes[0]))
PY
