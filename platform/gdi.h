// GDI: device contexts, DIB sections, fonts and text drawn and measured with FreeType.
#pragma once

#include "platform/win_types.h"

using LPINT = INT*;

// What this reproduces: memory device contexts with one selected 24- or 32-bit DIB section,
// fonts from LOGFONTW, text colour, background colour and mode, DrawTextW with the flags the
// program uses (alignment; vertical centring and bottom only with DT_SINGLELINE; line feeds and
// word breaks; the '&' prefix unless DT_NOPREFIX; DT_CALCRECT; clipping unless DT_NOCLIP), and
// GetTextExtentExPointW. Text is rendered by FreeType, anti-aliased, from Liberation fonts
// (fonts-liberation2): "Courier"-like faces map to Liberation Mono, "Times"-like faces to
// Liberation Serif, every other face (Arial, Tahoma, ...) to Liberation Sans; weights of 600
// and above take the bold file, lfItalic the italic one, lfWidth scales horizontally (the
// average character width). What it omits: pens, brushes and shapes, palettes, escapement,
// other DIB depths, DT_EXPANDTABS (tabs are spaces), ellipses, kerning.
// GetDC of any window (or null, the screen) gives a device context without a bitmap: text
// measured there uses the same fonts; drawing on it draws nothing. All calls are thread-safe.

#define BI_RGB 0L
#define DIB_RGB_COLORS 0

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;  // positive: bottom-up rows; negative: top-down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};

#define LF_FACESIZE 32
struct LOGFONTW {
  LONG lfHeight;  // < 0: character height in pixels; > 0: cell height; 0: default (12)
  LONG lfWidth;   // average character width in pixels; 0: the face's own proportions
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
using LPLOGFONTW = LOGFONTW*;

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900
#define DEFAULT_CHARSET 1
#define ANSI_CHARSET 0
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0
#define FF_SWISS 0x20

// Stock objects.
#define WHITE_BRUSH 0
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

// Background modes.
#define TRANSPARENT 1
#define OPAQUE 2

// DrawTextW formats.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_EDITCONTROL 0x00002000

#define CLR_INVALID 0xFFFFFFFFu

HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// A DIB section of 24 or 32 bits per pixel (BI_RGB), rows padded to 4 bytes, zero-filled; *bits
// receives the pixels. Null (and *bits null) for other formats or sizes above 16384.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// Selects a bitmap or font into a memory device context and returns the previous one of that kind.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes a bitmap or font; stock objects and objects still selected stay (FALSE).
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int object);
// Bitmaps and fonts are GDI objects: these overloads stand for the system's implicit conversion.
inline HGDIOBJ SelectObject(HDC dc, HBITMAP bitmap) { return SelectObject(dc, reinterpret_cast<HGDIOBJ>(bitmap)); }
inline HGDIOBJ SelectObject(HDC dc, HFONT font) { return SelectObject(dc, reinterpret_cast<HGDIOBJ>(font)); }
inline BOOL DeleteObject(HBITMAP bitmap) { return DeleteObject(reinterpret_cast<HGDIOBJ>(bitmap)); }
inline BOOL DeleteObject(HFONT font) { return DeleteObject(reinterpret_cast<HGDIOBJ>(font)); }
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
HFONT CreateFontIndirectW(const LOGFONTW* font);
// Draws or measures (DT_CALCRECT) text in the rectangle; returns the height of the text, or with
// DT_VCENTER or DT_BOTTOM (and DT_SINGLELINE) the offset from the rectangle's top to the bottom of
// the text; 0 on failure. count -1: the text is NUL-terminated.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rect, UINT format);
// Width and height of the first count characters; with fit, how many fit in maxExtent; with
// dx, the extent after each character.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, LPSIZE size);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size);

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
};
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
