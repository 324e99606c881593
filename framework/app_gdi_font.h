// The GDI font of the text controls: a font made from the LOGFONT fields, replacing an owned one.
#pragma once

#include "platform/win32.h"

// A GDI font from the LOGFONT fields; the face name is cut to 31 characters.
HFONT CreateAppGdiFont(const WCHAR* face, int height, int width, int weight, bool italic, bool underline,
                       bool strikeOut, int escapement, int orientation, BYTE charSet, BYTE outPrecision,
                       BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily);

// Deletes the font in *font, if any, and stores the new one there.
void ReplaceAppGdiFont(HFONT* font, const WCHAR* face, int height, int width, int weight, bool italic,
                       bool underline, bool strikeOut, int escapement, int orientation, BYTE charSet,
                       BYTE outPrecision, BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily);
