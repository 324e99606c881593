// The device display: the 16-bit frame buffer, the raw frame-buffer escape, GAPI and SHFullScreen.
#pragma once

#include "platform/win_types.h"

#include <cstdint>

// What this reproduces: one RGB565 frame buffer (240 x 320 unless a test configures another
// size), reachable through ExtEscape(GETRAWFRAMEBUFFER) and through GAPI's GXBeginDraw, with
// GXEndDraw showing what was drawn (the desktop backend uploads the changed rectangle). What it
// omits: other pixel formats, GAPI key lists and the GAPI display's own suspend (GXSuspend only
// records the state).

#define GETRAWFRAMEBUFFER 0x00020001
#define FORMAT_565 1
#define FORMAT_555 2
#define FORMAT_OTHER 3

struct RawFrameBufferInfo {
  WORD wFormat;
  WORD wBPP;
  VOID* pFramePointer;
  int cxStride;
  int cyStride;
  int cxPixels;
  int cyPixels;
};

// The raw frame buffer query: with GETRAWFRAMEBUFFER and an output block of at least
// sizeof(RawFrameBufferInfo) bytes it fills the block and returns 1; otherwise it returns 0
// (escape not supported). The device context is not examined.
int ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);

// GAPI (gx.dll).
struct GXDisplayProperties {
  DWORD cxWidth;
  DWORD cyHeight;
  LONG cbxPitch;
  LONG cbyPitch;
  LONG cBPP;
  DWORD ffFormat;
};
#define GX_FULLSCREEN 0x01
#define GX_NORMALKEYS 0x02
#define kfLandscape 0x8
#define kfPalette 0x10
#define kfDirect 0x20
#define kfDirect555 0x40
#define kfDirect565 0x80

int GXOpenDisplay(HWND window, DWORD flags);
int GXCloseDisplay();
GXDisplayProperties GXGetDisplayProperties();
int GXSetViewport(DWORD top, DWORD height, DWORD reserved1, DWORD reserved2);
// The frame buffer address, null while the display is not open (GXOpenDisplay) and not
// reachable through the raw escape either.
void* GXBeginDraw();
int GXEndDraw();
int GXOpenInput();
int GXCloseInput();
int GXSuspend();
int GXResume();

// The shell's full-screen switch; this desktop program has no task bar to hide: a no-op that
// reports success.
#define SHFS_SHOWTASKBAR 0x0001
#define SHFS_HIDETASKBAR 0x0002
#define SHFS_SHOWSIPBUTTON 0x0004
#define SHFS_HIDESIPBUTTON 0x0008
#define SHFS_SHOWSTARTICON 0x0010
#define SHFS_HIDESTARTICON 0x0020
BOOL SHFullScreen(HWND window, DWORD state);

// ---- Access for the backends and tests (not handheld calls) --------------------------------
namespace bg::display {

int GetWidth();
int GetHeight();
// The pixels, row after row, width pixels per row (pitch = width x 2 bytes).
uint16_t* GetPixels();
// Gives the frame buffer another size (cleared to black); tests of landscape or larger
// displays use it before the program opens the display.
void Configure(int width, int height);
// Whether GETRAWFRAMEBUFFER answers (true by default); with false the program goes through GAPI.
void SetRawFrameBufferAvailable(bool available);
// Saves the frame buffer as an 8-bit RGB PNG; false with a line on stderr on failure.
bool SavePng(const char* path);
// State of the GAPI calls, for tests.
bool IsGapiDisplayOpen();
bool IsGapiInputOpen();
bool IsGapiSuspended();
// Number of GXEndDraw calls so far.
uint64_t GetEndDrawCount();

}  // namespace bg::display
