// TableRecord and TableSeat: one table of the club with its settings and its two seats.
#pragma once

#include <string>
#include <vector>

// One seat: the player's name as the club gives it ("BOT_" computers, "GUEST_" guests).
struct TableSeat {
  TableSeat() = default;

  std::u16string name;
  bool free = true;
};

// Built from the texts of a table-list block (or of the stored-game reply). Texts that are not
// numbers give 0; the record always has two seats.
struct TableRecord {
  TableRecord(std::string key, std::string gameType, std::string matchPoints, std::string timerKind,
              std::string stake, std::string seats, int rating1, int rating2);
  // An empty record: key "0,0", every number 0, both seats free.
  TableRecord();

  // Seat index 0 or 1 (another index changes nothing); returns 1.
  int SetSeatName(int seatIndex, const std::u16string& name);

  std::string key;  // "<number>,<table id>", sent unchanged to join the table
  int tableId = 0;
  int seatCount = 2;
  int gameType = 0;  // 1 single game, 2 match
  int matchPoints = 0;
  int timerKind = 0;  // a TimerKind
  int stake = 0;
  int rating1 = 0;
  int rating2 = 0;
  std::vector<TableSeat> seats;  // index 0 is seat 1
};

// Appends to `list` every piece of `text` between the delimiter characters (empty pieces too)
// and returns the list's size. An empty text adds nothing.
int SplitString(const std::string& text, const std::string& delimiters, std::vector<std::string>& list);

// The longest seat name kept, in characters.
constexpr size_t kSeatNameLength = 79;
