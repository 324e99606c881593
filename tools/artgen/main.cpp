// artgen: draws every skin picture of the game into art sheets.
//
// Usage: artgen <font-dir> <out-dir>
//        artgen --launcher-icons <out-dir>
// Writes art-101.sheet, art-102.sheet, art-105.sheet, art-106.sheet and
// art-141.sheet (the main skin's font strips come from fontstrip), and the
// program icon as icon-103-32.png and icon-103-16.png. With --launcher-icons it
// writes only the launcher's icon resources (see WriteLauncherIcons).
#include "tools/artgen/skins.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: artgen <font-dir> <out-dir>\n       artgen --launcher-icons <out-dir>\n       artgen --club-pictures <out-dir>\n");
    return 2;
  }
  if (std::string(argv[1]) == "--launcher-icons") return artgen::WriteLauncherIcons(argv[2]) ? 0 : 1;
  if (std::string(argv[1]) == "--club-pictures") return artgen::WriteClubPictures(argv[2]) ? 0 : 1;
  if (!artgen::LoadFonts(argv[1])) {
    fprintf(stderr, "artgen: cannot open Liberation Sans in %s\n", argv[1]);
    return 1;
  }
  const std::string out = argv[2];
  struct Build {
    int id;
    void (*build)(artgen::Sheet&);
  };
  const Build builds[] = {{101, artgen::BuildSplashSkin},
                          {102, artgen::BuildMainSkin},
                          {105, artgen::BuildFacesSkin},
                          {106, artgen::BuildSmileySkin},
                          {141, artgen::BuildBackgroundSkin}};
  for (const Build& b : builds) {
    artgen::Sheet sheet;
    b.build(sheet);
    if (!sheet.Write(out + "/art-" + std::to_string(b.id) + ".sheet")) return 1;
  }
  // The program icon (resource 103) in its two sizes.
  for (int size : {32, 16}) {
    if (!artgen::WriteIconPng(out + "/icon-103-" + std::to_string(size) + ".png", size)) return 1;
  }
  return 0;
}
