// WndAvatarDownload: sign-in, the name list, one picture request at a time, paging, marks and SET.
#include "online/wnd_avatar_download.h"

#include "app/avatar_picture.h"
#include "app/k7_app.h"
#include "app/k7_avatar_collector.h"
#include "app/k7_message_box.h"
#include "app/message_parts.h"
#include "app/shell_ui.h"
#include "controls/app_shape_image_list_box.h"
#include "engine/game.h"
#include "framework/app_button.h"
#include "framework/lu_surface.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "online/club_codes.h"
#include "online/k7_net_client.h"
#include "online/online_session.h"
#include "online/picture_replies.h"
#include "online/wnd_login.h"
#include "platform/wide_format.h"
#include "platform/wide_string.h"
#include "transport/net_error.h"
#include "transport/net_message.h"

#include <algorithm>
#include <optional>

namespace {

using Self = WndAvatarDownload;
// Turns a member function into the handler pointer that SetHandler takes together with the screen
// itself.
template <int (Self::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<Self, Method>;

constexpr const WCHAR* kLostText = u"Connection lost and unable to restore. Please try again later.";
constexpr const WCHAR* kElsewhereText = u"You have signed in on another device.";

// Gives null when there is no application or no game screen, so callers must check it or have
// called OnlineGameRunning first.
WndCompositor* GameScreen() {
  K7App* app = ShellUi::App();
  return app != nullptr ? app->GetGameScreen() : nullptr;
}

}  // namespace

WndAvatarDownload::WndAvatarDownload(LumCompositor* owner) : WndCompositor(1, 0, 0, 240, 320, owner) {
  const AvatarListLayout::Ids ids{IDC_TITLE_IMAGE, IDC_WARNING, IDC_LABEL_FRAME, IDC_PAGE_LABEL,
                                  IDC_FIRST,       IDC_PREVIOUS, IDC_NEXT,       IDC_LAST};
  m_controls = AvatarListLayout::Build(this, ids, u"DOWNLOAD",
                                       u"DOWNLOAD PICTURES FROM CLUB VELTRA\n AND USE AS YOUR PICTURE.", 0xC00000,
                                       // The first line is wider than the screen in the Warning font.
                                       3);
  m_list = m_controls.list;
  m_list->SetHandler(this, kHandler<&Self::OnListSelChanged>);
  // At least 1, because the page count is later found by dividing by it.
  m_perPage = std::max(1, m_list->GetColumns() * m_list->GetRows());
  // BACK stays disabled until RequestPage has a page to show.
  m_controls.back->SetDisabled(true);
  m_controls.first->SetHandler(this, kHandler<&Self::OnFirstPage>);
  m_controls.previous->SetHandler(this, kHandler<&Self::OnPreviousPage>);
  m_controls.next->SetHandler(this, kHandler<&Self::OnNextPage>);
  m_controls.last->SetHandler(this, kHandler<&Self::OnLastPage>);
  m_controls.back->SetHandler(this, kHandler<&Self::OnBack>);
  m_controls.set->SetHandler(this, kHandler<&Self::OnSet>);
}

WndAvatarDownload::~WndAvatarDownload() {
  // The list goes first: its items were given plain pointers to the medium pictures, which
  // FreeImages then deletes.
  m_list->Clear();
  m_names.clear();
  FreeImages();
  K7App* app = ShellUi::App();
  K7NetClient* client = OnlineSession::Client();
  // A code-4 error may have deleted the client already.
  if (client == nullptr || app == nullptr) return;
  // The connection belongs to the running game here, so only the listener is handed back and the
  // client stays open.
  if (OnlineGameRunning()) {
    client->SetListener(GameScreen());
    return;
  }
  // A connection made only for the download ends with the screen.
  client->Close(true);
  // SetNetClient hands back the client it replaces, and deleting that is left to the caller.
  delete app->SetNetClient(nullptr);
}

bool WndAvatarDownload::OnlineGameRunning() {
  K7App* app = ShellUi::App();
  return app != nullptr && app->GetGameScreen() != nullptr && app->GetGame() != nullptr && app->GetGame()->m_online;
}

// One past the last name index of the page, cut to the list. With 32 names and 15 to a page, page
// 3 runs from 30 to 32 instead of 45.
size_t WndAvatarDownload::PageEnd(int page) const {
  return std::min(static_cast<size_t>(page) * m_perPage, m_names.size());
}

// Compares the number of replies received with the names that fall on the page. A page without
// names is complete as soon as the list has arrived, so an empty list does not lead to another
// request.
bool WndAvatarDownload::PageComplete(int page) const {
  const size_t begin = PageBegin(page), end = PageEnd(page);
  return m_haveNames && static_cast<size_t>(m_received[page]) == (end > begin ? end - begin : 0);
}

// Serves as both key and label of a list item. UpdateListMarks must build it in the same way to
// find the item again; names that agree in their first 79 characters share one key.
std::u16string WndAvatarDownload::Key(const std::string& name) {
  // The name as code page 1252 text, at most 79 characters.
  WCHAR wide[80] = {};
  // Writing at most 79 of the 80 zeroed elements leaves the last one as terminator.
  mbstowcs(wide, name.substr(0, 79).c_str(), 79);
  return wide;
}

void WndAvatarDownload::FreeImages() {
  m_large.clear();
  m_medium.clear();
  m_small.clear();
}

void WndAvatarDownload::Repaint() { ShellUi::DrawScreen(this); }

int WndAvatarDownload::Draw(Lum::LumPainter* painter) {
  if (!m_holdDrawing) return WndCompositor::Draw(painter);
  // Before the start, under the login screen and after BACK only the modal child shows.
  if (LumCompositor* child = GetModalChild()) return child->Draw(painter);
  if (m_signedIn) return WndCompositor::Draw(painter);
  return 1;
}

void WndAvatarDownload::ShowOkBox(const WCHAR* text) {
  K7MessageBox box(0, K7MB_OK, this);
  box.SetText(text);
  box.DoModal(-1);
}

// Runs once the screen is shown. With a client already present the login is skipped; otherwise it
// runs modally, and this method goes on after it has closed. Then the first page is requested.
void WndAvatarDownload::Connect() {
  m_holdDrawing = false;
  K7App* app = ShellUi::App();
  if (app != nullptr && app->GetNetClient() == nullptr) {
    int result = 2;
    {
      WndLogin login(this);
      m_login = &login;
      m_holdDrawing = true;
      result = login.RunModal();
      // The login is a local object, so the pointer must be cleared before it goes out of scope.
      m_login = nullptr;
    }
    // The client is checked as well as the result, since the connection may be gone by the time
    // the login closes.
    if (result == WndLogin::kCancelled || OnlineSession::Client() == nullptr) {
      EndModal(2, true);
      return;
    }
    m_signedIn = true;
    m_holdDrawing = false;
  }
  m_page = 1;
  // Page 0 means that the list shows no page yet, so UpdateListMarks takes no selection from it.
  m_listPage = 0;
  RequestPage();
}

// Shows the page at once if its replies are complete. Otherwise it asks for the name list or for
// the next picture, then runs the wait box. The replies come in through OnNetMessage while the box
// is open, and the box's result decides what follows.
void WndAvatarDownload::RequestPage() {
  K7NetClient* client = OnlineSession::Client();
  if (client != nullptr) client->SetListener(this);
  m_controls.set->SetDisabled(true);
  m_controls.back->SetDisabled(true);
  if (PageComplete(m_page)) {
    m_controls.back->SetDisabled(false);
    ShowPage();
    if (!m_names.empty()) m_controls.set->SetDisabled(false);
    return;
  }
  const size_t begin = PageBegin(m_page);
  if (m_haveNames) {
    // Continues where an interrupted page stopped. With 15 to a page and 4 replies received for
    // page 2, the next index is 15 + 4 = 19.
    m_currentIndex = begin + static_cast<size_t>(m_received[m_page]);
    if (m_currentIndex < m_names.size() && m_names[m_currentIndex]->loaded) {
      m_controls.back->SetDisabled(false);
      ShowPage();
      return;
    }
    if (client != nullptr && m_currentIndex < m_names.size())
      client->RequestPicture(m_names[m_currentIndex]->name.c_str());
  } else {
    if (client != nullptr) client->RequestPictureList();
    Repaint();
  }
  m_nextIndex = begin + static_cast<size_t>(m_received[m_page]);
  const size_t slots = static_cast<size_t>(m_page) * m_perPage;
  // The picture vectors cover the pages up to this one and are only enlarged here, so going back
  // to an earlier page keeps the later pictures.
  if (m_large.size() < slots) {
    m_large.resize(slots);
    m_medium.resize(slots);
    m_small.resize(slots);
  }

  int result = kCancelled;
  {
    K7MessageBox box(kWaitBoxId, K7MB_CANCEL, this);
    box.SetText(u"Downloading pictures");
    box.StartProgressGreen();
    // The pointer is valid just while the box runs. The network handlers use it to tell whether a
    // download is being waited for, so it is set before DoModal and cleared before the box is
    // destroyed.
    m_waitBox = &box;
    result = box.DoModal(-1);
    m_waitBox = nullptr;
  }
  switch (result) {
    case kConnectionLost:
      ShowOkBox(kLostText);
      EndModal(2, true);
      return;
    case kSignedInElsewhere:
      ShowOkBox(kElsewhereText);
      EndModal(2, true);
      return;
    // OnNetError has already ended this screen and given the error to the game, so no message is
    // shown and the page is left alone.
    case kPassedOn:
      return;
    // Reached for a finished page and for a cancelled wait; in the second case ShowPage lists the
    // pictures that came in before the cancel.
    default:
      m_controls.back->SetDisabled(false);
      ShowPage();
      return;
  }
}

// Copies the list's selection into the marks of the names. It uses m_listPage, the page whose
// items are in the list, because m_page may already have moved on to the next one. Names without a
// medium picture have no item and keep their mark.
void WndAvatarDownload::UpdateListMarks() {
  if (m_listPage > 0) {
    for (size_t i = PageBegin(m_listPage); i < PageEnd(m_listPage); ++i) {
      if (i < m_medium.size() && m_medium[i]) m_names[i]->marked = m_list->IsItemSelected(Key(m_names[i]->name).c_str());
    }
  }
  m_listPage = m_page;
}

void WndAvatarDownload::ShowPage() {
  // Must come before the list is cleared, or the selection on the page being left would be lost.
  UpdateListMarks();
  const size_t begin = PageBegin(m_page);
  // Records how far an unfinished page got, so that RequestPage can continue there. With page 2
  // starting at 15 and m_nextIndex at 19, 4 is stored. The range check keeps out an index that
  // belongs to another page.
  if (!PageComplete(m_page) && m_nextIndex >= begin && m_nextIndex <= begin + m_perPage)
    m_received[m_page] = static_cast<int>(m_nextIndex - begin);
  // At index 0 no picture has arrived yet, so there is nothing to put into the list.
  if (m_nextIndex != 0) {
    m_list->Clear();
    for (size_t i = begin; i < PageEnd(m_page); ++i) {
      if (i >= m_medium.size() || !m_medium[i]) continue;
      const std::u16string key = Key(m_names[i]->name);
      m_list->AddImageItem(key.c_str(), key.c_str(), m_medium[i].get(), static_cast<int>(i), 0xFFFFFFFF);
    }
  }
  m_list->m_currentIndex = 0;
  AvatarListLayout::ShowPagePosition(m_controls, m_page, m_pageCount);
  Repaint();
}

// Frees the page's pictures and sets its reply count to 0, so RequestPage downloads it anew. The
// marks go too, so SET no longer adds what was chosen there. List items pointing to these pictures
// must not be used afterwards.
void WndAvatarDownload::DropPage(int page) {
  for (size_t i = PageBegin(page); i < PageEnd(page); ++i) {
    if (i < m_large.size()) {
      m_large[i].reset();
      m_medium[i].reset();
      m_small[i].reset();
    }
    m_names[i]->loaded = 0;
    m_names[i]->marked = 0;
  }
  m_received[page] = 0;
  --m_completed;
}

// Does nothing without an open box. The pointer itself is cleared by RequestPage once DoModal has
// returned.
void WndAvatarDownload::EndWait(int result) {
  if (m_waitBox == nullptr) return;
  m_waitBox->StopProgress();
  m_waitBox->EndModal(result, true);
}

void WndAvatarDownload::OnPictureNames(const NetMessage& message) {
  // A second list would append its names again and shift the pages, so it is ignored.
  if (m_haveNames) return;
  std::optional<std::vector<std::string>> names = PictureReplies::ReadNames(message);
  if (!names) return;
  Repaint();
  m_completed = 0;
  m_currentIndex = 0;
  for (std::string& name : *names) {
    auto entry = std::make_unique<AvatarNameEntry>();
    entry->name = std::move(name);
    m_names.push_back(std::move(entry));
  }
  m_haveNames = true;
  // Rounds up: 31 names at 15 to a page give (31 + 14) / 15 = 3 pages.
  const int pages = static_cast<int>((m_names.size() + m_perPage - 1) / m_perPage);
  // An empty list still counts as one page. The upper limit keeps page numbers inside m_received,
  // whose last index is kMaxPages; names past that page cannot be reached.
  m_pageCount = std::clamp(pages, 1, kMaxPages);
  m_nextIndex = PageBegin(m_page);
  m_currentIndex = m_nextIndex;
  if (m_currentIndex >= m_names.size()) return;
  const size_t slots = std::max(m_large.size(), static_cast<size_t>(m_page) * m_perPage);
  m_large.resize(slots);
  m_medium.resize(slots);
  m_small.resize(slots);
  // Starts the chain of requests; OnPictureData sends the next one after each accepted reply.
  if (K7NetClient* client = OnlineSession::Client()) client->RequestPicture(m_names[m_currentIndex]->name.c_str());
}

void WndAvatarDownload::OnPictureData(const NetMessage& message) {
  // Without the wait box nobody is waiting, so a reply that comes after a cancel is dropped and
  // its picture is asked for again later.
  if (m_names.empty() || m_waitBox == nullptr) return;
  m_waitBox->SetText(bg::FormatWide(u"Downloading \n picture %d", static_cast<int>(m_currentIndex + 1)).c_str());
  Repaint();
  if (m_currentIndex >= m_names.size()) return;
  AvatarPicture::Sizes sizes;
  // A reply that is not the one for the current name changes no picture and no index; the wait
  // goes on.
  if (PictureReplies::ReadPicture(message, m_names[m_currentIndex]->name, &sizes) ==
      PictureReplies::Picture::NotThisReply)
    return;
  if (m_large.size() <= m_currentIndex) {
    m_large.resize(m_currentIndex + 1);
    m_medium.resize(m_currentIndex + 1);
    m_small.resize(m_currentIndex + 1);
  }
  // A picture that does not decode counts as arrived, without pictures: it is not asked for again
  // and SET skips it.
  m_large[m_currentIndex] = std::move(sizes.large);
  m_medium[m_currentIndex] = std::move(sizes.medium);
  m_small[m_currentIndex] = std::move(sizes.small);
  m_names[m_currentIndex]->loaded = 1;
  m_names[m_currentIndex]->marked = 0;
  ++m_nextIndex;
  const size_t following = m_currentIndex + 1;
  // Asks for the next picture while it is still on this page. On page 1 with 15 to a page, index
  // 13 leads to 14, but after 14 the next would be 15 and the page is done.
  if (following < static_cast<size_t>(m_page) * m_perPage && following < m_names.size()) {
    m_currentIndex = following;
    if (K7NetClient* client = OnlineSession::Client()) client->RequestPicture(m_names[m_currentIndex]->name.c_str());
    return;
  }
  EndWait(kPageDone);
  // Counts finished page downloads; the paging handlers start dropping pages once it exceeds 3.
  ++m_completed;
}

// Takes the name list (code 2) and the picture replies (code 4). Other messages go to the game
// screen, so a game whose connection is borrowed still gets its traffic.
int WndAvatarDownload::OnNetMessage(Lum::LumNetClient* client, NetMessage* message) {
  if (message == nullptr) return 0;
  if (message->GetType() == NETMSG_PICTURES) {
    const MessageParts parts(*message);
    const std::string code = parts.Text(0);
    if (code == "2") {
      OnPictureNames(*message);
      return 1;
    }
    if (code == "4") {
      OnPictureData(*message);
      return 1;
    }
  }
  WndCompositor* game = GameScreen();
  return game != nullptr ? game->OnNetMessage(client, message) : 0;
}

int WndAvatarDownload::OnNetError(Lum::LumNetClient* client, NetError* error) {
  if (error == nullptr) return 0;
  // During a game the error is the game's to handle. The wait box is ended with kPassedOn first,
  // so that RequestPage shows no message of its own.
  if (OnlineGameRunning()) {
    EndWait(kPassedOn);
    EndModal(2, true);
    return GameScreen()->OnNetError(client, error);
  }
  const unsigned code = error->GetErrorCode();
  if (code == NETERR_SIGNED_IN_ELSEWHERE) {
    OnlineSession::Drop();
    // With the wait box open, its result makes RequestPage show the text and end the screen.
    // Without it that has to happen here. The lost connection below is split in the same way.
    if (m_waitBox != nullptr) {
      EndWait(kSignedInElsewhere);
    } else {
      ShowOkBox(kElsewhereText);
      EndModal(2, true);
    }
    return 1;
  }
  // A lost or refused connection, and the server's closing codes (12 and any not known here),
  // end the download as a lost connection; a refused message changes nothing.
  if (code == NETERR_MESSAGE_REFUSED || code == NETERR_LOGIN_FAILED) return 0;
  if (m_waitBox != nullptr) {
    EndWait(kConnectionLost);
  } else {
    ShowOkBox(kLostText);
    EndModal(2, true);
  }
  return 1;
}

// Like the other paging handlers, it returns only after RequestPage has finished, which includes
// the time the wait box is open.
int WndAvatarDownload::OnFirstPage(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  m_page = 1;
  RequestPage();
  return 1;
}

int WndAvatarDownload::OnPreviousPage(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  // On page 1 the step back stays on page 1.
  m_page = std::max(1, m_page - 1);
  RequestPage();
  return 1;
}

int WndAvatarDownload::OnNextPage(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  m_page = std::min(m_pageCount, m_page + 1);
  // Past three completed downloads each step on drops the page it reaches.
  if (m_completed > 3) DropPage(m_page);
  RequestPage();
  return 1;
}

int WndAvatarDownload::OnLastPage(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  if (m_completed > 3) {
    // The page left is dropped, its items with it.
    UpdateListMarks();
    // Frees pictures that the list items still point to, so the list is cleared directly after it.
    DropPage(m_page);
    m_list->Clear();
  }
  m_page = m_pageCount;
  RequestPage();
  return 1;
}

int WndAvatarDownload::OnListSelChanged(LumApp*, LumComponent*, int) {
  // SET is enabled only while at least one picture is selected.
  m_controls.set->SetDisabled(m_list->GetSelectionCount() <= 0);
  return 1;
}

int WndAvatarDownload::OnSet(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  if (!m_names.empty()) {
    // Takes over the selection of the page in view; the marks of other pages were taken when the
    // list moved on from them.
    UpdateListMarks();
    using namespace AvatarPicture;
    for (size_t i = 0; i < m_names.size(); ++i) {
      if (!m_names[i]->marked || i >= m_large.size() || !m_large[i] || !m_medium[i] || !m_small[i]) continue;
      Sizes sizes;
      // The store is given copies, because the originals are freed with this screen.
      sizes.large = Copy(m_large[i].get(), kLargeWidth, kLargeHeight, 0, 0);
      sizes.medium = Copy(m_medium[i].get(), kMediumWidth, kMediumHeight, 0, 0);
      sizes.small = Copy(m_small[i].get(), kSmallWidth, kSmallHeight, 0, 0);
      AddToStore(std::move(sizes));
    }
  }
  // One save after the loop covers the added pictures; it also runs when nothing was marked.
  if (K7App* app = ShellUi::App(); app != nullptr && app->GetAvatars() != nullptr) app->GetAvatars()->LoadOrSave(1);
  EndModal(1, true);
  return 1;
}

int WndAvatarDownload::OnBack(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  // Together with the cleared sign-in flag this makes Draw paint nothing but a modal child while
  // the screen closes.
  m_holdDrawing = true;
  m_signedIn = false;
  EndModal(2, true);
  return 1;
}

int WndAvatarDownload::OnSoftKeyLeft(LumApp*, int pressed) {
  ShellUi::Press(m_controls.set, pressed);
  return 1;
}

int WndAvatarDownload::OnSoftKeyRight(LumApp*, int pressed) {
  ShellUi::Press(m_controls.back, pressed);
  return 1;
}

int WndAvatarDownload::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  switch (msg) {
    case WM_LUM_SHOWN: {
      const int result = WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
      // Follows the base handling and may run the login and the wait box, so this message is
      // answered only after those have closed.
      Connect();
      return result;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (wparam == VK_RETURN || wparam == '5') {
        int listHandled = 0;
        // Both keys reach the list as Return, on press and on release, so 5 selects like the
        // centre key. The state of SET is then brought in line with the new selection.
        m_list->SendMessage(msg, VK_RETURN, 0, &listHandled);
        m_controls.set->SetDisabled(m_list->GetSelectionCount() <= 0);
        *handled = 1;
        return 0;
      }
      break;
    // Notifications are marked as handled and stop here; the base class does not see them.
    case WM_LUM_NOTIFY:
      *handled = 1;
      return 0;
    default:
      break;
  }
  return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
}
