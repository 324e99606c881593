// WndAvatarBrowse: the folder scan, the thumbnails, paging, marks and SET.
#include "app/wnd_avatar_browse.h"

#include "app/avatar_picture.h"
#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "app/shell_ui.h"
#include "controls/app_shape_image_list_box.h"
#include "framework/app_button.h"
#include "framework/app_text.h"
#include "framework/lu_image.h"
#include "framework/lu_surface.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"

#include <algorithm>

namespace {

using Self = WndAvatarBrowse;
// Offers the pictures of a folder tree as avatars, one page of thumbnails at a time. The first
// paint posts WM_AVATAR_SCAN, Scan fills m_entries, and ShowPage loads one page of them into the
// list. The list knows only the selection of the page it holds, so UpdateListMarks copies it into
// the entries before the list is emptied or SET reads the marks. OnSet then adds copies of the
// marked pictures to the store and closes the screen.
template <int (Self::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<Self, Method>;

}  // namespace

WndAvatarBrowse::WndAvatarBrowse(LumElement* owner) : WndCompositor(1, 0, 0, 240, 320, owner) {
  const AvatarListLayout::Ids ids{IDC_TITLE_IMAGE, IDC_WARNING, IDC_LABEL_FRAME, IDC_PAGE_LABEL,
                                  IDC_FIRST,       IDC_PREVIOUS, IDC_NEXT,       IDC_LAST};
  m_controls = AvatarListLayout::Build(this, ids, u"BROWSE",
                                       u"USE THE CAMERA TO TAKE A PICTURE\n AND USE AS YOUR PICTURE.", 0);
  m_list = m_controls.list;
  m_list->SetHandler(this, kHandler<&Self::OnListSelChanged>);
  // At least 1, because Scan divides by it.
  m_perPage = std::max(1, m_list->GetColumns() * m_list->GetRows());
  m_message = new AppText(IDC_MESSAGE, 20, 60, 200, 200, this);
  m_message->CreateFont(u"Arial", 12, 5, 400, false, false, false, 0, 0, 0, 0, 0, 0, 0);
  m_message->SetColor(0);
  m_message->SetAlignment(37);
  AddComponent(6, m_message);
  m_controls.first->SetHandler(this, kHandler<&Self::OnFirstPage>);
  m_controls.previous->SetHandler(this, kHandler<&Self::OnPreviousPage>);
  m_controls.next->SetHandler(this, kHandler<&Self::OnNextPage>);
  m_controls.last->SetHandler(this, kHandler<&Self::OnLastPage>);
  m_controls.back->SetHandler(this, kHandler<&Self::OnBack>);
  m_controls.set->SetHandler(this, kHandler<&Self::OnSet>);
}

WndAvatarBrowse::~WndAvatarBrowse() {
  // The list was given bare pointers to the medium thumbnails, so it is emptied before the images
  // are freed.
  m_list->Clear();
  FreeEntries();
  FreeImages();
}

void WndAvatarBrowse::FreeEntries() { m_entries.clear(); }

void WndAvatarBrowse::FreeImages() {
  m_large.clear();
  m_medium.clear();
  m_small.clear();
}

void WndAvatarBrowse::Repaint() { ShellUi::DrawScreen(this); }

int WndAvatarBrowse::Draw(Lum::LumPainter* painter) {
  const int result = WndCompositor::Draw(painter);
  {
    Lum::LumClipScope bracket(painter, nullptr);
    // The wait text is painted over the finished screen, and again on each repaint during the
    // scan, until Scan clears the flag.
    if (m_waitText) {
      m_message->SetText(u"Please Wait...");
      m_message->SetVisible(true);
      m_message->Draw(painter);
    }
    Sleep(10);
  }
  // The scan starts once the first complete paint is on the display.
  if (m_firstTime) Lum::PostAppMessage(WM_AVATAR_SCAN, 0, 0);
  return result;
}

// Several paints may each post a scan message before the first one is served; the flag lets only
// the first do the work.
void WndAvatarBrowse::Scan() {
  if (!m_firstTime) return;
  // Cleared before the folder is read, since ScanFolder repaints as it goes and Draw would
  // otherwise post further scans.
  m_firstTime = false;
  ScanFolder(kFolder);
  m_page = 1;
  // Tells UpdateListMarks that the list holds no page yet, so the first ShowPage reads no marks
  // from it.
  m_listPage = 0;
  const int n = static_cast<int>(m_entries.size());
  // Rounds up: with 15 per page, 16 entries give 30 / 15 = 2 pages, and 0 entries give 14 / 15 =
  // 0.
  m_pageCount = (n + m_perPage - 1) / m_perPage;
  m_waitText = false;
  if (n > 0) {
    m_list->SetDisabled(false);
    ShowPage();
  } else {
    m_message->SetText(u"Folder is empty!");
    m_message->SetVisible(true);
    m_controls.set->SetDisabled(true);
    m_list->SetDisabled(true);
    Repaint();
  }
  // m_page is 1 here, so NEXT and LAST are both enabled exactly when there is a second page. BACK
  // is enabled even for an empty folder.
  m_controls.next->SetDisabled(m_pageCount < 2);
  m_controls.last->SetDisabled(!(m_page < m_pageCount));
  m_controls.back->SetDisabled(false);
  Repaint();
}

bool WndAvatarBrowse::ScanFolder(const std::u16string& folder) {
  const bool listed = AvatarFiles::Scan(folder, &m_entries, [this] { Repaint(); });
  // The new slots are null, which LoadThumbnails takes as not made yet.
  m_large.resize(m_entries.size());
  m_medium.resize(m_entries.size());
  m_small.resize(m_entries.size());
  m_message->SetVisible(false);
  return listed;
}

void WndAvatarBrowse::LoadThumbnails(size_t index) {
  // The large image stands for all three sizes. If it could not be made, the next visit to the
  // page tries again.
  if (index >= m_entries.size() || m_large[index]) return;
  AvatarPicture::Sizes sizes = AvatarFiles::MakeThumbnails(*m_entries[index]);
  m_large[index] = std::move(sizes.large);
  m_medium[index] = std::move(sizes.medium);
  m_small[index] = std::move(sizes.small);
}

// Must run while the list still holds page m_listPage, even though m_page may already name the
// next one. For page 2 of 16 entries at 15 per page it covers index 15 alone. Marks are
// overwritten both ways, so a cleared selection is remembered too.
void WndAvatarBrowse::UpdateListMarks() {
  if (m_listPage > 0) {
    const size_t begin = static_cast<size_t>(m_perPage) * (m_listPage - 1);
    const size_t end = std::min(m_entries.size(), begin + m_perPage);
    for (size_t i = begin; i < end; ++i) m_entries[i]->marked = m_list->IsItemSelected(m_entries[i]->fullPath.c_str());
  }
  m_listPage = m_page;
}

void WndAvatarBrowse::ShowPage() {
  // Saves the old page's marks first; Clear would lose them.
  UpdateListMarks();
  m_list->Clear();
  const size_t begin = static_cast<size_t>(m_perPage) * (m_page - 1);
  const size_t end = std::min(m_entries.size(), begin + m_perPage);
  for (size_t i = begin; i < end; ++i) {
    LoadThumbnails(i);
    const AvatarFileEntry& entry = *m_entries[i];
    // The full path is the item's key, by which selection is later queried and restored.
    m_list->AddImageItem(entry.fullPath.c_str(), entry.fileName.c_str(), m_medium[i].get(), static_cast<int>(i),
                         0xFFFFFFFF);
    if (entry.marked) m_list->SelectItem(entry.fullPath.c_str(), 1);
  }
  m_list->m_currentIndex = 0;
  AvatarListLayout::ShowPagePosition(m_controls, m_page, m_pageCount);
  Repaint();
}

void WndAvatarBrowse::GoToPage(int page) {
  // PREVIOUS on page 1 stays on page 1. The inner max keeps the upper bound from falling below the
  // lower one when there are no pages, as std::clamp requires.
  m_page = std::clamp(page, 1, std::max(1, m_pageCount));
  ShowPage();
}

void WndAvatarBrowse::UpdateSetState() { m_controls.set->SetDisabled(m_list->GetSelectionCount() <= 0); }

int WndAvatarBrowse::OnFirstPage(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  GoToPage(1);
  return 1;
}

int WndAvatarBrowse::OnPreviousPage(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  m_waitText = false;
  GoToPage(m_page - 1);
  return 1;
}

int WndAvatarBrowse::OnNextPage(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  m_waitText = false;
  GoToPage(m_page + 1);
  return 1;
}

int WndAvatarBrowse::OnLastPage(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  GoToPage(m_pageCount);
  return 1;
}

int WndAvatarBrowse::OnListSelChanged(LumApp*, LumComponent*, int) {
  UpdateSetState();
  return 1;
}

int WndAvatarBrowse::OnSet(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  if (!m_entries.empty()) {
    // Marks made on the current page exist only in the list until this call.
    UpdateListMarks();
    using namespace AvatarPicture;
    for (size_t i = 0; i < m_entries.size(); ++i) {
      if (!m_entries[i]->marked || !m_large[i] || !m_medium[i] || !m_small[i]) continue;
      Sizes sizes;
      // Copies are stored because the list still refers to the medium thumbnails. Medium and small
      // are taken from offset 1,1, so their pixel 0,0 is the thumbnail's 1,1.
      sizes.large = Copy(m_large[i].get(), kLargeWidth, kLargeHeight, 0, 0);
      sizes.medium = Copy(m_medium[i].get(), kMediumWidth, kMediumHeight, 1, 1);
      sizes.small = Copy(m_small[i].get(), kSmallWidth, kSmallHeight, 1, 1);
      AddToStore(std::move(sizes));
    }
  }
  // Saved once after the loop, however many pictures were added.
  if (K7App* app = ShellUi::App(); app != nullptr && app->GetAvatars() != nullptr) app->GetAvatars()->LoadOrSave(1);
  EndModal(1, true);
  return 1;
}

int WndAvatarBrowse::OnBack(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  EndModal(2, true);
  return 1;
}

// Press and release both go to the button instead of calling OnSet, so a disabled SET ignores the
// key as well.
int WndAvatarBrowse::OnSoftKeyLeft(LumApp*, int pressed) {
  ShellUi::Press(m_controls.set, pressed);
  return 1;
}

int WndAvatarBrowse::OnSoftKeyRight(LumApp*, int pressed) {
  ShellUi::Press(m_controls.back, pressed);
  return 1;
}

int WndAvatarBrowse::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  switch (msg) {
    case WM_LUM_SHOWN:
      // Set before the repaint, so the paint that starts the scan already shows the wait text.
      m_waitText = true;
      Repaint();
      break;
    case WM_AVATAR_SCAN:
      *handled = 1;
      if (m_firstTime) Scan();
      return 0;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Enter and 5 both reach the list as VK_RETURN, press and release alike. On an empty list
      // the key is swallowed.
      if (wparam == VK_RETURN || wparam == '5') {
        *handled = 1;
        if (m_list->GetCount() == 0) return 0;
        int listHandled = 0;
        m_list->SendMessage(msg, VK_RETURN, 0, &listHandled);
        UpdateSetState();
        return 0;
      }
      break;
    case WM_LUM_NOTIFY:
      *handled = 1;
      return 0;
    default:
      break;
  }
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}
