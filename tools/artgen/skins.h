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

// Writes the program icon, size x size pixels, as a PNG file.
bool WriteIconPng(const std::string& path, int size);

// The screen background, also painted behind the splash pictures.
void PaintBackground(cairo_t* cr, int w, int h);

}  // namespace artgen
