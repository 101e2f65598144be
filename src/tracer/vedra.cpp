// vedra: traces a load file on the full-screen display, stopping for
// commands.
#include "start.h"
#include "tracer.h"

int main(int argc, char **argv)
{
    tracerlink();
    return start(argc, argv, "vedra", 1, 1);
}
