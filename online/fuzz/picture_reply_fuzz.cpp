// Fuzz target: a reply of the club's picture service as the DOWNLOAD screen reads it: a name list,
// or a picture reply checked against the name asked and scaled into the three avatar sizes.
// Input: a first byte (odd: a name list, one name a line; even: the name asked, a line, the name
// replied, a line, then the picture's bytes).
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/lu_surface.h"
#include "online/picture_replies.h"
#include "tools/fuzz/fuzz_input.h"
#include "transport/net_codes.h"
#include "transport/net_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bg::fuzz::FuzzInput in(data, size);
  NetMessage message;
  message.SetType(NETMSG_PICTURES);
  if (in.Flag()) {
    message.GetDataList().AddText("2");
    while (in.Remaining() != 0) message.GetDataList().AddText(std::string(in.TakeUntil('\n')).c_str());
    if (auto names = PictureReplies::ReadNames(message)) bg::fuzz::Keep(names->size());
    return 0;
  }
  const std::string asked(in.TakeUntil('\n'));
  const std::string replied(in.TakeUntil('\n'));
  const std::string_view picture = in.Rest();
  message.GetDataList().AddText("4");
  message.GetDataList().AddText(replied.c_str());
  message.GetDataList().AddText("1/1");
  message.GetDataList().Add(picture.data(), static_cast<int>(picture.size()));
  AvatarPicture::Sizes sizes;
  if (PictureReplies::ReadPicture(message, asked, &sizes) == PictureReplies::Picture::Decoded) {
    bg::fuzz::Keep(sizes.large->GetPixel(67, 49) + sizes.medium->GetPixel(39, 30) + sizes.small->GetPixel(26, 20));
  }
  return 0;
}
