// rescomp: compiles a resource manifest into an assembler file and a C++ table that the program links.
//
// Usage: rescomp <manifest> <output.S> <output.cpp> <symbol prefix> [<depfile>]
// (the manifest format is described in rescomp.cpp).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/rescomp/rescomp.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string message;
  int status = rescomp::Run(args, &message);
  if (status != 0) {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  return status;
}
