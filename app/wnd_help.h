// WndHelp: the HELP screen: the help document by chapter in the help viewer, with line scrolling.
#pragma once

#include "app/wnd_compositor.h"

#include <string>

class AppButton;
class AppRadioButton;
namespace HelpBox {
class HelpBox;
}

// Run modally by the main menu and destroyed when it returns; every visit starts at chapter 1.
// Reads only its resources: the help document ("XML" 107, our own but read defensively) and the
// client version (string 3) that replaces the document's first "/*b##*/".
class WndHelp : public WndCompositor {
 public:
  enum ControlId : int {
    IDC_TITLE = 2,
    IDC_SCROLL_UP = 6,
    IDC_SCROLL_DOWN = 7,
    IDC_BACK = 8,
    IDC_VIEWER = 11,
    IDC_FRAME = 12,
    IDC_CHAPTER1 = 21,  // 21 to 26
  };
  static constexpr int kChapters = 6;
  static constexpr int kDocumentId = 107;
  static constexpr UINT IDS_CLIENT_VERSION = 3;

  explicit WndHelp(LumElement* owner);
  ~WndHelp() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnSoftKeyLeft(LumApp* app, int pressed) override;

  int OnChapterClicked(LumApp* app, LumComponent* button, int code);
  int OnScrollUp(LumApp* app, LumComponent* button, int code);
  int OnScrollDown(LumApp* app, LumComponent* button, int code);
  int OnBack(LumApp* app, LumComponent* button, int code);

  // The document as the viewer gets it: the resource's text (an odd last byte dropped; empty
  // when the resource is missing) with its first placeholder replaced by `version`.
  static std::u16string PrepareDocument(const uint8_t* data, size_t size, const std::u16string& version);
  // The document from the program's resources with the version from its string table.
  static std::u16string LoadDocument();

  HelpBox::HelpBox* GetViewer() const { return m_viewer; }

 private:
  void UpdateArrows();

  HelpBox::HelpBox* m_viewer = nullptr;  // the controls are owned by their layers
  AppButton* m_up = nullptr;
  AppButton* m_down = nullptr;
  AppRadioButton* m_chapters[kChapters] = {};
};
