// bgcli: a command-line tool over the engine for developers and benchmarks.
// Reads commands from standard input, one per line; each answer ends with a
// line holding only ".". See bgcli_commands.h for the commands.
#include "tools/bgcli/bgcli_commands.h"

#include <iostream>
#include <string>

int main() {
  std::ios::sync_with_stdio(false);
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << BgCli::RunCommand(line) << ".\n" << std::flush;
  }
  return 0;
}
