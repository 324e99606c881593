// CommandArgs: the `--name value` options of a tool command (after the command word).
#include "tools/endgame/command_args.h"

#include <cstdlib>

namespace BG {

std::string CommandArgs::Get(const std::string& k, const std::string& def) const {
  auto it = v.find(k);
  return it == v.end() ? def : it->second;
}

long long CommandArgs::Int(const std::string& k, long long def) const {
  auto it = v.find(k);
  return it == v.end() ? def : std::atoll(it->second.c_str());
}

double CommandArgs::Real(const std::string& k, double def) const {
  auto it = v.find(k);
  return it == v.end() ? def : std::atof(it->second.c_str());
}

bool ParseCommandArgs(int argc, char** argv, CommandArgs& args) {
  for (int i = 2; i < argc; i += 2) {
    const std::string k = argv[i];
    if (k.rfind("--", 0) != 0 || i + 1 >= argc) return false;
    args.v[k.substr(2)] = argv[i + 1];
  }
  return true;
}

}  // namespace BG
