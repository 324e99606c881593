// K7Log: one diagnostic line of the game on standard error.
#include "app/k7_log.h"

#include <cstdarg>
#include <cstdio>

void K7Log(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::fprintf(stderr, "Backgammon: %s\n", line);
}
