// Benchmark: the shipped help document read and its longest chapter laid out, with the game's fonts.
#include "app/help_box.h"

#include "framework/lum_font_buffer.h"
#include "framework/lum_skin.h"
#include "platform/resources.h"
#include "resources/embedded/embedded_resources.h"
#include "resources/font_table.h"
#include "resources/resource_names.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Measures how long a new help box takes to parse the whole help document and lay out its longest
// page. Fixture loads the skin, the fonts and the document text once, and Shared keeps it for the
// process, so that loading stays out of the timing. Each box borrows the fixture's skin and fonts
// and so must not outlive it.
struct Fixture {
  Fixture() {
    res::HasEmbeddedResources();
    skin.Load(nullptr, res::kSkinMain);
    for (const res::BitmapFontSpec& spec : res::kBitmapFonts) {
      // This value stays in force if GetColor does not write a colour for the entry.
      COLORREF key = 0xFFFFFFFFu;
      skin.GetColor(spec.entry, &key);
      fonts.emplace_back(spec.name, std::make_unique<LumFontBuffer>(skin.GetImage(spec.entry), spec.chars,
                                                                    spec.separator, key));
    }
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(res::kHelpDocument), reinterpret_cast<LPCWSTR>(u"XML"));
    text = HelpBox::TextFromBytes(static_cast<const uint8_t*>(LockResource(LoadResource(nullptr, found))),
                                  SizeofResource(nullptr, found));
  }
  LumFontBuffer* Font(const char* name) {
    for (auto& [n, f] : fonts)
      if (n == name) return f.get();
    // An unknown name gives null, which Box would pass straight to AddFont.
    return nullptr;
  }
  std::unique_ptr<HelpBox::HelpBox> Box() {
    auto box = std::make_unique<HelpBox::HelpBox>(11, 15, 38, 213, 255, 20, 47, 210, 254, nullptr, nullptr);
    box->SetSkin(&skin, nullptr);
    box->AddFont(Font("HelpText"), u"Arial_24");
    box->AddFont(Font("HelpTextBold"), u"Arial_24_B");
    // The italic name gets the bold font, and both title names below share one font.
    box->AddFont(Font("HelpTextBold"), u"Arial_24_I");
    box->AddFont(Font("HelpTitle"), u"Arial_32");
    box->AddFont(Font("HelpTitle"), u"Arial_32_B");
    return box;
  }

  // Declared before the fonts, so destroyed after them: the fonts are built from its images.
  LumSkin skin;
  std::vector<std::pair<std::string, std::unique_ptr<LumFontBuffer>>> fonts;
  std::u16string text;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

// The page with the most body lines.
int LongestPage(HelpBox::HelpBox& box) {
  // The strict comparison keeps the first of equal pages: body line counts of 4, 9 and 9 give page
  // 1. Without pages the result is 0.
  int best = 0;
  size_t most = 0;
  for (int page = 0; page < box.GetPageCount(); ++page) {
    box.ShowPage(page, nullptr, false);
    if (box.GetBodyLines().size() > most) {
      most = box.GetBodyLines().size();
      best = page;
    }
  }
  return best;
}

void BM_HelpReadAndLayOutLongestChapter(benchmark::State& state) {
  Fixture& f = Shared();
  // The search lays out each page in turn, so it runs before the timing, on a box of its own that
  // is gone when the loop starts.
  int longest = 0;
  {
    auto box = f.Box();
    box->LoadXml(f.text.data(), static_cast<int>(f.text.size()));
    longest = LongestPage(*box);
  }
  // A new box each time makes every iteration include the parse.
  for (auto _ : state) {
    auto box = f.Box();
    box->LoadXml(f.text.data(), static_cast<int>(f.text.size()));
    box->ShowPage(longest, nullptr, false);
    benchmark::DoNotOptimize(box->GetBodyLines().size());
  }
}
BENCHMARK(BM_HelpReadAndLayOutLongestChapter)->Unit(benchmark::kMillisecond);

}  // namespace
