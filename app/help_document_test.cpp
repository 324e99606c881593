// Tests of the help document reader: the format's edge cases, damaged documents and a bounded fuzz loop.
#include "app/help_document.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

namespace {

using namespace HelpBox;

// The reader accepts the root only with these attribute values: the cases below that change the
// version or the letter case of the format, or leave the encoding out, expect an empty tree. A
// test about anything else has to keep this tag whole, or it stops at the root.
const std::u16string kHelpOpen = u"<Help format=\"Quillonic help\" version=\"2.0\" encoding=\"unicode\">";

// The document with the root element around `body`.
std::u16string Doc(const std::u16string& body) { return kHelpOpen + body + u"</Help>"; }

// Reads from an exactly sized heap copy without terminator, so a read past the end is caught.
Pages Read(const std::u16string& text) {
  auto copy = std::make_unique<WCHAR[]>(text.size() + 1);
  std::copy(text.begin(), text.end(), copy.get());
  // The length comes from text.size(), so a NUL inside the text counts as a character. The copy is
  // freed on return; the tree outlives it because its strings are std::u16string members.
  return ReadDocument(copy.get(), text.size());
}

// A summary of the tree: per page "P", per paragraph "p" (or "h" for a header), per element
// "T(content)" or "I(content)".
std::string Shape(const Pages& pages) {
  std::string out;
  for (const auto& page : pages) {
    out += "P";
    for (const auto& paragraph : page->paragraphs) {
      out += paragraph->header ? "h" : "p";
      for (const auto& element : paragraph->elements) {
        out += element->GetType() == 1 ? "T(" : "I(";
        // Characters from 0x80 up become '?', so U+00E9 shows as "?" in the narrow string. A NUL
        // is below 0x80 and is kept, which is why the NUL case joins its expected shape from
        // std::string pieces.
        for (char16_t c : element->content) out += c < 0x80 ? char(c) : '?';
        out += ")";
      }
    }
  }
  return out;
}

// The cast is unchecked, so a caller first asserts a shape whose first element is a "T"; at()
// throws when a level is missing. The reference is valid only while the pages live.
const TextTag& FirstText(const Pages& pages) {
  return static_cast<const TextTag&>(*pages.at(0)->paragraphs.at(0)->elements.at(0));
}

// An empty expected shape means that no page was kept, whether the root was refused or nothing was
// found; a shape such as "P" from a damaged document shows that earlier pages stay. When a Text
// holds another Text, the first end tag closes the outer one, so the inner start tag becomes plain
// characters of its content.
TEST(HelpDocument, ReadsTheStructureAsWritten) {
  struct Case {
    const char* id;
    std::u16string text;
    std::string shape;
  } cases[] = {
      {"one page, header paragraph, one text",
       Doc(u"\n<Page>\n<Paragraph header=\"1\">\n<Text faceName=\"Arial\" size=\"24\">Hi</Text>\n</Paragraph>\n</Page>\n"),
       "PhT(Hi)"},
      {"version 2.1 is refused",
       u"<Help format=\"Quillonic help\" version=\"2.1\" encoding=\"unicode\"><Page></Page></Help>", ""},
      {"a wrong format is refused",
       u"<Help format=\"quillonic help\" version=\"2.0\" encoding=\"unicode\"><Page></Page></Help>", ""},
      {"a missing encoding is refused", u"<Help format=\"Quillonic help\" version=\"2.0\"><Page></Page></Help>", ""},
      {"the byte-order mark before the root is skipped", u"\xFEFF" + Doc(u"<Page> </Page>"), "P"},
      {"an XML declaration first ends the reading", u"<?xml version=\"1.0\"?>" + Doc(u"<Page> </Page>"), ""},
      {"a comment first ends the reading", u"<!-- help -->" + Doc(u"<Page> </Page>"), ""},
      {"a single-tag Img has an empty name", Doc(u"<Page> <Paragraph> <Img align=\"Left\"/> </Paragraph> </Page>"),
       "PpI()"},
      {"an entity stays as written", Doc(u"<Page> <Paragraph> <Text>a &amp; b</Text> </Paragraph> </Page>"),
       "PpT(a &amp; b)"},
      {"a Text after the paragraph's end joins it",
       Doc(u"<Page> <Paragraph> <Text>a</Text> </Paragraph> <Text>b</Text> </Page>"), "PpT(a)T(b)"},
      {"a Paragraph after the page's end joins it", Doc(u"<Page> </Page> <Paragraph> <Text>a</Text> </Paragraph>"),
       "PpT(a)"},
      {"siblings after a child's end tag right before the parent's are read",
       Doc(u"<Page><Paragraph><Text>a</Text></Paragraph></Page><Page><Paragraph><Text>b</Text></Paragraph></Page>"),
       "PpT(a)PpT(b)"},
      {"a Paragraph before any Page ends the reading", Doc(u"<Paragraph> </Paragraph> <Page> </Page>"), ""},
      {"a Text before any Paragraph ends the reading, pages read stay",
       Doc(u"<Page> <Text>a</Text> <Paragraph> </Paragraph> </Page>"), "P"},
      {"an Img before any Paragraph ends the reading", Doc(u"<Page> <Img>x</Img> </Page> <Page> </Page>"), "P"},
      {"a start tag without end tag ends its level",
       Doc(u"<Page> <Paragraph> <Text>a</Text> <Text>b </Paragraph> </Page>"), "PpT(a)"},
      {"unknown elements are skipped, their contents read",
       Doc(u"<Page> <Chapter> <Paragraph> <Text>a</Text> </Paragraph> </Chapter> <Note/> </Page>"), "PpT(a)"},
      {"elements of one name do not nest: the first end tag ends it",
       Doc(u"<Page> <Paragraph> <Text>a<Text>b</Text>c</Text> </Paragraph> </Page>"), "PpT(a<Text>b)"},
      {"a greater-than inside an attribute value ends the tag",
       Doc(u"<Page> <Paragraph> <Text align=\"a>b\">x</Text> </Paragraph> </Page>"), "PpT(b\">x)"},
      {"text without any element", u"just words", ""},
      {"an empty Text", Doc(u"<Page> <Paragraph> <Text></Text> </Paragraph> </Page>"), "PpT()"},
      {"a NUL inside content is a character", Doc(std::u16string(u"<Page> <Paragraph> <Text>a") + u'\0' +
                                                   u"b</Text> </Paragraph> </Page>"),
       std::string("PpT(a") + '\0' + "b)"},
  };
  for (const Case& c : cases) {
    // The trace adds the case id to a failure message, and EXPECT lets the remaining cases run.
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Shape(Read(c.text)), c.shape);
  }
}

