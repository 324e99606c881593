// WndJoin: the table lobby "JOIN TABLE": the table list, PLAY NOW, JOIN, the filter and create panels.
#pragma once

#include "app/k7_message_box.h"
#include "app/wnd_compositor.h"
#include "framework/lum_component.h"
#include "online/table_record.h"

#include <memory>
#include <string>
#include <vector>

class AppButton;
class AppCheckBox;
class AppImage;
class AppText;
class AppVolumeSlider;
class ListObjects;
class WndTableLine;

// Built on demand (by the login and by a game screen leaving its table), kept in K7App's lobby
// pointer and opened. Each show registers it as the network listener and fetches the list.
// Every request waits in one modal box that the reply handlers end with a result code. It ends
// by starting a game, BACK or a lost connection; each exit clears the application's lobby
// pointer and hands the lobby to DeleteLater, so nothing is deleted under a running handler.
// User-interface thread only.
class WndJoin : public WndCompositor {
 public:
  // Wait box results.
  static constexpr int kJoined = 1;
  static constexpr int kCancelled = 2;  // IDCANCEL, or the list arrived
  static constexpr int kSignedInElsewhere = 50;
  static constexpr int kNoTable = 51;
  static constexpr int kTableGone = 52;
  static constexpr int kConnectionLost = -100;
  static constexpr int kRows = 3;
  // Which panel PaintPanel draws.
  static constexpr int kFilterPanel = 1;
  static constexpr int kCreatePanel = 0;

  enum ControlId : int {
    IDC_BACKGROUND = 1,
    IDC_TITLE = 2,
    IDC_PLAY_NOW = 3,
    IDC_SCROLL_UP = 5,
    IDC_SCROLL_DOWN = 6,
    IDC_FILTER = 7,
    IDC_CREATE = 9,
    IDC_REFRESH = 10,
    IDC_BACK = 11,
    IDC_ONLINE = 12,
    IDC_PANEL_BACKGROUND = 15,
    IDC_TITLE_IMAGE = 17,
    IDC_ROW0 = 120,
    IDC_FILTER_DONE = 70,
    IDC_FILTER_SINGLE = 71,
    IDC_FILTER_MATCH = 72,
    IDC_FILTER_OFF = 79,
    IDC_FILTER_SLOW = 80,
    IDC_FILTER_NORMAL = 81,
    IDC_FILTER_FAST = 82,
    IDC_FILTER_STAKE_TEXT = 83,
    IDC_FILTER_STAKE_SLIDER = 84,
    IDC_FILTER_STAKE_LEFT = 85,
    IDC_FILTER_STAKE_RIGHT = 86,
    IDC_CREATE_DONE = 90,
    IDC_CREATE_SINGLE = 91,
    IDC_CREATE_MATCH = 92,
    IDC_CREATE_POINTS_DOWN = 93,
    IDC_CREATE_POINTS_UP = 94,
    IDC_CREATE_POINTS_TEXT = 95,
    IDC_CREATE_OFF = 96,
    IDC_CREATE_SLOW = 97,
    IDC_CREATE_NORMAL = 98,
    IDC_CREATE_FAST = 99,
    IDC_CREATE_STAKE_TEXT = 100,
    IDC_CREATE_STAKE_SLIDER = 101,
    IDC_CREATE_STAKE_LEFT = 102,
    IDC_CREATE_STAKE_RIGHT = 103,
  };

  // The table a join (or create) reply gave.
  struct JoinedTable {
    int tableId = 0;
    int seatIndex = 0;
    unsigned char match = 0;
    int matchPoints = 1;
    int timerKind = 1;
    int stake = 0;
  };

  WndJoin();
  ~WndJoin() override;

  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnOpen(LumApp* app) override { (void)app; return 1; }
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnSoftKeyRight(LumApp* app, int pressed) override;
  virtual int Refresh(LumApp* app, LumComponent* component, int code);

  void SendTableFilter();
  void ShowTablePage();
  void ShowOnlineCount();
  int OnNetMessage(Lum::LumNetClient* client, NetMessage* message) override;
  int OnNetError(Lum::LumNetClient* client, NetError* error) override;

  int OnPlayNow(LumApp* app, LumComponent* component, int code);
  int OnJoinSeat(LumApp* app, LumComponent* component, int code);
  int OnScrollUpClicked(LumApp* app, LumComponent* component, int code);
  int OnScrollDownClicked(LumApp* app, LumComponent* component, int code);
  int OnBack(LumApp* app, LumComponent* component, int code);
  int OnRefreshClicked(LumApp* app, LumComponent* component, int code) { return Refresh(app, component, code); }

