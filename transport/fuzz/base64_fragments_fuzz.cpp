// Fuzz target: Base64 decoding (and encoding what was decoded) and the joining of received
// fragments: each line of the input after the first is one fragment message "<type>|<id>|<k/n>|
// <Base64 text>" handed to the client's fragment path, as a server's fragments arrive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/fuzz/fuzz_input.h"
#include "transport/base64.h"
#include "transport/fuzz/fuzz_handler.h"
#include "transport/net_client3.h"
#include "transport/net_message.h"
#include "transport/wire_format.h"

namespace {

class FuzzClient : public CNetClient3 {
 public:
  FuzzClient() {
    m_headerBuffer = new char[static_cast<size_t>(m_headerBufferSize)]();
    SetNetHandler(bg::fuzz::ReadPackage);
    SetConnectionState(STATE_LOGGEDIN);
  }
  void Fragment(const NetMessage& message) { UnPackageAndSetToInputQueue(&message); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bg::fuzz::FuzzInput input(data, size);
  std::string_view first = input.TakeUntil('\n');
  std::vector<char> decoded(first.size() + 4);
  int length = CBase64::Decode(first.data(), static_cast<unsigned int>(first.size()), decoded.data());
  if (length > 0) {
    std::vector<char> encoded(CBase64::EncodedLength(static_cast<unsigned int>(length)) + 1);
    CBase64::Encode(decoded.data(), static_cast<unsigned int>(length), encoded.data());
  }
  FuzzClient client;
  while (input.Remaining() > 0) {
    std::string_view line = input.TakeUntil('\n');
    NetMessage message;
    message.SetPriority(2);
    std::string_view type = line.substr(0, line.find('|'));
    int types[6] = {NETMSG_BINARY, NETMSG_PICTURES, NETMSG_VPROMO, 300, 420, NETMSG_UPDATE};
    message.SetType(types[Wire::ReadNumber(type) % 6]);
    line.remove_prefix(type.size() < line.size() ? type.size() + 1 : line.size());
    while (!line.empty()) {
      std::string_view part = line.substr(0, line.find('|'));
      message.GetDataList().AddText(std::string(part).c_str());
      line.remove_prefix(part.size() < line.size() ? part.size() + 1 : line.size());
    }
    client.Fragment(message);
  }
  return 0;
}
