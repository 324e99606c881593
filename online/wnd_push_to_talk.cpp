// WndPushToTalk: the dialog's controls, recording, playback, their timer ticks, SEND and BACK.
#include "online/wnd_push_to_talk.h"

#include "app/k7_app.h"
#include "app/shell_ui.h"
#include "controls/app_button_image.h"
#include "engine/game.h"
#include "engine/player.h"
#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_text.h"
#include "framework/lum_app.h"
#include "framework/lum_messages.h"
#include "framework/lum_painter.h"
#include "online/k7_net_client.h"
#include "online/online_session.h"
#include "platform/gdi.h"
#include "platform/wide_format.h"

#include <algorithm>
#include <vector>

namespace {

using Self = WndPushToTalk;
template <int (Self::*Method)(LumApp*, LumComponent*, int)>
constexpr auto kHandler = &ShellUi::Handler<Self, Method>;

// Used by Draw for the white fill between the table and the dialog's controls.
constexpr int kVeilOpacity = 60;

// The skin entries of PLAY, STOP or RECORD: the button's three images and the icon's three.
struct TransportEntries {
  const char* button;
  const char* pushed;
  const char* disabled;
  const char* icon;
  const char* iconPushed;
  const char* iconDisabled;
};

constexpr TransportEntries kPlay = {"wndPttButtonPlay", "wndPttButtonPlayActive", "wndPttButtonPlayDisabled",
                                    "wndPttPlay",       "wndPttPlayPushed",       "wndPttPlayDisabled"};
constexpr TransportEntries kStop = {"wndPttButtonStop", "wndPttButtonStopActive", "wndPttButtonStopDisabled",
                                    "wndPttStop",       "wndPttStopPushed",       "wndPttStopDisabled"};
constexpr TransportEntries kRecord = {"wndPttButtonRecord", "wndPttButtonRecordActive", "wndPttButtonRecordDisabled",
                                      "wndPttRecord",       "wndPttRecordPushed",       "wndPttRecordDisabled"};

// The skin decides the layout: the normal button image gives place and size, and the other images
// are drawn in that same rectangle. The caller sets the click handler on the returned control.
AppButtonImage* AddTransportButton(WndPushToTalk* dialog, int id, const TransportEntries& e, bool disabled) {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT at = ShellUi::Position(skin, e.button);
  const SIZE size = ShellUi::ImageSize(skin, e.button);
  auto* control = new AppButtonImage(id, at.x, at.y, size.cx, size.cy, dialog);
  control->SetNormalImage(ShellUi::Image(skin, e.button));
  control->SetPressedImage(ShellUi::Image(skin, e.pushed));
  control->SetDisabledImage(ShellUi::Image(skin, e.disabled));
  control->SetTransparentColor(ShellUi::Colour(skin, e.button));
  control->SetIcon(ShellUi::Image(skin, e.icon));
  // The highlighted state reuses the normal icon, which is why TransportEntries has no entry for
  // it.
  control->SetHighlightIcon(ShellUi::Image(skin, e.icon));
  control->SetPushedIcon(ShellUi::Image(skin, e.iconPushed));
  control->SetDisabledIcon(ShellUi::Image(skin, e.iconDisabled));
  const POINT iconAt = ShellUi::Position(skin, e.icon);
  // The skin stores both positions in dialog coordinates, while the icon is placed relative to its
  // button: a button at x 20 with an icon at x 28 gives an offset of 8.
  control->SetIconPosition(iconAt.x - at.x, iconAt.y - at.y);
  control->SetIconKeyColor(ShellUi::Colour(skin, e.icon));
  control->SetDisabled(disabled);
  dialog->AddComponent(7, control);
  return control;
}

// Adds a disabled look to the plain menu button, needed because SEND starts disabled and is
// disabled again during each recording or playback.
AppButton* AddTextButton(WndPushToTalk* dialog, int id, int x, const WCHAR* caption) {
  AppButton* control = ShellUi::AddMenuButton(dialog, 7, id, x, 293, 80, 20, caption);
  LumSkin* skin = ShellUi::MainSkin();
  control->SetDisabledImage(ShellUi::Image(skin, "wndMainMenuButton"));
  control->SetDisabledFont(ShellUi::Font("MM_Dis"));
  return control;
}

}  // namespace