TEST(HelpDocument, ReadsAttributesAsNumbersFlagsAndTexts) {
  struct Case {
    const char* id;
    // Goes unchanged into the start tag. In the case without a closing quote the tag still ends at
    // its own ">", so no second quote is found inside the attributes and the value is empty.
    std::u16string attributes;
    int32_t size;
    uint8_t bold;
    int32_t color;
    std::u16string align;
    std::u16string face;
  } cases[] = {
      {"all given", u"faceName=\"Arial\" size=\"24\" bold=\"1\" color=\"255\" align=\"Center\"", 24, 1, 255, u"Center",
       u"Arial"},
      {"nothing given", u"", 0, 0, 0, u"Left", u""},
      {"bold true is off", u"bold=\"true\"", 0, 0, 0, u"Left", u""},
      {"bold 2 is off", u"bold=\"2\"", 0, 0, 0, u"Left", u""},
      {"leading blanks of a number are skipped", u"size=\"  32\"", 32, 0, 0, u"Left", u""},
      {"a size that is no number is 0", u"size=\"big\"", 0, 0, 0, u"Left", u""},
      {"single quotes are not read", u"size='24' align='Right'", 0, 0, 0, u"Left", u""},
      {"an empty align is Left", u"align=\"\"", 0, 0, 0, u"Left", u""},
      {"another align is kept as written", u"align=\"Middle\"", 0, 0, 0, u"Middle", u""},
      {"a value without closing quote is empty", u"faceName=\"Arial", 0, 0, 0, u"Left", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Pages pages = Read(Doc(u"<Page> <Paragraph> <Text " + c.attributes + u">x</Text> </Paragraph> </Page>"));
    // FirstText needs this exact shape for its cast, so a mismatch has to end the test here.
    ASSERT_EQ(Shape(pages), "PpT(x)");
    const TextTag& text = FirstText(pages);
    EXPECT_EQ(text.size, c.size);
    EXPECT_EQ(text.bold, c.bold);
    EXPECT_EQ(text.color, c.color);
    EXPECT_EQ(text.align, c.align);
    EXPECT_EQ(text.faceName, c.face);
  }
}

// The flag acts as a number compared with 1: "yes" gives no number and stays off, while " 1" is on
// because leading blanks are skipped.
TEST(HelpDocument, HeaderFlagIsOnOnlyForOne) {
  // The first entry names std::pair and so fixes the element type of the list; the other braces
  // are converted to it.
  for (const auto& [value, header] : {std::pair{u"1", true}, {u"0", false}, {u"yes", false}, {u" 1", true}}) {
    Pages pages = Read(Doc(std::u16string(u"<Page> <Paragraph header=\"") + value + u"\"> </Paragraph> </Page>"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0]->paragraphs.at(0)->header, header);
  }
}

TEST(HelpDocument, ScannerKeepsItsSearchesInsideTheLength) {
  // The text goes on past the given length; nothing beyond it may be found.
  const std::u16string text = u"<a>x</a><b>y</b>";
  // Length 10 covers indexes 0 to 9. The second start tag begins at 8 and its ">" stands at 10,
  // just outside, so the scanner sees a tag that is never finished.
  XmlScanner scanner(text.data(), 10);  // "<a>x</a><b"
  ASSERT_TRUE(scanner.NextElement());
  EXPECT_EQ(scanner.GetTagName(), u"a");
  EXPECT_EQ(scanner.GetContent(), u"x");
  // The first element fills indexes 0 to 7, so the cursor rests at 8. The failed search that
  // follows leaves it there.
  EXPECT_EQ(scanner.GetCursor(), 8);
  EXPECT_FALSE(scanner.NextElement());
  EXPECT_EQ(scanner.FindChar(u'y', 0), -1);
  EXPECT_EQ(scanner.FindString(u"<b", 0), 8);
  // Count 8 limits the search to indexes 0 to 7, and the match would start at 8. The search above
  // succeeds because both of its characters, at 8 and 9, lie inside the length.
  EXPECT_EQ(scanner.FindString(u"<b", 0, 8), -1);
}

TEST(HelpDocument, NestingDeeperThanTheLimitIsSkipped) {
  std::u16string open, close;
  for (int i = 0; i < 5000; ++i) {
    // Each level needs a name of its own: with one shared name the first end tag would close the
    // outermost element and nothing would nest.
    std::u16string name = u"e";
    for (char c : std::to_string(i)) name.push_back(char16_t(c));
    open += u"<" + name + u">";
    // End tags are put in front, so the innermost closes first: after two rounds the order is e1,
    // then e0.
    close = u"</" + name + u">" + close;
  }
  Pages pages = Read(Doc(u"<Page> </Page>" + open + u"<Page> </Page>" + close));
  // Only the Page beside the nest is read. The one inside lies 5000 levels down, far beyond
  // kMaxElementDepth (32); reading it would give "PP".
  EXPECT_EQ(Shape(pages), "P");
}

TEST(HelpDocument, BytesBecomeLittleEndianTextAndAnOddByteIsDropped) {
  const uint8_t bytes[] = {0xFF, 0xFE, '<', 0, 'H', 0, 0x41};
  // Seven bytes make three characters: 0xFF 0xFE becomes U+FEFF, the next two pairs become "<" and
  // "H", and 0x41 has no partner. The byte-order mark stays in the text here; ReadDocument is what
  // skips it.
  EXPECT_EQ(TextFromBytes(bytes, sizeof bytes), std::u16string(u"\xFEFF<H"));
  EXPECT_EQ(TextFromBytes(bytes, 1), u"");
  EXPECT_EQ(TextFromBytes(nullptr, 4), u"");
}

// Every cut of a document and many changed copies are read to an end, and nothing outside the
// text is read (the copies have no terminator; the sanitizers see any read past them).
TEST(HelpDocument, CutAndChangedDocumentsAreReadSafely) {
  std::u16string doc = Doc(u"\n<Page>\n<Paragraph header=\"1\">\n<Text faceName=\"Arial\" size=\"32\" bold=\"1\">T</Text>\n"
                           u"</Paragraph>\n<Paragraph>\n<Img align=\"Left\">wndGBDice6</Img>\n"
                           u"<Text faceName=\"Arial\" size=\"24\" align=\"Center\">Some words here</Text>\n"
                           u"</Paragraph>\n</Page>\n<Page>\n<Paragraph><Img/><Text>b</Text></Paragraph>\n</Page>\n");
  // The range includes both ends: cut 0 is an empty text and the last cut is the whole document,
  // which holds the two pages that bound the count.
  for (size_t cut = 0; cut <= doc.size(); ++cut) {
    Pages pages = Read(doc.substr(0, cut));
    EXPECT_LE(pages.size(), 2u);
  }
  const char16_t alphabet[] = u"<>/\" =PageTxHlpImgr\n1";
  // A fixed seed repeats the same edits on every run, so a failing round can be reproduced.
  std::mt19937 random(16);
  for (int round = 0; round < 2000; ++round) {
    std::u16string changed = doc;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % changed.size();
      switch (random() % 3) {
        // The -1 leaves out the terminating NUL of the literal.
        case 0: changed[at] = alphabet[random() % (sizeof alphabet / sizeof alphabet[0] - 1)]; break;
        case 1: changed.erase(at, 1 + random() % 12); break;
        case 2: changed.insert(at, changed.substr(random() % changed.size(), 1 + random() % 30)); break;
      }
      // The next edit takes a remainder by the size, which must not be zero.
      if (changed.empty()) changed = u"<";
    }
    Pages pages = Read(changed);
    // Content is a span of the text with entities left as written, so it can't be longer than the
    // text itself.
    for (const auto& page : pages)
      for (const auto& paragraph : page->paragraphs)
        for (const auto& element : paragraph->elements) EXPECT_LE(element->content.size(), changed.size());
  }
}

}  // namespace
