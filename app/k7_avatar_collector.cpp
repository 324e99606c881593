// K7AvatarCollector: the avatar pictures, 12 built in and the user's own, each in three sizes.
#include "app/k7_avatar_collector.h"

#include "app/k7_log.h"
#include "framework/lu_surface.h"
#include "framework/lum_skin.h"
#include "platform/files.h"
#include "platform/wide_format.h"
#include "platform/wide_string.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Keeps the avatars in three parallel vectors, one for each size, where one index stands for the
// same picture in all three. The constructor borrows the large built-ins from the skin, scales the
// smaller copies and then appends the records of the user's file; the destructor saves and frees.
// Loading raises m_setAside when the file holds bytes that a rewrite would lose, and the next save
// then moves that file away first. A save goes to this separate name and replaces the real file
// only when it is complete.
constexpr const WCHAR* kNewFileName = u"\\My Documents\\BackgammonAvatar.storage.new";

// A cleared 24-bit surface of the size; null when out of memory.
LuSurface* NewCleared(int width, int height) {
  auto surface = std::make_unique<LuSurface>();
  if (surface->Create(width, height, 3, 0, false) == nullptr) return nullptr;
  // Clearing covers the full pitch of every row. Scaled may draw over only part of the surface,
  // and the rest must be black instead of leftover memory.
  std::memset(surface->GetData(), 0, static_cast<size_t>(surface->pitch) * height);
  return surface.release();
}

// The source extents come before the destination extents here, while StretchBlt takes the
// destination first. A null large image still gives a black surface, so null means only that the
// surface could not be created.
LuSurface* Scaled(LuSurface* large, int width, int height, int sr, int sb, int dr, int db) {
  LuSurface* out = NewCleared(width, height);
  if (out != nullptr && large != nullptr) LuSurface::StretchBlt(out, 0, 0, dr, db, large, 0, 0, sr, sb);
  return out;
}

LuSurface* At(const std::vector<LuSurface*>& images, int index) {
  // The fallback to index 0 needs at least one image, so an empty list has to leave first.
  if (images.empty()) return nullptr;
  if (index < 0 || index >= static_cast<int>(images.size())) index = 0;
  return images[static_cast<size_t>(index)];
}

}  // namespace

// A size of 20401 bytes gives 2 records and 1 trailing byte. Exactly kMaxFileSize is still
// accepted; above it, records stays 0 so that nothing is read.
K7AvatarFileLayout K7ReadAvatarFileLayout(size_t fileSize) {
  K7AvatarFileLayout layout;
  if (fileSize > K7AvatarCollector::kMaxFileSize) {
    layout.tooLarge = true;
    return layout;
  }
  layout.records = fileSize / K7AvatarCollector::kRecordSize;
  layout.trailingBytes = fileSize % K7AvatarCollector::kRecordSize;
  return layout;
}

LuSurface* K7AvatarCollector::MakeUserMedium(LuSurface* large) {
  return Scaled(large, 40, 31, 66, 48, 38, 29);
}

LuSurface* K7AvatarCollector::MakeUserSmall(LuSurface* large) {
  return Scaled(large, 27, 21, 66, 48, 25, 19);
}

K7AvatarCollector::K7AvatarCollector(LumSkin* faces) {
  for (int i = 0; i < kBuiltInCount; ++i) {
    char name[16];
    // Two digits with a leading zero give "avatar00L" to "avatar11L".
    std::snprintf(name, sizeof name, "avatar%.2dL", i);
    LuSurface* large = faces != nullptr ? faces->GetImage(name) : nullptr;
    int w = large != nullptr ? large->GetWidth() : 0;
    int h = large != nullptr ? large->GetHeight() : 0;
    // A missing image is stored as null instead of being skipped, so the later built-ins keep
    // their index and the user's pictures still begin at 12.
    m_large.push_back(large);
    m_medium.push_back(Scaled(large, 37, 28, w - 1, h - 1, 37, 28));
    m_small.push_back(Scaled(large, 25, 19, w - 1, h - 1, 25, 19));
  }
  // Must follow the loop, because the file's records are appended after the built-ins.
  LoadUserAvatars();
}

K7AvatarCollector::~K7AvatarCollector() {
  // Saving reads the large surfaces, so it has to come before they are deleted.
  if (m_saveOnDestroy) SaveUserAvatars();
  for (size_t i = 0; i < m_large.size(); ++i) {
    if (i >= kBuiltInCount) delete m_large[i];
    delete m_medium[i];
    delete m_small[i];
  }
}

LuSurface* K7AvatarCollector::GetLargeAvatar(int index) const {
  return At(m_large, index);
}

LuSurface* K7AvatarCollector::GetMediumAvatar(int index) const {
  return At(m_medium, index);
}

LuSurface* K7AvatarCollector::GetSmallAvatar(int index) const {
  return At(m_small, index);
}

// AddLarge, AddMedium and AddSmall belong together: each new avatar needs one call to each, or the
// indexes of the three vectors drift apart. The result is the new length, so the new index is one
// less.
int K7AvatarCollector::AddLarge(LuSurface* image) {
  m_large.push_back(image);
  return static_cast<int>(m_large.size());
}

int K7AvatarCollector::AddMedium(LuSurface* image) {
  m_medium.push_back(image);
  return static_cast<int>(m_medium.size());
}

int K7AvatarCollector::AddSmall(LuSurface* image) {
  m_small.push_back(image);
  return static_cast<int>(m_small.size());
}

