// The containers the art generator draws, one builder each.
#pragma once

#include "tools/artgen/paint.h"

#include <string>

namespace artgen {

void BuildSplashSkin(Sheet& s);      // 101
void BuildMainSkin(Sheet& s);        // 102 (the font strips come from fontstrip)
void BuildFacesSkin(Sheet& s);       // 105
void BuildSmileySkin(Sheet& s);      // 106
void BuildBackgroundSkin(Sheet& s);  // 141

// The program icon, size x size pixels (the caller destroys the surface).
cairo_surface_t* DrawIcon(int size);
// Writes the program icon, size x size pixels, as a PNG file.
bool WriteIconPng(const std::string& path, int size);
// Writes the program icon as the launcher's icon resources: icon-1.dib (32 x 32) and
// icon-2.dib (16 x 16), each a 256-colour device-independent bitmap with its transparency
// mask, and icon-group-101.bin, the group that lists them as icons 1 and 2.
bool WriteLauncherIcons(const std::string& dir);
// Writes the club server's starter pictures: portraits of 68 x 50 pixels as 24-bit BMP files
// (face01.bmp ...) into the folder, looks of their own beside the built-in avatars.
bool WriteClubPictures(const std::string& dir);

// The screen background, also painted behind the splash pictures.
void PaintBackground(cairo_t* cr, int w, int h);

}  // namespace artgen
