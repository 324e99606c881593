// HelpFonts: font choice of the help screen and the help document check.
#include "resources/help_fonts.h"

#include "resources/font_table.h"
#include "resources/resource_names.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace res {

// Chooses a bitmap font for a run of help text and checks a help document against the fonts and
// pictures that exist. The check pulls elements out by plain text search, reads their attributes,
// asks HelpFontFor for the font of each Text element and tests every character with FontHasChar.
// Findings are returned as messages, and an empty list means none were found. An unknown font name
// falls back to the first entry of kBitmapFonts.
static const BitmapFontSpec& FontNamed(const char* name) {
  for (const BitmapFontSpec& f : kBitmapFonts)
    if (strcmp(f.name, name) == 0) return f;
  return kBitmapFonts[0];
}

// Keeps ASCII and turns each other code unit into one '?', so the length stays the same.
static std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

// Builds a key from face, size and style suffixes in the fixed order _B, _I, _U. Arial, 24, bold
// gives "Arial_24_B" and so HelpTextBold. A combination outside the table, such as bold with
// italic, takes the map's first key in sort order, "Arial_24", and so HelpText. A new key sorting
// before it would change that fallback.
const BitmapFontSpec& HelpFontFor(const std::u16string& face, long size, bool bold, bool italic, bool underline) {
  static const std::map<std::string, const char*> kKeys = {{"Arial_24", "HelpText"},
                                                            {"Arial_24_B", "HelpTextBold"},
                                                            {"Arial_24_I", "HelpTextBold"},
                                                            {"Arial_32", "HelpTitle"},
                                                            {"Arial_32_B", "HelpTitle"}};
  std::string key = Narrow(face) + "_" + std::to_string(size);
  if (bold) key += "_B";
  if (italic) key += "_I";
  if (underline) key += "_U";
  auto it = kKeys.find(key);
  return FontNamed(it != kKeys.end() ? it->second : kKeys.begin()->second);
}

bool FontHasChar(const BitmapFontSpec& font, char16_t c) {
  // Widening through uint8_t lets the byte 0xA9 match U+00A9 even where char is signed.
  for (const char* p = font.chars; *p; ++p)
    if (char16_t(uint8_t(*p)) == c) return true;
  return false;
}

namespace {

// The value of attribute `name` in a tag's attribute text, as the help reader
// takes it: the text between the two double quotes after the first occurrence.
std::u16string Attribute(const std::u16string& attrs, const std::u16string& name) {
  size_t at = attrs.find(name);
  if (at == std::u16string::npos) return u"";
  size_t q1 = attrs.find(u'"', at);
  if (q1 == std::u16string::npos) return u"";
  size_t q2 = attrs.find(u'"', q1 + 1);
  if (q2 == std::u16string::npos) return u"";
  return attrs.substr(q1 + 1, q2 - q1 - 1);
}

// Empty or non-numeric text gives 0, so a missing bold, italic or underline attribute counts as
// off.
long Number(const std::u16string& s) { return strtol(Narrow(s).c_str(), nullptr, 10); }

struct Element {
  std::u16string name, attrs, content;
};

// All elements of one name, with attribute text and content.
std::vector<Element> Elements(const std::u16string& text, const std::u16string& name) {
  std::vector<Element> out;
  const std::u16string open = u"<" + name, close = u"</" + name + u">";
  // Resumes one character after the last match, not after the element's end, so elements nested in
  // others are found too.
  for (size_t at = text.find(open); at != std::u16string::npos; at = text.find(open, at + 1)) {
    // The character after the name rules out longer names: a search for "Page" must not take
    // "<Pages>".
    char16_t after = at + open.size() < text.size() ? text[at + open.size()] : u'\0';
    if (after != u' ' && after != u'>' && after != u'/') continue;
    size_t gt = text.find(u'>', at);
    if (gt == std::u16string::npos) break;
    Element e;
    e.name = name;
    e.attrs = text.substr(at + open.size(), gt - at - open.size());
    // A self-closing tag keeps empty content. Otherwise the content runs to the first closing tag
    // of that name, and a missing one ends the search with the elements found so far.
    if (text[gt - 1] != u'/') {
      size_t end = text.find(close, gt);
      if (end == std::u16string::npos) break;
      e.content = text.substr(gt + 1, end - gt - 1);
    }
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

std::vector<std::string> CheckHelpDocument(const std::u16string& text) {
  std::vector<std::string> problems;
  std::vector<Element> roots = Elements(text, u"Help");
  // Without a single root there are no attributes to judge, so the remaining checks are skipped.
  if (roots.size() != 1) {
    problems.push_back("the document needs exactly one Help element");
    return problems;
  }
  const std::u16string& a = roots[0].attrs;
  if (Attribute(a, u"format") != u"Quillonic help" || Attribute(a, u"version") != u"2.0" ||
      Attribute(a, u"encoding") != u"unicode")
    problems.push_back("the Help element's format, version and encoding attributes are not the reader's");
  size_t pages = Elements(text, u"Page").size();
  if (pages != 6) problems.push_back("the document has " + std::to_string(pages) + " pages, not 6");
  size_t version = text.find(u"Version 2.0 (Build /*b##*/)");
  // The second search finds the first placeholder anywhere in the text; a position before the
  // version line means that another one precedes it.
  if (version == std::u16string::npos || text.find(u"/*b##*/") < version)
    problems.push_back("the first placeholder is not in the line \"Version 2.0 (Build /*b##*/)\"");
  for (const Element& t : Elements(text, u"Text")) {
    const BitmapFontSpec& font =
        HelpFontFor(Attribute(t.attrs, u"faceName"), Number(Attribute(t.attrs, u"size")),
                    Number(Attribute(t.attrs, u"bold")) == 1, Number(Attribute(t.attrs, u"italic")) == 1,
                    Number(Attribute(t.attrs, u"underline")) == 1);
    std::u16string content = t.content;
    // The version number replaces the placeholder before the text is shown.
    size_t ph = content.find(u"/*b##*/");
    // The placeholder is 7 characters long. Its replacement is checked like the rest, so the font
    // also needs the digits 3 and 2.
    if (ph != std::u16string::npos) content.replace(ph, 7, u"32");
    for (char16_t c : content) {
      // Reports each occurrence, so a repeated character gives repeated messages. Line breaks are
      // reported too, as no font lists them.
      if (!FontHasChar(font, c)) {
        char buf[160];
        snprintf(buf, sizeof buf, "character U+%04X is not in font %s (text \"%.40s\")", unsigned(c), font.name,
                 Narrow(t.content).c_str());
        problems.push_back(buf);
      }
    }
  }
  for (const Element& img : Elements(text, u"Img")) {
    std::string name = Narrow(img.content);
    bool found = false;
    // The name must equal an entry exactly, including case and any spaces around it; the loop
    // stops at the first match.
    for (size_t i = 0; i < kMainSkinEntriesCount && !found; ++i) found = name == kMainSkinEntries[i];
    if (!found) problems.push_back("picture \"" + name + "\" is not a main-skin entry");
  }
  return problems;
}

}  // namespace res
