// Fuzz target: what CNetClient3 does with the bytes a server sends: the receive cache, every
// header rule, and the delivery of each message (fragments, Base64, blocks) to a handler that
// reads what it is given. The first byte picks the connection state and the size of the reads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/fuzz/fuzz_input.h"
#include "transport/fuzz/fuzz_handler.h"
#include "transport/net_client3.h"

namespace {

class FuzzClient : public CNetClient3 {
 public:
  FuzzClient() {
    m_headerBuffer = new char[static_cast<size_t>(m_headerBufferSize)]();  // as Open makes it
    SetNetHandler(bg::fuzz::ReadPackage);
  }
  // What ReadData does with each read, without the socket.
  void Receive(bg::fuzz::FuzzInput& input) {
    uint8_t setup = input.Byte();
    int states[4] = {STATE_LOGGEDIN, STATE_CONNECTED, STATE_DISCONNECTED, STATE_LOGGEDIN};
    SetConnectionState(states[setup & 3]);
    size_t readSize = 1 + static_cast<size_t>(setup >> 2) * 40;  // 1 to 2500 bytes
    if (readSize > 2500) {
      readSize = 2500;
    }
    while (input.Remaining() > 0) {
      std::string block(input.Take(readSize));  // a read is NUL-terminated
      SetToCacheBuf(block.c_str(), static_cast<int>(block.size()));
      Deliver();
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
