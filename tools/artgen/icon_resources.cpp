// The launcher's icon resources: the program icon as 256-colour bitmaps with a mask, and their group.
#include "tools/artgen/skins.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace artgen {

namespace {

using Rgb = std::array<int, 3>;

// A palette of at most 256 colours for the pixels: the pixels' own colours when they are few
// enough, else the mean colours of a median cut (the box with the widest channel is halved at
// its median until there are 256 boxes).
std::vector<Rgb> MakePalette(const std::vector<Rgb>& pixels) {
  std::map<Rgb, int> unique;
  for (const Rgb& p : pixels)
    ++unique[p];
  std::vector<Rgb> palette;
  if (unique.size() <= 256) {
    for (const auto& [colour, count] : unique)
      palette.push_back(colour);
    return palette;
  }
  std::vector<std::vector<Rgb>> boxes{pixels};
  while (boxes.size() < 256) {
    int best = -1, bestChannel = 0, bestRange = 0;
    for (size_t b = 0; b < boxes.size(); ++b) {
      for (int c = 0; c < 3; ++c) {
        auto [lo, hi] = std::minmax_element(boxes[b].begin(), boxes[b].end(),
                                            [c](const Rgb& x, const Rgb& y) { return x[c] < y[c]; });
        if ((*hi)[c] - (*lo)[c] > bestRange) {
          best = static_cast<int>(b);
          bestChannel = c;
          bestRange = (*hi)[c] - (*lo)[c];
        }
      }
    }
    if (best < 0)
      break;
    std::vector<Rgb>& box = boxes[best];
    std::sort(box.begin(), box.end(), [bestChannel](const Rgb& x, const Rgb& y) { return x[bestChannel] < y[bestChannel]; });
    std::vector<Rgb> upper(box.begin() + static_cast<long>(box.size() / 2), box.end());
    box.resize(box.size() / 2);
    boxes.push_back(std::move(upper));
  }
  for (const auto& box : boxes) {
    Rgb sum{0, 0, 0};
    for (const Rgb& p : box)
      for (int c = 0; c < 3; ++c)
        sum[c] += p[c];
    const int n = static_cast<int>(box.size());
    palette.push_back({(sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n});
  }
  return palette;
}

int Nearest(const std::vector<Rgb>& palette, const Rgb& p) {
  int best = 0, bestDistance = 1 << 30;
  for (size_t i = 0; i < palette.size(); ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c)
      d += (palette[i][c] - p[c]) * (palette[i][c] - p[c]);
    if (d < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

void Put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, unsigned v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The icon image: a bitmap header (height doubled for the mask), 256 palette entries (blue,
// green, red, 0), the 8-bit colour rows and the 1-bit mask rows (set: transparent), both
// bottom-up with rows padded to 4 bytes.
std::vector<uint8_t> IconImage(int size) {
  cairo_surface_t* surface = DrawIcon(size);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<Rgb> colours(static_cast<size_t>(size) * size);
  std::vector<bool> opaque(colours.size());
  std::vector<Rgb> shown;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const uint32_t argb = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
      const int a = static_cast<int>(argb >> 24);
      const size_t i = static_cast<size_t>(y) * size + x;
      opaque[i] = a >= 128;
      if (!opaque[i])
        continue;
      // Cairo stores premultiplied colour.
      Rgb c;
      for (int k = 0; k < 3; ++k)
        c[k] = std::min(255, ((static_cast<int>(argb >> (16 - 8 * k)) & 0xFF) * 255 + a / 2) / a);
      colours[i] = c;
      shown.push_back(c);
    }
  }
  cairo_surface_destroy(surface);
  std::vector<Rgb> palette = MakePalette(shown);
  palette.resize(256, Rgb{0, 0, 0});

  const int colourRow = (size + 3) / 4 * 4;
  const int maskRow = (size + 31) / 32 * 4;
  std::vector<uint8_t> out;
  Put32(out, 40);
  Put32(out, static_cast<unsigned>(size));
  Put32(out, static_cast<unsigned>(size * 2));
  Put16(out, 1);
  Put16(out, 8);
  Put32(out, 0);
  Put32(out, static_cast<unsigned>((colourRow + maskRow) * size));
  for (int i = 0; i < 4; ++i)
    Put32(out, 0);
  for (const Rgb& c : palette) {
    out.push_back(static_cast<uint8_t>(c[2]));
    out.push_back(static_cast<uint8_t>(c[1]));
    out.push_back(static_cast<uint8_t>(c[0]));
    out.push_back(0);
  }
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < colourRow; ++x) {
      const size_t i = static_cast<size_t>(y) * size + x;
      out.push_back(x < size && opaque[i] ? static_cast<uint8_t>(Nearest(palette, colours[i])) : 0);
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(maskRow), 0);
    for (int x = 0; x < size; ++x)
      if (!opaque[static_cast<size_t>(y) * size + x])
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) {
    std::fprintf(stderr, "artgen: cannot write %s\n", path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

bool WriteLauncherIcons(const std::string& dir) {
  // The group: reserved 0, type 1 (icons), the count, then per icon its width, height, colour
  // count (0: 256), a reserved byte, planes, bits per pixel, byte size and resource id.
  std::vector<uint8_t> group;
  Put16(group, 0);
  Put16(group, 1);
  Put16(group, 2);
  const int sizes[] = {32, 16};
  for (int id = 1; id <= 2; ++id) {
    const int size = sizes[id - 1];
    const std::vector<uint8_t> image = IconImage(size);
    if (!WriteFile(dir + "/icon-" + std::to_string(id) + ".dib", image))
      return false;
    group.push_back(static_cast<uint8_t>(size));
    group.push_back(static_cast<uint8_t>(size));
    group.push_back(0);
    group.push_back(0);
    Put16(group, 1);
    Put16(group, 8);
    Put32(group, static_cast<unsigned>(image.size()));
    Put16(group, static_cast<unsigned>(id));
  }
  return WriteFile(dir + "/icon-group-101.bin", group);
}

}  // namespace artgen