// Builds the dialog in its state before a first recording: only RECORD and BACK can be used, since
// there is nothing yet to play, stop or send.
WndPushToTalk::WndPushToTalk(LumElement* owner) : WndCompositor(1, 0, 0, 240, 320, owner) {
  LumSkin* skin = ShellUi::MainSkin();
  const POINT timeAt = ShellUi::Position(skin, "wndPttTimerBox");
  const SIZE timeSize = ShellUi::ImageSize(skin, "wndPttTimerBox");
  ShellUi::AddImage(this, 1, IDC_TIME_BOX, skin, "wndPttTimerBox", timeAt.x, timeAt.y)
      ->SetTransparentColor(ShellUi::Colour(skin, "wndPttTimerBox"));
  const POINT boxAt = ShellUi::Position(skin, "wndPttBox");
  ShellUi::AddImage(this, 2, IDC_BOX, skin, "wndPttBox", boxAt.x, boxAt.y)
      ->SetTransparentColor(ShellUi::Colour(skin, "wndPttBox"));
  const POINT statusAt = ShellUi::Position(skin, "wndPttStatusPlay");
  const SIZE statusSize = ShellUi::ImageSize(skin, "wndPttStatusPlay");
  // Place and size come from the play status entry whichever image is shown first. SetStatus later
  // swaps just the image, so the status images have to suit this one rectangle.
  auto* status = new AppImage(IDC_STATUS, statusAt.x, statusAt.y, statusSize.cx, statusSize.cy,
                              ShellUi::Image(skin, m_statusName), this);
  status->SetTransparentColor(ShellUi::Colour(skin, "wndPttStatusPlay"));
  AddComponent(4, status);
  // The text is inset in the timer box, and max keeps its height positive: a box image of height 0
  // would otherwise give -2.
  ShellUi::AddText(this, 5, IDC_TIME, timeAt.x + 19, timeAt.y + 2, 54, std::max<int>(1, timeSize.cy - 2), "Seconds",
                   DT_VCENTER | DT_LEFT, u"0:00");
  AddTransportButton(this, IDC_PLAY, kPlay, true)->SetHandler(this, kHandler<&Self::OnPlayClicked>);
  AddTransportButton(this, IDC_STOP, kStop, true)->SetHandler(this, kHandler<&Self::OnStopClicked>);
  AddTransportButton(this, IDC_RECORD, kRecord, false)->SetHandler(this, kHandler<&Self::OnRecordClicked>);
  // SEND and BACK stand where the table's GAME and MENU buttons are: the plates of those buttons
  // lie under them, so that the table's captions do not show through the veil.
  const struct {
    int id;
    const char* entry;
  } plates[] = {{IDC_SEND_PLATE, "wndGBToolbarGame"}, {IDC_BACK_PLATE, "wndGBToolbarMenu"}};
  for (const auto& plate : plates) {
    const POINT at = ShellUi::Position(skin, plate.entry);
    ShellUi::AddImage(this, 6, plate.id, skin, plate.entry, at.x, at.y)->SetTransparentColor(ShellUi::Colour(skin, plate.entry));
  }
  AppButton* send = AddTextButton(this, IDC_SEND, 13, u"SEND");
  // Stays disabled until ShowIdle runs and UpdateSendButton finds an opponent who can receive the
  // message.
  send->SetDisabled(true);
  send->SetHandler(this, kHandler<&Self::OnSendClicked>);
  AppButton* back = AddTextButton(this, IDC_BACK, 147, u"BACK");
  back->SetTextFormat(2);
  back->SetHandler(this, kHandler<&Self::OnBackClicked>);
}

// BACK can end the dialog while a recording or playback is running, so the cleanup is done here.
// The timers go first, so that no further tick is asked for while the devices are being closed.
WndPushToTalk::~WndPushToTalk() {
  Lum::KillElementTimer(this, IDT_PTT_PLAYBACK);
  Lum::KillElementTimer(this, IDT_PTT_RECORDING);
  if (m_recorder.GetState() != Lum::Wave::LuWaveIn::kClosed) m_recorder.Close();
  m_player.Close(1);
}

// ---- What the dialog shows -----------------------------------------------------------------------

std::u16string WndPushToTalk::GetTimeText() const {
  auto* text = dynamic_cast<AppText*>(GetComponent(IDC_TIME));
  return text != nullptr ? text->GetText() : std::u16string();
}

void WndPushToTalk::SetStatus(const char* entry) {
  m_statusName = entry;
  if (auto* status = dynamic_cast<AppImage*>(GetComponent(IDC_STATUS))) {
    status->SetImage(ShellUi::Image(ShellUi::MainSkin(), entry));
  }
}

// Shows seconds and hundredths, not minutes: 300 gives 3:00 and 1234 gives 12:34. The precision of
// 2 pads with a zero, so 7 reads 0:07.
void WndPushToTalk::SetTime(int hundredths) {
  if (auto* text = dynamic_cast<AppText*>(GetComponent(IDC_TIME))) {
    text->SetText(bg::FormatWide(u"%d:%.2d", hundredths / 100, hundredths % 100).c_str());
  }
}

// Follows a stop, a finished run or a failed playback. The controls are used without a null check,
// so they must exist, as they do once the constructor has run.
void WndPushToTalk::ShowIdle() {
  GetComponent(IDC_PLAY)->SetDisabled(false);
  GetComponent(IDC_RECORD)->SetDisabled(false);
  GetComponent(IDC_STOP)->SetDisabled(true);
  UpdateSendButton();
}

