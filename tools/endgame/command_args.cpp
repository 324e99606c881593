// CommandArgs: the `--name value` options of a tool command (after the command word).
#include "tools/endgame/command_args.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace BG {

// Collects a command's options as text in a map and converts them only when a getter asks.
// ParseCommandArgs fills the map and must run first; the getters then fall back on the caller's
// default for an absent option. Int and Real end the process on bad text, so their callers have no
// error to handle.
std::string CommandArgs::Get(const std::string& k, const std::string& def) const {
  auto it = v.find(k);
  return it == v.end() ? def : it->second;
}

// Ends the program for a value that is not a number.
[[noreturn]] static void RefuseNumber(const std::string& tool, const std::string& k, const std::string& value,
                                      const char* kind) {
  std::fprintf(stderr, "%s: --%s %s: not %s\n", tool.c_str(), k.c_str(), value.c_str(), kind);
  std::exit(2);
}

long long CommandArgs::Int(const std::string& k, long long def) const {
  auto it = v.find(k);
  if (it == v.end()) return def;
  // strtoll reports overflow through errno, which is therefore cleared first. An end pointer still
  // at the start means no number was found, and a non-zero *end means trailing text, so "12x" is
  // refused.
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(it->second.c_str(), &end, 10);
  if (end == it->second.c_str() || *end != 0 || errno != 0) RefuseNumber(tool, k, it->second, "a whole number");
  return n;
}

double CommandArgs::Real(const std::string& k, double def) const {
  auto it = v.find(k);
  if (it == v.end()) return def;
  errno = 0;
  char* end = nullptr;
  const double x = std::strtod(it->second.c_str(), &end);
  if (end == it->second.c_str() || *end != 0 || errno != 0) RefuseNumber(tool, k, it->second, "a number");
  return x;
}

bool ParseCommandArgs(int argc, char** argv, CommandArgs& args) {
  const std::string program = argc > 0 ? argv[0] : "tool";
  args.tool = program.substr(program.rfind('/') + 1);
  for (int i = 2; i < argc; i += 2) {
    const std::string k = argv[i];
    if (k.rfind("--", 0) != 0) {
      std::fprintf(stderr, "%s: \"%s\": expected an option --name followed by its value\n", args.tool.c_str(), k.c_str());
      return false;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s: %s: needs a value\n", args.tool.c_str(), k.c_str());
      return false;
    }
    // The value is taken as it stands, so a negative number works, and a repeated name keeps its
    // last value.
    args.v[k.substr(2)] = argv[i + 1];
  }
  return true;
}

}  // namespace BG