  // The panels.
  void ShowFilterLayers(bool visible);
  void ShowCreateLayers(bool visible);
  int OnFilterClicked(LumApp* app, LumComponent* component, int code);
  int OnCreateClicked(LumApp* app, LumComponent* component, int code);
  int OnFilterPanelCommand(LumApp* app, LumComponent* component, int code);
  int OnCreatePanelCommand(LumApp* app, LumComponent* component, int code);
  void PaintPanel(int which);

  // The parts of the list request from the filter: game types, "1", timer kinds, stake.
  std::vector<std::string> FilterParts() const;
  // Whether the keep rule lists a table: not when both seats are free, nor when the one taken
  // seat holds a computer ("BOT_").
  static bool KeepTable(const TableRecord& table);

  // State, for the panels and tests.
  const std::vector<TableRecord>& GetTables() const { return m_tables; }
  int GetScrollIndex() const { return m_scrollIndex; }
  int GetOnlineCount() const { return m_onlineCount; }
  const JoinedTable& GetJoined() const { return m_joined; }
  K7MessageBox* GetWaitBox() const { return m_waitBox.get(); }
  WndTableLine* GetRow(int i) const { return i >= 0 && i < kRows ? m_rows[i] : nullptr; }
  unsigned char m_filter[6] = {0, 0, 0, 0, 0, 0};  // SINGLE, MATCH, OFF, SLOW, NORMAL, FAST
  int m_filterStake = 200;
  int m_createType = 1;
  int m_createPoints = 5;
  int m_createTimer = 3;
  int m_createStake = 10;
  int m_createStakeMaximum = 200;
  // True once the lobby has left (it waits for DeleteLater): handlers touch nothing more.
  bool IsLeaving() const { return m_leaving; }

 private:
  void Build();
  void BuildFilterPanel();
  void BuildCreatePanel();
  // Opens a new wait box (the old one is deleted) and runs it; the result.
  int RunWait(const std::u16string& text);
  void EndWait(int result);
  int ShowBox(int type, const std::u16string& text);
  // The lost-connection exit after a wait (50 or -100).
  void ExitAfterWait(int result);
  // The lobby ends to the main menu: the client is dropped, the lobby deleted later.
  void ExitToMainMenu(const std::u16string& text);
  void Leave();
  // Starts the online game of the joined table; the lobby leaves.
  void StartGame();
  void OnTableList(const NetMessage& message);
  void OnTableCreate(const NetMessage& message);
  void OnTableJoin(const NetMessage& message);
  void Redraw();
  void SetPoints(int points);
  void SetStakeText(AppText* text, int stake);
  struct StakeSliderSkin {
    const char* bar;
    const char* thumb;
    const char* level;
  };
  AppVolumeSlider* AddStakeSlider(int layer, int id, const StakeSliderSkin& names, int maximum, int value,
                                  LumNotifyHandler handler);
  AppText* AddStakeText(int layer, int id, AppVolumeSlider* slider);
  static void StepSlider(AppVolumeSlider* slider, bool right);

  std::vector<TableRecord> m_tables;
  int m_scrollIndex = 0;
  int m_onlineCount = 0;
  std::unique_ptr<K7MessageBox> m_waitBox;
  JoinedTable m_joined;
  bool m_leaving = false;
  // Controls, owned by the screen's layers.
  WndTableLine* m_rows[kRows] = {};
  AppButton* m_playNow = nullptr;
  AppButton* m_scrollUp = nullptr;
  AppButton* m_scrollDown = nullptr;
  AppCheckBox* m_filterToggle = nullptr;
  AppCheckBox* m_createToggle = nullptr;
  AppText* m_online = nullptr;
  AppImage* m_panelBackground = nullptr;
  AppText* m_filterStakeText = nullptr;
  AppVolumeSlider* m_filterSlider = nullptr;
  AppVolumeSlider* m_createSlider = nullptr;
  AppText* m_createStakeText = nullptr;
  AppText* m_pointsText = nullptr;
  AppButton* m_pointsDown = nullptr;
  AppButton* m_pointsUp = nullptr;
};

// Registers the lobby opener of the login (a lobby built and opened when the application holds none).
void RegisterLobby();