// Later avatars move down by one, so an index kept elsewhere may then mean another picture.
// Pointers to the removed images become invalid; those to the others stay good.
int K7AvatarCollector::RemoveAvatar(int index) {
  if (index < kBuiltInCount || index >= GetCount()) return 0;
  size_t i = static_cast<size_t>(index);
  delete m_large[i];
  delete m_medium[i];
  delete m_small[i];
  m_large.erase(m_large.begin() + index);
  m_medium.erase(m_medium.begin() + index);
  m_small.erase(m_small.begin() + index);
  return 1;
}

void K7AvatarCollector::AddUserRecord(const BYTE* record) {
  std::unique_ptr<LuSurface> large(NewCleared(kLargeWidth, kLargeHeight));
  if (!large) return;
  // One copy for the whole image relies on a pitch of 68 * 3 = 204 bytes without padding; 50 such
  // rows make the 10200 bytes.
  std::memcpy(large->GetData(), record, kRecordSize);
  std::unique_ptr<LuSurface> medium(MakeUserMedium(large.get()));
  std::unique_ptr<LuSurface> small(MakeUserSmall(large.get()));
  // The three vectors grow only when all three sizes exist; until then the unique pointers free
  // whatever was made.
  if (!medium || !small) return;
  AddLarge(large.release());
  AddMedium(medium.release());
  AddSmall(small.release());
}

int K7AvatarCollector::LoadUserAvatars() {
  // OPEN_ALWAYS creates an empty file on the first run, which then loads as zero records and
  // counts as success.
  HANDLE file = CreateFileW(kFileName, GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    K7Log("the avatar file cannot be opened or created (error %u); only the built-in avatars",
          static_cast<unsigned>(GetLastError()));
    return 0;
  }
  // If the size cannot be read, GetFileSize returns 0xFFFFFFFF. That is above the limit, so the
  // file is set aside and not overwritten.
  size_t size = GetFileSize(file, nullptr);
  K7AvatarFileLayout layout = K7ReadAvatarFileLayout(size);
  if (layout.tooLarge) {
    K7Log("the avatar file holds %zu bytes, more than %zu; not read, set aside before the next save", size,
          kMaxFileSize);
    m_setAside = true;
    CloseHandle(file);
    return 1;
  }
  if (layout.trailingBytes != 0) {
    K7Log("the avatar file's %zu bytes are not whole %zu-byte records; %zu records load, the file is set aside "
          "before the next save",
          size, kRecordSize, layout.records);
    m_setAside = true;
  }
  std::vector<BYTE> record(kRecordSize);
  for (size_t r = 0; r < layout.records; ++r) {
    DWORD got = 0;
    // ReadFile can succeed with fewer bytes than asked for, so the count is checked too. Records
    // read before a failure stay loaded.
    if (!ReadFile(file, record.data(), kRecordSize, &got, nullptr) || got != kRecordSize) {
      K7Log("the avatar file could not be read past record %zu", r);
      m_setAside = true;
      break;
    }
    AddUserRecord(record.data());
  }
  CloseHandle(file);
  return 1;
}

// Takes the first free number from 1 to 999, so copies set aside earlier are kept. False tells the
// save not to go on.
bool K7AvatarCollector::SetAsideFile(const char* why) {
  for (int n = 1; n < 1000; ++n) {
    WCHAR aside[128];
    swprintf(aside, 128, u"\\My Documents\\BackgammonAvatar.storage.damaged%d", n);
    if (GetFileAttributesW(aside) != INVALID_FILE_ATTRIBUTES) continue;
    if (MoveFileW(kFileName, aside)) {
      K7Log("the avatar file (%s) was set aside as %s", why, bg::ToUtf8(aside).c_str());
      return true;
    }
    break;
  }
  K7Log("the avatar file (%s) could not be set aside; not overwritten", why);
  return false;
}

int K7AvatarCollector::SaveUserAvatars() {
  if (m_setAside) {
    if (!SetAsideFile("damaged or too large")) return 0;
    // Cleared only after the move worked: a failed one is tried again at the next save, and later
    // saves do not move the good file away.
    m_setAside = false;
  }
  HANDLE file = CreateFileW(kNewFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    K7Log("the avatar file cannot be created (error %u); the old one is kept", static_cast<unsigned>(GetLastError()));
    return 0;
  }
  bool ok = true;
  for (size_t i = kBuiltInCount; ok && i < m_large.size(); ++i) {
    LuSurface* large = m_large[i];
    DWORD written = 0;
    // The Add methods accept any surface, so size and depth are checked here; one that does not
    // fit fails the whole save, since a record must be exactly 10200 bytes.
    ok = large != nullptr && large->GetWidth() == kLargeWidth && large->GetHeight() == kLargeHeight &&
         large->bytesPerPixel == 3 && large->GetData() != nullptr;
    if (ok) {
      // Rows without padding, as the file holds them.
      std::vector<BYTE> record(kRecordSize);
      for (int y = 0; y < kLargeHeight; ++y)
        std::memcpy(&record[static_cast<size_t>(y) * kLargeWidth * 3], large->GetData() + y * large->pitch,
                    kLargeWidth * 3);
      ok = WriteFile(file, record.data(), kRecordSize, &written, nullptr) && written == kRecordSize;
    }
  }
  // The data must reach the disk before the rename, or a power loss could leave the new name on
  // incomplete contents.
  ok = ok && FlushFileBuffers(file);
  // The handle was opened without sharing, so it has to be closed before the file can be renamed
  // or deleted.
  CloseHandle(file);
  if (!ok || !MoveFileExW(kNewFileName, kFileName, MOVEFILE_REPLACE_EXISTING)) {
    K7Log("the avatar file was not written (error %u); the old one is kept", static_cast<unsigned>(GetLastError()));
    DeleteFileW(kNewFileName);
    return 0;
  }
  return 1;
}
