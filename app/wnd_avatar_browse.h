// WndAvatarBrowse: the BROWSE screen: picture files of the documents folder offered as avatars.
#pragma once

#include "app/avatar_files.h"
#include "app/avatar_list_layout.h"
#include "app/wnd_compositor.h"

#include <memory>
#include <string>
#include <vector>

class AppText;
class LuSurface;

// Run modally by the settings screen; ends with 1 after SET (the marked pictures were added to
// the avatar store in three sizes and the store saved once) or 2 after BACK. The scan of
// "\My Documents" and its sub-folders starts after the first complete paint; thumbnails are made
// for the pages shown and kept for the screen's life. No network. User-interface thread only.
class WndAvatarBrowse : public WndCompositor {
 public:
  enum ControlId : int {
    IDC_PAGE_LABEL = 10,
    IDC_TITLE_IMAGE = 11,
    IDC_LABEL_FRAME = 12,
    IDC_FIRST = 7,
    IDC_PREVIOUS = 8,
    IDC_NEXT = 9,
    IDC_LAST = 16,
    IDC_MESSAGE = 18,
    IDC_WARNING = 20,
  };
  static constexpr UINT WM_AVATAR_SCAN = 19;
  static constexpr const WCHAR* kFolder = u"\\My Documents";

  explicit WndAvatarBrowse(LumElement* owner);
  ~WndAvatarBrowse() override;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnSoftKeyRight(LumApp* app, int pressed) override;

  int OnFirstPage(LumApp* app, LumComponent* component, int code);
  int OnPreviousPage(LumApp* app, LumComponent* component, int code);
  int OnNextPage(LumApp* app, LumComponent* component, int code);
  int OnLastPage(LumApp* app, LumComponent* component, int code);
  int OnSet(LumApp* app, LumComponent* component, int code);
  int OnBack(LumApp* app, LumComponent* component, int code);
  int OnListSelChanged(LumApp* app, LumComponent* component, int code);

  // Appends the usable pictures under the folder (AvatarFiles::Scan), repainting after each
  // sub-folder; false when the folder cannot be listed.
  bool ScanFolder(const std::u16string& folder);
  static int IsUsablePicture(const std::u16string& fullPath) { return AvatarFiles::IsUsablePicture(fullPath); }

  // For tests.
  const std::vector<std::unique_ptr<AvatarFileEntry>>& GetEntries() const { return m_entries; }
  int GetPage() const { return m_page; }
  int GetPageCount() const { return m_pageCount; }
  LuSurface* GetMediumThumbnail(size_t index) const {
    return index < m_medium.size() ? m_medium[index].get() : nullptr;
  }
  const AvatarListLayout::Controls& GetControls() const { return m_controls; }
  // Runs the scan now (what the posted WM_AVATAR_SCAN does after the first paint).
  void Scan();

 private:
  void LoadThumbnails(size_t index);
  void ShowPage();
  void UpdateListMarks();
  void GoToPage(int page);
  void UpdateSetState();
  void FreeEntries();
  void FreeImages();
  void Repaint();

  AppShapeImageListBox* m_list = nullptr;  // owned by a layer
  AvatarListLayout::Controls m_controls;
  AppText* m_message = nullptr;            // owned by a layer
  std::vector<std::unique_ptr<AvatarFileEntry>> m_entries;
  std::vector<std::unique_ptr<LuSurface>> m_large, m_medium, m_small;  // parallel to the entries
  int m_page = 1;
  int m_listPage = 0;  // the page whose items the list holds; 0 none
  int m_perPage = 15;
  int m_pageCount = 0;
  bool m_firstTime = true;
  bool m_waitText = false;
};
