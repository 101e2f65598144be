// What the loader and the system calls hand to the tracer.  The tracer fills
// these in when it starts (vedra); in kolpa they stay the harmless defaults
// and are never called, because every call site tests cpu.traceflag first.
#pragma once

#include <cstddef>

struct Traceside {
    void (*install)();          // installs the tracer's emulator hooks (start-up)
    void (*resetdisplay)();     // call-depth line stack 1, data-row markers 0, output position 0
    void (*cleardatarows)();    // the seven data rows to 80 blanks, data-row count 0
    void (*resetbreakpoints)(); // 32 entries: address 0, saved byte = first code byte
    void (*resetdepth)();       // call depth 0
    void (*firstscreen)();      // screen image blank, first screen, input line empty, output "> "
    void (*exitscreen)();       // tidy the screen before the exit call ends the process
    int (*getchbp)();           // the program's next input character, -1 at the end
    void (*nextput)(int c);     // one character into the program-output area
};

extern Traceside traceside;
