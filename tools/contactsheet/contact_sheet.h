// What the contact sheet's two halves share: a picture read from a skin
// container, the container reader and the screen renderer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;
  uint32_t key = 0xFFFFFFFF;
  std::vector<uint8_t> bgr;
};

// Reads every entry of a skin container with its pixels (blue, green, red).
bool ReadContainer(const std::string& path, std::vector<Picture>& out);

// Lays the built pictures of <dir> out as the screens place them, one PNG a screen.
int RenderScreens(const std::string& dir, const std::string& prefix);
