// AvatarPicture: decoding, scaling and copying of avatar pictures.
#include "app/avatar_picture.h"

#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "framework/lu_image.h"
#include "framework/lu_surface.h"

#include <cstring>

namespace AvatarPicture {

namespace {

// Turns encoded picture bytes into 24-bit surfaces, derives smaller or partial copies from them
// and hands finished sets to the avatar store. The surfaces start in NewCleared, whose null result
// the callers pass on as their own failure. Results are owned by the caller until AddToStore
// releases them.
std::unique_ptr<LuSurface> NewCleared(int width, int height) {
  auto surface = std::make_unique<LuSurface>();
  if (surface->Create(width, height, 3, 0, false) == nullptr) return nullptr;
  std::memset(surface->GetData(), 0, static_cast<size_t>(surface->size));
  return surface;
}

}  // namespace

std::unique_ptr<LuSurface> Decode(const BYTE* data, size_t length, int type) {
  if (data == nullptr || length == 0) return nullptr;
  LuImage image;
  if (!image.Decode(data, length, type)) return nullptr;
  const int w = image.GetWidth(), h = image.GetHeight();
  if (w < kMinSide || h < kMinSide || image.GetBits() == nullptr) return nullptr;
  auto surface = NewCleared(w, h);
  if (!surface) return nullptr;
  // The decoder's rows are packed at three bytes a pixel, while surface rows lie pitch bytes
  // apart. Copying row by row keeps any padding from shifting the picture.
  const size_t row = static_cast<size_t>(w) * 3;
  for (int y = 0; y < h; ++y)
    std::memcpy(surface->GetData() + static_cast<size_t>(y) * surface->pitch, image.GetBits() + y * row, row);
  // The decoder gives the bottom row first.
  surface->FlipVertical();
  return surface;
}

std::unique_ptr<LuSurface> Scaled(LuSurface* source, int width, int height, int sr, int sb, int dr, int db) {
  auto out = NewCleared(width, height);
  // A null source is not a failure: the result is then an all-black surface.
  if (out && source != nullptr) LuSurface::StretchBlt(out.get(), 0, 0, dr, db, source, 0, 0, sr, sb);
  return out;
}

std::unique_ptr<LuSurface> Copy(LuSurface* source, int width, int height, int sx, int sy) {
  auto out = NewCleared(width, height);
  // The target is given by its corners, so a 68 x 50 copy ends at (67, 49).
  if (out && source != nullptr) LuSurface::Blt(out.get(), 0, 0, width - 1, height - 1, source, sx, sy, 1);
  return out;
}

bool AddToStore(Sizes sizes) {
  K7App* app = K7App::GetApp();
  K7AvatarCollector* store = app != nullptr ? app->GetAvatars() : nullptr;
  // Both tests come before the first release, so the store gets one of each size or none. On
  // failure the surfaces are freed with the by-value parameter.
  if (store == nullptr || !sizes.Complete()) return false;
  store->AddLarge(sizes.large.release());
  store->AddMedium(sizes.medium.release());
  store->AddSmall(sizes.small.release());
  return true;
}

}  // namespace AvatarPicture
