// Program start, shared by the two builds: they differ only in the program
// name of the usage message and the start values of traceflag and stopvlag.
#pragma once

#include <cstdint>

// Sets up the machine, loads argv[1] with the arguments after it and runs
// the program.  Returns only with the status of a run that could not start.
int start(int argc, char **argv, const char *progname, int traceflag, uint8_t stopvlag);

// The hooks of the host: messages, text and pauses on the host's streams,
// the end of the run as the end of the process, the system calls.
void installhosthooks();
