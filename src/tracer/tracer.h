// The tracer as the host sees it: vedra's main calls tracerlink before the
// start-up, which hands the loader and the system calls the tracer's side.
#pragma once

void tracerlink();

// The tracer's emulator hooks: stop, messages, call depth, breakpoint trap,
// pause.
void tracerhooks();
