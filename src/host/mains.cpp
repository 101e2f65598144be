// kolpa: runs a load file straight through on the host's standard streams.
#include "start.h"

int main(int argc, char **argv) { return start(argc, argv, "kolpa", 0, 0); }
