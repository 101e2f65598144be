// --help and --version, alike in the four programs.
#pragma once

// When argv[1] is exactly "--help", writes usage on standard output; when it
// is exactly "--version", writes the line "name version".  Returns the exit
// status then: 0, or 1 when standard output cannot be written.  For any
// other argv[1], or none, writes nothing and returns -1.
int about(int argc, char **argv, const char *name, const char *usage);