// Blocks PLAY and RECORD together so that neither can be started during the other, and SEND so
// that no message leaves in the middle of a run. BACK stays usable.
void WndPushToTalk::ShowRunning() {
  GetComponent(IDC_PLAY)->SetDisabled(true);
  GetComponent(IDC_RECORD)->SetDisabled(true);
  GetComponent(IDC_SEND)->SetDisabled(true);
  GetComponent(IDC_STOP)->SetDisabled(false);
}

// Can only enable SEND. When a condition fails it leaves the button as it was, and so relies on
// the constructor or ShowRunning having disabled it before.
void WndPushToTalk::UpdateSendButton() {
  K7App* app = ShellUi::App();
  K7Options* options = ShellUi::Options();
  BGammonGame* game = app != nullptr ? app->GetGame() : nullptr;
  // The seat is tested before the player is fetched; an empty seat counts as having no opponent,
  // as does a computer player below.
  BGammonPlayer* opponent = game != nullptr && game->IsSeatTaken(1) ? game->GetPlayer(1) : nullptr;
  if (options == nullptr || options->GetShareVoice() == 0 || opponent == nullptr ||
      opponent->GetKind() == PlayerKind::Computer) {
    return;
  }
  GetComponent(IDC_SEND)->SetDisabled(false);
}

// The light repaint for timer ticks: three controls and no veil. The box is drawn before the time,
// so the new digits land on a fresh background.
void WndPushToTalk::DrawStatus() {
  Lum::LumPainter* painter = ShellUi::Painter();
  if (painter == nullptr) return;
  Lum::LumClipScope clip(painter, nullptr);
  for (int id : {IDC_TIME_BOX, IDC_TIME, IDC_STATUS}) {
    if (LumComponent* control = GetComponent(id)) control->Draw(painter);
  }
}

void WndPushToTalk::RepaintDisplay() {
  // SendMessageW returns only after the window procedure has dealt with the message, so the
  // repaint request is processed before the calling handler goes on.
  SendMessageW(Lum::GetAppWindow(), WM_PAINT, 0, 0);
}

int WndPushToTalk::Draw(Lum::LumPainter* painter) {
  if (painter == nullptr) return 0;
  Lum::LumClipScope clip(painter, nullptr);
  // The veil goes down before the base class draws the controls, which therefore keep their full
  // colours. The last pixel is size minus one: a width of 240 ends at 239.
  painter->FillRectAlpha(0, 0, painter->GetWidth() - 1, painter->GetHeight() - 1, 0xFFFFFF, 0xFFFFFF, kVeilOpacity);
  return WndCompositor::Draw(painter);
}

// ---- Recording and playback -----------------------------------------------------------------------

int WndPushToTalk::OnRecordClicked(LumApp*, LumComponent*, int) {
  // A recorder that is not closed is still recording or waits for OnTick to save and close it; a
  // new start now would interfere with that recording.
  if (m_recorder.GetState() != Lum::Wave::LuWaveIn::kClosed) return 0;
  ShellUi::PlayClick();
  if (m_recorder.OpenDefault() && m_recorder.Record(Lum::Wave::LuWaveIn::kReturnAtOnce, kRecordMs)) {
    m_elapsed = 0;
    ShowRunning();
    SetStatus("wndPttStatusRecord");
    // Record has returned at once, so this timer is what moves the display and later notices the
    // end. The displayed time changes with the first tick.
    Lum::SetElementTimer(this, IDT_PTT_RECORDING, kTickMs);
  } else {
    m_recorder.Close();  // a device that opened but did not record must not block the next RECORD
  }
  RepaintDisplay();
  return 1;
}

int WndPushToTalk::OnStopClicked(LumApp*, LumComponent*, int) {
  // The recording has already ended by itself; the next tick saves it and updates the display, so
  // there is nothing left to stop.
  if (m_recorder.GetState() == Lum::Wave::LuWaveIn::kDone) return 0;
  ShowIdle();
  SetStatus("wndPttStatusStop");
  ShellUi::PlayClick();
  if (m_recorder.GetState() == Lum::Wave::LuWaveIn::kRecording) {
    // Neither branch kills the timer. The tick that finds the device done still has to show the
    // final time and close it, and after a recording also save it.
    m_recorder.Stop();
  } else {
    // Read before Reset, while the state still tells whether sound was running. OnTick uses the
    // flag to keep the time reached: playback stopped at 1:20 of a 3:00 recording stays at 1:20.
    m_playStopped = m_player.GetState() == Lum::Wave::LuWaveOut::kPlaying ||
                    m_player.GetState() == Lum::Wave::LuWaveOut::kDraining;
    m_player.Reset();
  }
  RepaintDisplay();
  return 1;
}

