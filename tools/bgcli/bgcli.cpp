// bgcli: a command-line tool over the engine for developers and benchmarks.
// Reads commands from standard input, one per line; each answer ends with a
// line holding only ".". See bgcli_commands.h for the commands.
#include "tools/bgcli/bgcli_commands.h"

#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc > 1) {
    const std::string arg = argv[1];
    const bool help = argc == 2 && (arg == "--help" || arg == "-h");
    if (!help) std::cerr << "bgcli: unexpected argument \"" << arg << "\": the commands come on standard input\n";
    (help ? std::cout : std::cerr) << "usage: bgcli < commands\n" << BgCli::RunCommand("help");
    return help ? 0 : 2;
  }
  std::ios::sync_with_stdio(false);
  for (std::string line; std::getline(std::cin, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << BgCli::RunCommand(line) << ".\n" << std::flush;
  }
  return 0;
}
