// WndAvatarDownload: the DOWNLOAD screen: pictures of the club's collection offered as avatars.
#pragma once

#include "app/avatar_list_layout.h"
#include "app/wnd_compositor.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class K7MessageBox;
class LuSurface;
class WndLogin;

// One name of the club's picture list.
struct AvatarNameEntry {
  std::string name;  // as received
  BYTE marked = 0;
  BYTE loaded = 0;   // its reply arrived (a picture that did not decode stays without pictures)
};

// Run modally by the settings screen; ends with 1 after SET (the marked pictures were added to
// the avatar store in three sizes and the store saved once) or 2 (BACK, no sign-in, an error).
// Offline it signs in through a modal login first and drops that connection when it goes; during
// an online game it borrows the game's connection and hands the listener back to the game screen.
// The pictures of the page in view are asked for one at a time under a wait box that the network
// handlers end. User-interface thread only.
class WndAvatarDownload : public WndCompositor {
 public:
  enum ControlId : int {
    IDC_FIRST = 7,
    IDC_LAST = 8,
    IDC_NEXT = 9,
    IDC_PREVIOUS = 10,
    IDC_PAGE_LABEL = 11,
    IDC_TITLE_IMAGE = 13,
    IDC_LABEL_FRAME = 14,
    IDC_WARNING = 15,
  };
  // Results of the wait box.
  enum WaitResult : int {
    kPageDone = 1,
    kCancelled = 2,
    kConnectionLost = 100,
    kSignedInElsewhere = 200,
    kPassedOn = 300,
  };
  static constexpr int kWaitBoxId = 12;
  static constexpr int kMaxPages = 99;

  explicit WndAvatarDownload(LumCompositor* owner);
  ~WndAvatarDownload() override;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnSoftKeyRight(LumApp* app, int pressed) override;
  int OnNetMessage(Lum::LumNetClient* client, NetMessage* message) override;
  int OnNetError(Lum::LumNetClient* client, NetError* error) override;

  int OnFirstPage(LumApp* app, LumComponent* component, int code);
  int OnPreviousPage(LumApp* app, LumComponent* component, int code);
  int OnNextPage(LumApp* app, LumComponent* component, int code);
  int OnLastPage(LumApp* app, LumComponent* component, int code);
  int OnSet(LumApp* app, LumComponent* component, int code);
  int OnBack(LumApp* app, LumComponent* component, int code);
  int OnListSelChanged(LumApp* app, LumComponent* component, int code);

  // For tests.
  const std::vector<std::unique_ptr<AvatarNameEntry>>& GetNames() const { return m_names; }
  int GetPage() const { return m_page; }
  int GetPageCount() const { return m_pageCount; }
  K7MessageBox* GetWaitBox() const { return m_waitBox; }
  LuSurface* GetMediumPicture(size_t index) const {
    return index < m_medium.size() ? m_medium[index].get() : nullptr;
  }
  const AvatarListLayout::Controls& GetControls() const { return m_controls; }

 private:
  void Connect();
  void RequestPage();
  void ShowPage();
  void UpdateListMarks();
  void FreeImages();
  void DropPage(int page);
  void OnPictureNames(const NetMessage& message);
  void OnPictureData(const NetMessage& message);
  // Ends the wait box with the result (its progress stopped first).
  void EndWait(int result);
  void ShowOkBox(const WCHAR* text);
  void Repaint();
  size_t PageBegin(int page) const { return static_cast<size_t>(page - 1) * m_perPage; }
  size_t PageEnd(int page) const;
  bool PageComplete(int page) const;
  static std::u16string Key(const std::string& name);
  static bool OnlineGameRunning();

  bool m_holdDrawing = true;
  bool m_signedIn = false;      // the login screen ended with a sign-in
  WndLogin* m_login = nullptr;  // the modal login while it runs; owned by Connect's stack
  std::vector<std::unique_ptr<AvatarNameEntry>> m_names;
  bool m_haveNames = false;     // the name list has arrived
  std::vector<std::unique_ptr<LuSurface>> m_large, m_medium, m_small;  // indexed like the names
  K7MessageBox* m_waitBox = nullptr;  // the open wait box; owned by RequestPage's stack
  AppShapeImageListBox* m_list = nullptr;  // owned by a layer
  AvatarListLayout::Controls m_controls;
  int m_page = 1;
  int m_listPage = 0;
  int m_perPage = 15;
  int m_pageCount = 1;
  size_t m_currentIndex = 0;
  int m_completed = 0;
  size_t m_nextIndex = 0;
  std::array<int, kMaxPages + 1> m_received{};
};
