// PictureReplies: reading the picture service's names and pictures.
#include "online/picture_replies.h"

#include "app/message_parts.h"
#include "framework/lu_image.h"
#include "framework/lu_surface.h"
#include "transport/net_codes.h"
#include "transport/net_message.h"

namespace PictureReplies {

// Turns the picture service's replies into a list of names or a set of three scaled avatars,
// keeping no state between calls. Both readers test the message type and the leading code text
// first, so a caller can offer a message of another kind and is told that it does not match.
std::optional<std::vector<std::string>> ReadNames(const NetMessage& message) {
  const MessageParts parts(message);
  if (message.GetType() != NETMSG_PICTURES || parts.Count() < 1 || parts.Text(0) != "2") return std::nullopt;
  std::vector<std::string> names;
  // The count check above keeps this from going below zero. A reply with the code alone gives an
  // empty list, not nullopt.
  names.reserve(static_cast<size_t>(parts.Count() - 1));
  for (int i = 1; i < parts.Count(); ++i) names.push_back(parts.Text(i));
  return names;
}

Picture ReadPicture(const NetMessage& message, const std::string& asked, AvatarPicture::Sizes* sizes) {
  const MessageParts parts(message);
  if (message.GetType() != NETMSG_PICTURES || parts.Text(0) != "4") return Picture::NotThisReply;
  // A late reply of another request must not be stored under this one.
  if (!parts.Has(1) || parts.Text(1) != asked) return Picture::NotThisReply;
  const std::string_view bytes = parts.Raw(3);
  using namespace AvatarPicture;
  std::unique_ptr<LuSurface> picture = Decode(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), LuImage::kBmp);
  *sizes = Sizes{};
  // The sizes are already cleared here, while the NotThisReply returns above leave them untouched.
  if (!picture) return Picture::Undecodable;
  // The source corner for scaling: a 100 x 80 picture gives 98 and 78.
  const int sr = picture->GetWidth() - 2, sb = picture->GetHeight() - 2;
  sizes->large = Scaled(picture.get(), kLargeWidth, kLargeHeight, sr, sb, kLargeWidth - 2, kLargeHeight - 2);
  // 66 and 48 are the same corner, width and height less 2, for the 68 x 50 large picture.
  sizes->medium = Scaled(sizes->large.get(), kMediumWidth, kMediumHeight, 66, 48, kMediumWidth - 2, kMediumHeight - 2);
  sizes->small = Scaled(sizes->large.get(), kSmallWidth, kSmallHeight, 66, 48, kSmallWidth - 2, kSmallHeight - 2);
  // An incomplete set is discarded whole, so the caller never sees just some of the sizes.
  if (!sizes->Complete()) {
    *sizes = Sizes{};
    return Picture::Undecodable;
  }
  return Picture::Decoded;
}

}  // namespace PictureReplies
