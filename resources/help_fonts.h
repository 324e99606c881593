// HelpFonts: which bitmap font the help screen draws a Text element with, and
// a check of the help document against the fonts' characters.
#pragma once

#include <string>
#include <vector>

namespace res {

struct BitmapFontSpec;

// The font for a Text element's face, size and style, as the help screen
// registers its keys ("Arial_24" and so on); unregistered keys fall back to
// the key that sorts first, "Arial_24".
const BitmapFontSpec& HelpFontFor(const std::u16string& face, long size, bool bold, bool italic, bool underline);

// Whether the font's strip holds the character (its list is Latin-1).
bool FontHasChar(const BitmapFontSpec& font, char16_t c);

// Checks the help document (UTF-16, without byte-order mark): the root with
// its attributes, six pages, the version line, Text characters and Img names.
// Returns one line per problem; empty when the document is sound.
std::vector<std::string> CheckHelpDocument(const std::u16string& text);

}  // namespace res
