// LuSurface screen access: the frame-buffer address shared by every screen surface.
#include "framework/lu_surface.h"

#include "platform/display.h"
#include "platform/gdi.h"

// Cached frame-buffer address; one process-wide value used on the user-interface thread only.
static BYTE* s_screenAddress = nullptr;

BYTE* LuSurface::AcquireScreen() {
  if (s_screenAddress) return s_screenAddress;
  RawFrameBufferInfo info{};
  HDC dc = GetDC(nullptr);
  const int answer = ExtEscape(dc, GETRAWFRAMEBUFFER, 0, nullptr, sizeof(info), reinterpret_cast<LPSTR>(&info));
  ReleaseDC(nullptr, dc);
  if (answer == 1)
    s_screenAddress = static_cast<BYTE*>(info.pFramePointer);
  else
    s_screenAddress = static_cast<BYTE*>(GXBeginDraw());
  return s_screenAddress;
}

void LuSurface::ReleaseScreen() {
  GXEndDraw();
  s_screenAddress = nullptr;
}
