// K7NetClient: the parts that read the application object (storing flag, options, avatars).
#include "online/k7_net_client.h"

bool K7NetClient::ShouldAnnounceOffline() const {
  return false;
}

void K7NetClient::SendAvatar(int destination) {
  SendAvatarPicture(destination, 0, nullptr);
}
