// K7NetClient: the parts that read the application object (storing flag, options, avatars).
#include "online/k7_net_client.h"

#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"

// The online game screen's store stage while a game of the table is being stored.
static constexpr int kStoreStageStoring = 1;

// Reads the store stage of the current game screen; the online game screen provides it.
static int (*s_storeStage)() = nullptr;

void K7NetClient::SetStoreStageReader(int (*reader)()) {
  s_storeStage = reader;
}

bool K7NetClient::ShouldAnnounceOffline() const {
  K7App* app = K7App::GetApp();
  if (app == nullptr || app->GetStoring() == 0) {
    return false;
  }
  if (app->GetGameScreen() == nullptr) {
    return true;
  }
  return s_storeStage == nullptr || s_storeStage() != kStoreStageStoring;
}

void K7NetClient::SendAvatar(int destination) {
  K7App* app = K7App::GetApp();
  K7Options* options = app != nullptr ? app->GetOptions() : nullptr;
  const int index = options != nullptr && options->GetShareAvatar() ? options->GetAvatarIndex() : 0;
  K7AvatarCollector* avatars = app != nullptr ? app->GetAvatars() : nullptr;
  const LuSurface* picture = nullptr;
  if (index >= kBuiltInAvatars && avatars != nullptr && index < avatars->GetCount()) {
    picture = avatars->GetLargeAvatar(index);
  }
  SendAvatarPicture(destination, index, picture);
}
