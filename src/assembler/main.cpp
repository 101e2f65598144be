#include "driver.h"

int main(int argc, char** argv)
{
    return orvan(argc, argv);
}
