// K7AvatarCollector: the avatar pictures, 12 built in and the user's own, each in three sizes.
#pragma once

#include "platform/win_types.h"

#include <cstddef>
#include <vector>

class LuSurface;
class LumSkin;

// Avatar index 0 to 11: the built-ins from the faces skin; 12 and up: the user's pictures,
// kept in the file "\My Documents\BackgammonAvatar.storage" as 10200-byte records (68 x 50
// pixels, rows top down, blue-green-red). All images are 24-bit surfaces. User-interface thread.
class K7AvatarCollector {
 public:
  static constexpr int kBuiltInCount = 12;
  static constexpr int kLargeWidth = 68;
  static constexpr int kLargeHeight = 50;
  static constexpr size_t kRecordSize = 10200;
  // A file larger than this is not read at all (set aside before the next save).
  static constexpr size_t kMaxFileSize = kRecordSize * 1000;
  static constexpr const WCHAR* kFileName = u"\\My Documents\\BackgammonAvatar.storage";

  // Builds the built-ins from the faces skin ("avatar00L" to "avatar11L"; the large images stay
  // the skin's) and loads the user's avatars.
  explicit K7AvatarCollector(LumSkin* faces);
  // Saves the user's avatars (unless saving is off) and frees every image the store owns.
  virtual ~K7AvatarCollector();
  K7AvatarCollector(const K7AvatarCollector&) = delete;
  K7AvatarCollector& operator=(const K7AvatarCollector&) = delete;

  int GetCount() const { return static_cast<int>(m_large.size()); }
  // The image for the index; avatar 0's for an index outside 0 to count - 1. Still owned here.
  LuSurface* GetLargeAvatar(int index) const;
  LuSurface* GetMediumAvatar(int index) const;
  LuSurface* GetSmallAvatar(int index) const;
  // Appends an image (owned from now on); returns that array's new length.
  int AddLarge(LuSurface* image);
  int AddMedium(LuSurface* image);
  int AddSmall(LuSurface* image);
  // Removes user avatar `index` (12 to count - 1) in all three sizes: 1; else 0, nothing changed.
  int RemoveAvatar(int index);
  // Appends the file's avatars; 0 when the file can be neither opened nor created, else 1.
  int LoadUserAvatars();
  // Writes the user's avatars to a new file, flushed and renamed over the old one: 1; 0 (logged,
  // the old file untouched) when it cannot be written.
  int SaveUserAvatars();
  // Non-zero saves, zero loads.
  int LoadOrSave(int save) { return save ? SaveUserAvatars() : LoadUserAvatars(); }
  // After a start-up that stopped early the destructor writes nothing.
  void SetSaveOnDestroy(bool save) { m_saveOnDestroy = save; }

  // The medium and small copies of a user avatar's large image (40 x 31 and 27 x 21), with the
  // column and row that the scaling leaves undrawn cleared to black. Null when out of memory.
  static LuSurface* MakeUserMedium(LuSurface* large);
  static LuSurface* MakeUserSmall(LuSurface* large);

 private:
  void AddUserRecord(const BYTE* record);
  bool SetAsideFile(const char* why);

  std::vector<LuSurface*> m_medium;  // owned
  std::vector<LuSurface*> m_large;   // owned from index 12; the built-ins' belong to the skin
  std::vector<LuSurface*> m_small;   // owned
  bool m_setAside = false;           // the file must be set aside before the next save
  bool m_saveOnDestroy = true;
};

// How the bytes of an avatar file split into records (pure; tests and fuzzing).
struct K7AvatarFileLayout {
  size_t records = 0;       // whole 10200-byte records
  size_t trailingBytes = 0; // bytes of a final record cut short
  bool tooLarge = false;    // above kMaxFileSize: not read
};
K7AvatarFileLayout K7ReadAvatarFileLayout(size_t fileSize);
