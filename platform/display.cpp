// The RGB565 frame buffer behind the raw frame-buffer escape and GAPI.
#include "platform/display.h"

#include "platform/backend.h"
#include "platform/last_error.h"

#include <png.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Guarded by g_mutex: the size and the pixel block (whose address stays put until Configure).
std::mutex g_mutex;
// Width, height and the length of g_pixels change together in Configure; the loops and strides
// here depend on their agreement.
int g_width = 240;
int g_height = 320;
// Rows run top to bottom without padding, one 16-bit value per pixel.
std::vector<uint16_t> g_pixels(240 * 320, 0);
// This flag and those below are atomic, so they are read and set without g_mutex.
std::atomic<bool> g_rawAvailable{true};
std::atomic<bool> g_gapiOpen{false};
std::atomic<bool> g_inputOpen{false};
std::atomic<bool> g_suspended{false};
std::atomic<uint64_t> g_endDraws{0};

}  // namespace

// Returns 1 on success, 0 when the escape is not supported or the raw buffer is switched off, and
// -1 when the output has no room.
int ExtEscape(HDC, int escape, int, LPCSTR, int outputSize, LPSTR output) {
  if (escape != GETRAWFRAMEBUFFER || !g_rawAvailable) return 0;
  if (output == nullptr || outputSize < static_cast<int>(sizeof(RawFrameBufferInfo))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  std::lock_guard lock(g_mutex);
  RawFrameBufferInfo info{};
  info.wFormat = FORMAT_565;
  info.wBPP = 16;
  // The caller draws through this pointer outside the lock.
  info.pFramePointer = g_pixels.data();
  // Strides are in bytes: at width 240 a row takes 480, so pixel (x, y) lies at y * 480 + x * 2.
  info.cxStride = 2;
  info.cyStride = g_width * 2;
  info.cxPixels = g_width;
  info.cyPixels = g_height;
  std::memcpy(output, &info, sizeof info);
  return 1;
}

int GXOpenDisplay(HWND, DWORD) {
  g_gapiOpen = true;
  return 1;
}

int GXCloseDisplay() {
  g_gapiOpen = false;
  return 1;
}

// Gives the same geometry as ExtEscape, so both ways of drawing address the one pixel block alike.
GXDisplayProperties GXGetDisplayProperties() {
  std::lock_guard lock(g_mutex);
  GXDisplayProperties p{};
  p.cxWidth = static_cast<DWORD>(g_width);
  p.cyHeight = static_cast<DWORD>(g_height);
  p.cbxPitch = 2;
  p.cbyPitch = g_width * 2;
  p.cBPP = 16;
  p.ffFormat = kfDirect | kfDirect565;
  return p;
}

int GXSetViewport(DWORD, DWORD, DWORD, DWORD) {
  return 1;
}

// Null only when the display is not open and the raw buffer is off too. The lock covers fetching
// the pointer, not the drawing that follows.
void* GXBeginDraw() {
  if (!g_gapiOpen && !g_rawAvailable) return nullptr;
  std::lock_guard lock(g_mutex);
  return g_pixels.data();
}

int GXEndDraw() {
  ++g_endDraws;
  // g_mutex is not held here, so Present can use the size and pixel getters, which lock it; it is
  // not recursive.
  bg::backend::Current().Present();
  return 1;
}

int GXOpenInput() {
  g_inputOpen = true;
  return 1;
}

int GXCloseInput() {
  g_inputOpen = false;
  return 1;
}

int GXSuspend() {
  g_suspended = true;
  return 1;
}

int GXResume() {
  g_suspended = false;
  return 1;
}

BOOL SHFullScreen(HWND, DWORD) {
  return TRUE;
}

namespace bg::display {

int GetWidth() {
  std::lock_guard lock(g_mutex);
  return g_width;
}

int GetHeight() {
  std::lock_guard lock(g_mutex);
  return g_height;
}

uint16_t* GetPixels() {
  std::lock_guard lock(g_mutex);
  return g_pixels.data();
}

// A size of zero or less is ignored and the old buffer stays.
void Configure(int width, int height) {
  if (width <= 0 || height <= 0) return;
  std::lock_guard lock(g_mutex);
  g_width = width;
  g_height = height;
  // May move the block, so pointers from GetPixels, GXBeginDraw or ExtEscape must be fetched
  // again. The new picture is all black.
  g_pixels.assign(static_cast<size_t>(width) * height, 0);
}

void SetRawFrameBufferAvailable(bool available) {
  g_rawAvailable = available;
}

// Converts a copy under the lock and writes the file after releasing it, so slow disk work does
// not hold up other users of the buffer.
bool SavePng(const char* path) {
  std::vector<uint8_t> rgb;
  int width, height;
  {
    std::lock_guard lock(g_mutex);
    width = g_width;
    height = g_height;
    rgb.resize(static_cast<size_t>(width) * height * 3);
    for (size_t i = 0; i < g_pixels.size(); ++i) {
      uint16_t p = g_pixels[i];
      // Shifts the 5, 6 and 5 bit channels to the top of a byte with zeros below, so white 0xFFFF
      // becomes 248, 252, 248.
      rgb[i * 3 + 0] = static_cast<uint8_t>((p >> 11) << 3);
      rgb[i * 3 + 1] = static_cast<uint8_t>(((p >> 5) & 0x3F) << 2);
      rgb[i * 3 + 2] = static_cast<uint8_t>((p & 0x1F) << 3);
    }
  }
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "display: fopen(%s) failed: %s\n", path, std::strerror(errno));
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, so a failure in any write call below
  // lands in this cleanup. The null tests come first because png_jmpbuf needs a valid structure.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
    std::fprintf(stderr, "display: writing PNG %s failed\n", path);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Row y starts at y * width * 3, so 720 bytes apart at width 240.
  for (int y = 0; y < height; ++y) png_write_row(png, rgb.data() + static_cast<size_t>(y) * width * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Closing flushes the buffered bytes, so a late write error such as a full disk shows up here.
  return std::fclose(f) == 0;
}

bool IsGapiDisplayOpen() {
  return g_gapiOpen;
}

bool IsGapiInputOpen() {
  return g_inputOpen;
}

bool IsGapiSuspended() {
  return g_suspended;
}

uint64_t GetEndDrawCount() {
  return g_endDraws;
}

}  // namespace bg::display
