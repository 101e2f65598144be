// Assembler benchmark: generates a large source (instructions, labels,
// forward and backward jumps, calls, data) in this assembler's language and
// the same instructions in NASM's, assembles each with the real programs
// and prints lines per second and peak memory of both.
//
//   asmbench [lines]        (default 200000; needs nasm on the PATH)
//
// Each assembler runs three times; the fastest run counts.  The code is
// split into sections of 8000 lines, as a section holds at most 64 KB.
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int SECTIONLINES = 8000;

struct Sources {
    std::string orvan, nasm;
    long lines = 0;
};

// Text formatted into a string (the messages of this program are short).
__attribute__((format(printf, 1, 2))) std::string fmt(const char* f, ...)
{
    char buf[128];
    va_list ap;
    va_start(ap, f);
    vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

// One line in both languages.
void line(Sources& s, const std::string& o, const std::string& n)
{
    s.orvan.append(o).push_back('\n');
    s.nasm.append(n).push_back('\n');
    s.lines++;
}

void labelline(Sources& s, long l)
{
    std::string t = fmt("L%ld:", l);
    line(s, t, t);
}

Sources generate(long want)
{
    Sources s;
    s.nasm = "bits 16\n";
    std::mt19937 rng(8088);
    int sect = -1;
    long label = 0;      // labels made so far
    long sectfirst = 0;  // the first label of the current section
    long sectstart = 0;  // the line the current section began with
    while (s.lines < want) {
        if (s.lines == sectstart) {
            sect++;
            line(s, fmt(".SECT .s%d", sect), fmt("section .s%d progbits", sect));
            line(s, fmt("vs%d: .WORD 0", sect), fmt("vs%d: dw 0", sect));
            sectfirst = label;
        }
        // A label within reach: one behind in this section, or one to come.
        long b = label > sectfirst ? sectfirst + long(rng() % uint32_t(label - sectfirst)) : label;
        long f = label + 1 + long(rng() % 40);
        unsigned n = rng() % 300;
        switch (rng() % 16) {
        case 0: labelline(s, label++); break;
        case 1: line(s, "MOV AX,BX", "mov ax,bx"); break;
        case 2: line(s, fmt("ADD BX,%u", n), fmt("add bx,%u", n)); break;
        case 3: line(s, fmt("MOV AX,%u(SI)", n), fmt("mov ax,[si+%u]", n)); break;
        case 4: line(s, fmt("MOV CX,(vs%d)", sect), fmt("mov cx,[vs%d]", sect)); break;
        case 5: line(s, fmt("JE L%ld", f), fmt("je L%ld", f)); break;
        case 6: line(s, fmt("JNE L%ld", b), fmt("jne L%ld", b)); break;
        case 7: line(s, fmt("JMP L%ld", f), fmt("jmp L%ld", f)); break;
        case 8: line(s, fmt("CALL L%ld", b), fmt("call L%ld", b)); break;
        case 9: line(s, "PUSH AX", "push ax"); break;
        case 10: line(s, "POP DX", "pop dx"); break;
        case 11: line(s, fmt("INC (vs%d)", sect), fmt("inc word [vs%d]", sect)); break;
        case 12: line(s, fmt("CMPB AL,%u", n % 100), fmt("cmp al,%u", n % 100)); break;
        case 13: line(s, fmt(".WORD 1,2,%u", n), fmt("dw 1,2,%u", n)); break;
        case 14: line(s, "MOVB AL,(BX)(SI)", "mov al,[bx+si]"); break;
        default: line(s, "SHL AX,1", "shl ax,1"); break;
        }
        // Close a section with every label it was promised.
        if (s.lines - sectstart >= SECTIONLINES - 42 || s.lines + 42 >= want) {
            for (long l = label; l <= label + 40; l++)
                labelline(s, l);
            label += 41;
            line(s, "NOP", "nop");
            sectstart = s.lines;
        }
    }
    return s;
}

struct Measure {
    int status = -1;
    double seconds = 0;
    long maxrss = 0;   // KB
};

Measure runonce(const fs::path& dir, std::vector<std::string> args)
{
    Measure m;
    fflush(stdout);
    auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(127);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr))
            _exit(127);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int st = 0;
    struct rusage ru {};
    wait4(pid, &st, 0, &ru);
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    m.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
    m.maxrss = ru.ru_maxrss;
    return m;
}

Measure best(const fs::path& dir, const std::vector<std::string>& args)
{
    Measure b;
    for (int i = 0; i < 3; i++) {
        Measure m = runonce(dir, args);
        if (i == 0 || m.seconds < b.seconds)
            b = m;
        if (m.status != 0)
            return m;
    }
    return b;
}

void report(const char* who, const Measure& m, long lines)
{
    printf("%-6s %ld lines in %.3f s: %.0f lines/s, peak memory %ld KB%s\n", who, lines, m.seconds,
           double(lines) / m.seconds, m.maxrss, m.status == 0 ? "" : " (FAILED)");
}

}  // namespace

int main(int argc, char** argv)
{
    long want = argc > 1 ? atol(argv[1]) : 200000;
    Sources s = generate(want);
    char tmpl[] = "/tmp/asmbenchXXXXXX";
    fs::path dir = mkdtemp(tmpl);
    std::ofstream(dir / "big.s") << s.orvan;
    std::ofstream(dir / "big.asm") << s.nasm;

    Measure o = best(dir, {ORVAN_PATH, "big.s"});
    report("orvan", o, s.lines);
    Measure n = best(dir, {"nasm", "-f", "bin", "-o", "big.bin", "big.asm"});
    if (n.status == 127)
        printf("nasm   not found: install it (apt-get install nasm) to compare\n");
    else
        report("nasm", n, s.lines);
    if (o.status == 0 && n.status == 0) {
        printf("orvan is %.2f times as fast as nasm\n", n.seconds / o.seconds);
        // The emitted size from the load file's header (bytes 12-15).
        std::ifstream lf(dir / "big.88", std::ios::binary);
        unsigned char h[16] = {};
        lf.read(reinterpret_cast<char*>(h), sizeof h);
        unsigned long emitted = h[12] | h[13] << 8 | h[14] << 16 | (unsigned long)h[15] << 24;
        printf("code and data: orvan %lu bytes, nasm %ju bytes\n", emitted,
               uintmax_t(fs::file_size(dir / "big.bin")));
    }
    fs::remove_all(dir);
    return o.status == 0 ? 0 : 1;
}