int WndPushToTalk::OnPlayClicked(LumApp*, LumComponent*, int) {
  if (m_player.GetState() == Lum::Wave::LuWaveOut::kPlaying) return 0;
  ShellUi::PlayClick();
  m_player.OpenDefault();
  // Asynchronous: returns at once, the ticks follow the playback.
  if (m_player.Play(&m_recording, Lum::Wave::LUPLAY_NOSTOP, 0, m_recording.GetDuration())) {
    m_elapsed = 0;
    // Clears the mark of an earlier stop, which would otherwise keep this playback from ending on
    // the full length.
    m_playStopped = false;
    ShowRunning();
    SetStatus("wndPttStatusPlay");
    Lum::SetElementTimer(this, IDT_PTT_PLAYBACK, kTickMs);
  } else {
    ShowIdle();
  }
  RepaintDisplay();
  return 1;
}

// Serves both timers: while the device runs it updates the time, and on the first tick that finds
// it done it finishes the run. Saving happens here, whether the recording was stopped or ran to
// its limit.
void WndPushToTalk::OnTick(int timer) {
  const bool recording = timer == IDT_PTT_RECORDING;
  const bool running = recording ? m_recorder.GetState() != Lum::Wave::LuWaveIn::kDone
                                 : m_player.GetState() != Lum::Wave::LuWaveOut::kDone;
  if (running) {
    const DWORD ms = recording ? m_recorder.GetPosition() : m_player.GetPosition();
    // Milliseconds become hundredths, rounded down: 1234 ms gives 123, shown as 1:23.
    m_elapsed = static_cast<int>(ms / 10);
    SetTime(m_elapsed);
    DrawStatus();
    return;
  }
  // Killed before the finishing steps, so that they are done once for each run.
  Lum::KillElementTimer(this, timer);
  ShowIdle();
  // The final time: how far the recording or playback got, at least what the recorder stored
  // (a full recording reads 3:00) or, played to its end, the whole recording.
  int final = m_elapsed;
  // The last tick usually lies a little before the end: with 297 read and 3000 ms stored, the
  // larger value 300 is shown as 3:00.
  if (recording) final = std::max(final, static_cast<int>(m_recorder.GetDuration() / 10));
  if (!recording && !m_playStopped) final = std::max(final, static_cast<int>(m_recording.GetDuration() / 10));
  m_elapsed = final;
  SetTime(final);
  SetStatus("wndPttStatusStop");
  RepaintDisplay();
  if (recording) {
    // Saved before the close, while the recorder still holds the sound. The close must follow,
    // because OnRecordClicked accepts only a closed recorder.
    m_recorder.SaveTo(&m_recording);
    m_recorder.Close();
  } else {
    m_player.Close(1);
  }
}

int WndPushToTalk::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  if (msg != WM_LUM_TIMER) return WndCompositor::OnMessage(app, msg, wparam, lparam, handled);
  const int timer = static_cast<int>(wparam);
  // Another timer's tick is left unhandled and is not passed to the base class.
  if (timer != IDT_PTT_PLAYBACK && timer != IDT_PTT_RECORDING) return 0;
  OnTick(timer);
  *handled = 1;
  return 0;
}

// ---- SEND, BACK and keys ----------------------------------------------------------------------------

int WndPushToTalk::OnSendClicked(LumApp*, LumComponent*, int) {
  std::vector<char> image(m_recording.GetSaveSize());
  // An empty recording gives size 0 without a call to SaveToMemory, and nothing is sent below.
  const DWORD size = image.empty() ? 0 : m_recording.SaveToMemory(image.data(), static_cast<DWORD>(image.size()));
  ShellUi::PlayClick();
  if (size > 0) {
    if (K7NetClient* client = OnlineSession::Client()) client->SendVoiceMessage(0, image.data(), static_cast<int>(size));
  }
  // Ends with 1 whether or not a message went out. BACK gives the same result, so the caller
  // cannot tell the two apart by it.
  EndModal(1, true);
  return 1;
}

int WndPushToTalk::OnBackClicked(LumApp*, LumComponent*, int) {
  ShellUi::PlayClick();
  EndModal(1, true);
  return 1;
}

int WndPushToTalk::OnSoftKeyLeft(LumApp*, int pressed) {
  // The soft keys match the layout, SEND at the left and BACK at the right, and act through the
  // buttons' pressed state.
  ShellUi::Press(GetComponent(IDC_SEND), pressed);
  return 1;
}

int WndPushToTalk::OnSoftKeyRight(LumApp*, int pressed) {
  ShellUi::Press(GetComponent(IDC_BACK), pressed);
  return 1;
}

// Reports the key as handled and does nothing else, so Escape does not close the dialog.
int WndPushToTalk::OnKeyEscape(LumApp*, int) { return 1; }
