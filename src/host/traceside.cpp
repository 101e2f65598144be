/*
 * Gives every hook a callable default, so none is null.
 */
#include "traceside.h"

static void nothing() {}
static int endofinput() { return -1; }
static void nothingint(int) {}

Traceside traceside = {nothing, nothing, nothing, nothing, nothing, nothing, nothing, endofinput, nothingint};
