// CommandArgs: the `--name value` options of a tool command (after the command word).
#pragma once

#include <map>
#include <string>

namespace BG {

struct CommandArgs {
  std::map<std::string, std::string> v;
  std::string tool;  // the program's name, for messages
  std::string Get(const std::string& k, const std::string& def = "") const;
  // A value that is not a number of that kind ends the program with code 2, after a line that
  // names the option and the value.
  long long Int(const std::string& k, long long def) const;
  double Real(const std::string& k, double def) const;
};

// Reads argv[2...] as `--name value` pairs; false, after a line on stderr naming the argument,
// when one is malformed.
bool ParseCommandArgs(int argc, char** argv, CommandArgs& args);

}  // namespace BG
