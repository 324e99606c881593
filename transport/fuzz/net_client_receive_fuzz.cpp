// Fuzz target: what the older clients (CNetClient, and CNetClient2 built on it) do with the bytes
// a server sends: bare bodies cut from the stream and delivered to a handler that reads them.
// The first byte picks the connection state and the size of the reads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/fuzz/fuzz_input.h"
#include "transport/fuzz/fuzz_handler.h"
#include "transport/net_client2.h"

namespace {

class FuzzClient : public CNetClient2 {
 public:
  FuzzClient() { SetNetHandler(bg::fuzz::ReadPackage); }
  void Receive(bg::fuzz::FuzzInput& input) {
    uint8_t setup = input.Byte();
    SetConnectionState((setup & 1) != 0 ? STATE_LOGGEDIN : STATE_CONNECTED);
    size_t readSize = 1 + static_cast<size_t>(setup >> 1) * 20;
    if (readSize > 2500) {
      readSize = 2500;
    }
    while (input.Remaining() > 0) {
      std::string block(input.Take(readSize));
      SetToCacheBuf(block.c_str(), static_cast<int>(block.size()));  // delivers as well
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bg::fuzz::FuzzInput input(data, size);
  FuzzClient client;
  client.Receive(input);
  return 0;
}
