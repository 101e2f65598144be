// The instruction cycle.
#pragma once

// One pass of the cycle: fetch an opcode, give the tracer its stop or count,
// check the code range and execute the instruction.  A segment-override
// prefix is an instruction of its own.
void step();

// Sets mask and runs the passes of step() one after the other, through the
// same code, until the run ends.  In a program the finish hook ends the
// process, so it never returns; with a test's hooks it returns once
// cpu.finished is set.
void interp();
