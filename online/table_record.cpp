// TableRecord: a table of the club from the texts of its list block.
#include "online/table_record.h"

#include "app/message_parts.h"
#include "platform/wide_string.h"

namespace {

int NumberOf(const std::string& text) {
  return ParseClubInt(text).value_or(0);
}

}  // namespace

int SplitString(const std::string& text, const std::string& delimiters, std::vector<std::string>& list) {
  if (text.empty()) {
    return static_cast<int>(list.size());
  }
  size_t start = 0;
  for (;;) {
    const size_t found = text.find_first_of(delimiters, start);
    if (found == std::string::npos) {
      list.push_back(text.substr(start));
      break;
    }
    list.push_back(text.substr(start, found - start));
    start = found + 1;
  }
  return static_cast<int>(list.size());
}

TableRecord::TableRecord() : TableRecord("0,0", "", "", "", "", "", 0, 0) {}

TableRecord::TableRecord(std::string keyText, std::string gameTypeText, std::string matchPointsText,
                         std::string timerKindText, std::string stakeText, std::string seatsText, int r1, int r2)
    : key(std::move(keyText)), rating1(r1), rating2(r2) {
  std::vector<std::string> keyPieces;
  SplitString(key, ",", keyPieces);
  tableId = keyPieces.size() > 1 ? NumberOf(keyPieces[1]) : 0;
  gameType = NumberOf(gameTypeText);
  matchPoints = NumberOf(matchPointsText);
  timerKind = NumberOf(timerKindText);
  stake = NumberOf(stakeText);
  seats.resize(static_cast<size_t>(seatCount));

  std::vector<std::string> pieces;
  SplitString(seatsText, ",", pieces);
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    const int seat = NumberOf(pieces[i]);
    if (seat != 1 && seat != 2) {
      continue;
    }
    std::u16string name = bg::FromCodePage1252(pieces[i + 1]);
    if (name.size() > kSeatNameLength) {
      name.resize(kSeatNameLength);
    }
    SetSeatName(seat - 1, name);
  }
}

int TableRecord::SetSeatName(int seatIndex, const std::u16string& name) {
  if (seatIndex < 0 || seatIndex >= static_cast<int>(seats.size())) {
    return 1;
  }
  seats[static_cast<size_t>(seatIndex)].name = name;
  seats[static_cast<size_t>(seatIndex)].free = false;
  return 1;
}
