// The GDI font of the text controls: a font made from the LOGFONT fields, replacing an owned one.
#include "framework/app_gdi_font.h"

#include <cstring>

// Builds GDI fonts from separate LOGFONT values and swaps them into a handle the caller owns.
// ReplaceAppGdiFont deletes what the handle holds and calls CreateAppGdiFont for the successor;
// deleting the last font is left to the caller.
HFONT CreateAppGdiFont(const WCHAR* face, int height, int width, int weight, bool italic, bool underline,
                       bool strikeOut, int escapement, int orientation, BYTE charSet, BYTE outPrecision,
                       BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily) {
  LOGFONTW lf;
  // The zeros also terminate the face name, since the loop below writes at most 31 of its 32
  // characters.
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  for (int i = 0; i < 31 && face && face[i]; ++i)
    lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

void ReplaceAppGdiFont(HFONT* font, const WCHAR* face, int height, int width, int weight, bool italic,
                       bool underline, bool strikeOut, int escapement, int orientation, BYTE charSet,
                       BYTE outPrecision, BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily) {
  // A null handle means no font yet. If creation fails, *font ends up null rather than keeping the
  // deleted handle.
  if (*font)
    DeleteObject(reinterpret_cast<HGDIOBJ>(*font));
  *font = CreateAppGdiFont(face, height, width, weight, italic, underline, strikeOut, escapement, orientation,
                           charSet, outPrecision, clipPrecision, quality, pitchAndFamily);
}
