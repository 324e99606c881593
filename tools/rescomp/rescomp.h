// rescomp: the resource compiler's work, callable from its command line and its fuzz target.
#pragma once

#include <string>
#include <vector>

namespace rescomp {

// args: <manifest> <output.S> <output.cpp> <symbol prefix> [<depfile>]. 0 when the outputs were
// written; otherwise 1 (a refused manifest) or 2 (bad arguments), with the report in *message.
int Run(const std::vector<std::string>& args, std::string* message);

}  // namespace rescomp
