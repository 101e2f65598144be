// The assembler's driver: options, project files, pass control and the end
// of the run.
#pragma once

#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A file this run creates and must remove on every way out unless it is
// kept: the token file, the listing copy, the display copy, and the load
// file of a run that fails.  `live` is read by the signal handler.
struct OwnedFile {
    char name[PATH_MAX];
    volatile sig_atomic_t live;
};

struct Driver {
    const char* progname = "orvan";
    std::string projname = "a_out";
    std::string filoutnm;          // load-file name P.88
    std::vector<std::string> sources;

    FILE* outFile = nullptr;       // line map P.#
    FILE* input = nullptr;         // the assembler's input in pass 0
    FILE* tempfile = nullptr;      // token file
    FILE* listfile = nullptr;      // listing copy of the source

    OwnedFile temppath;            // "asT", unique, ".$$$"
    OwnedFile listpath;            // "asL", unique, ".$$$"
    OwnedFile ascpath;             // display copy "ASCIIFIL", unique, ".$$$"
    OwnedFile aoutpath;            // the load file while it is being written

    int pass = 0;
    int nerrors = 0;
    uint16_t sflag = 073;
    uint16_t dflag = 0;
    uint16_t bflag = 0;
    uint16_t uflag = 0;
    std::string tmp_dir = ".";
    int unresolved = 0;

    char modulename[200] = "";     // position of diagnostics
    long lineno = 0;
    std::string firstmodule;       // the module name every pass starts with

    // Listing state (listflag, listtemp, listmode, listeoln, listcolm).
    uint16_t listflag = 0;
    uint16_t listtemp = 0;
    uint16_t listmode = 0;
    uint16_t listeoln = 0;
    uint16_t listcolm = 0;

    long lastline = 0;             // last line written to the line map

    // When set, stop() closes every stream of the run, removes its files
    // and calls this instead of ending the process (the assembler then
    // runs again in the same process, as under the fuzzer).
    void (*stophook)(int status) = nullptr;
};
extern Driver drv;

// The project name of an argument: the name cut at the first "." of its
// last path component (so "../x.s" gives "../x").
std::string cutname(const std::string& arg);

// Examines the arguments (argv[1..argc-1]) and fills the flags, the project
// name and the list of sources.
void options(int argc, char** argv);

// Creates a file with a unique name prefix + 6 characters + ".$$$" in the
// current directory, exclusively, for reading and writing.  nullptr when
// it cannot be created.
FILE* maketemp(OwnedFile& f, const char* prefix);
// Rewinds a temporary stream for reading; failure is fatal.
void ffreopen(const OwnedFile& f, FILE* stream);

int orvan(int argc, char** argv);
// Frees what a run took and brings every state of the assembler back to
// the start of a run.
void orvanreset();
void pass_1();
void parse(const char* name);
void pass_23(int n);
void newmodule(const char* name);
void setupoutput();
void commfinish();
[[noreturn]] void stop();

// One pair of the line map for a byte of the code section.
void putline(long line, unsigned dot);
