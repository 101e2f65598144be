// The command reader, and the traced program's own standard input.
#pragma once

#include <cstdio>

constexpr int CMDLINE = 32;         // 30 characters, the end mark "!" and a NUL

struct Commands {
    char cmdline[CMDLINE];
    signed char cmdchar;
    int symp;                       // name index found by the last label command, -1: none
    int inbpu;                      // next character of loader.inbuf the program gets
    int inbpl;                      // end of the characters read into loader.inbuf
    char labfield[20];              // the label text of a data dump row
    FILE *term;                     // standard input (tests put a file here)
    const char *ttyname;            // reopened as standard input after its first end
    long echocol;                   // where the terminal's echo of a typed line has got to (getchbp)
};

extern Commands cmds;

void rdcmd();
void rdcline(int c);
int rdadr();
int rdstrg();
int getchcmd();
int getchbp();
