// PictureReplies: the club's replies of the picture service as the DOWNLOAD screen takes them
// (pure: tests and the fuzz target call them without a screen).
#pragma once

#include "app/avatar_picture.h"

#include <optional>
#include <string>
#include <vector>

class NetMessage;

namespace PictureReplies {

// The names of a PICTURE_NAMES reply (NETMSG_PICTURES, part 0 "2", one name a part), in order
// and as received; nothing for any other message.
std::optional<std::vector<std::string>> ReadNames(const NetMessage& message);

enum class Picture { NotThisReply, Decoded, Undecodable };
// A PICTURE_DATA reply (part 0 "4", part 1 the name, part 3 the BMP file's bytes) for the
// picture asked for: NotThisReply for another message or another name (the whole name must
// match); Decoded with the large (68 x 50) picture scaled from the corners (0, 0)-(w - 2, h - 2)
// and the medium and small ones from the large; Undecodable (nothing in `sizes`) when the bytes
// are not a BMP of at least 2 x 2 pixels.
Picture ReadPicture(const NetMessage& message, const std::string& asked, AvatarPicture::Sizes* sizes);

}  // namespace PictureReplies
