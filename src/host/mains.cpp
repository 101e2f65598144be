// kolpa: runs a load file straight through on the host's standard streams.
#include "about.h"
#include "start.h"

static const char usage[] =
    "Usage: kolpa program [argument ...]\n"
    "Runs the load file program.88 that orvan made on an emulated 8088, from\n"
    "start to end, with your terminal as its input and output; the arguments\n"
    "after the program's name go to the program.\n"
    "Example: kolpa hello    runs hello.88\n"
    "See man kolpa for the system calls and the messages.\n";

int main(int argc, char **argv)
{
    if (int status = about(argc, argv, "kolpa", usage); status >= 0)
        return status;
    return start(argc, argv, "kolpa", 0, 0);
}
