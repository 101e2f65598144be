// Text for standard error from the host: formatted and handed to the print
// hook, so that it keeps its place among the program's own output.
#pragma once

[[gnu::format(printf, 1, 2)]] void say(const char *format, ...);
