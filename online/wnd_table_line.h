// WndTableLine: one row of the lobby: a table's two seats (JOIN or the seated name with a rating badge) and its settings.
#pragma once

#include "framework/lum_component_group.h"
#include "online/table_record.h"

#include <string>

class AppButton;
class AppImage;
class AppText;
class LumApp;

// A row of the lobby's table list. The lobby owns it (through a layer) and gives it a table
// with SetTable; a JOIN click reports code kJoinFirstSeat or kJoinSecondSeat to the row's
// notification handler with the row as the component. User-interface thread only.
class WndTableLine : public LumComponentGroup {
 public:
  static constexpr int kJoinFirstSeat = 1002;
  static constexpr int kJoinSecondSeat = 1003;
  enum ControlId : int {
    IDC_BACKGROUND = 120,
    IDC_JOIN1 = 123,
    IDC_JOIN2 = 124,
    IDC_TABLE_TEXT = 126,
    IDC_TIMER_TEXT = 128,
    IDC_NAME1 = 130,
    IDC_NAME2 = 131,
    IDC_BADGE1 = 140,
    IDC_BADGE2 = 141,
  };

  WndTableLine(int id, const RECT& rect, LumElement* parent);
  ~WndTableLine() override;

  // Shows the table; *affordable becomes 1 when a seat is free and the player's balance covers
  // the stake, else 0. Returns 1.
  int SetTable(const TableRecord& record, unsigned char* affordable);
  const TableRecord& GetTable() const { return m_table; }
  int OnJoinClicked(LumApp* app, LumComponent* button, int code);

  // The skin entry of the badge for a rating.
  static const char* BadgeFor(int rating);
  // The name as a row shows it: guests "GUEST", computers "BOT", at most five characters, capitals.
  static std::u16string ShownName(const std::u16string& name);

 private:
  void ShowSeat(int seat, const TableRecord& record, double balance, unsigned char* affordable);

  TableRecord m_table;
  AppButton* m_join[2] = {};  // children, owned by the group's layers
  AppText* m_name[2] = {};
  AppImage* m_badge[2] = {};
  AppText* m_tableText = nullptr;
  AppText* m_timerText = nullptr;
};
