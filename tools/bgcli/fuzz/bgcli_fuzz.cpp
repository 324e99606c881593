// Fuzz target: bgcli's command lines, one per line of the input, run as the tool runs them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/bgcli/bgcli_commands.h"
#include "tools/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bg::fuzz::FuzzInput input(data, size);
  for (int line = 0; line < 8 && input.Remaining() > 0; ++line) {
    BgCli::RunCommand(std::string(input.TakeUntil('\n')));
  }
  return 0;
}
