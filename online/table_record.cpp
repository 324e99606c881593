// TableRecord: a table of the club from the texts of its list block.
#include "online/table_record.h"

#include "app/message_parts.h"
#include "platform/wide_string.h"

namespace {

int NumberOf(std::string_view text) {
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

// The pieces of a text between commas, one after another, without copying (as SplitString cuts
// them: a trailing comma gives a trailing empty piece, an empty text none).
class CommaPieces {
 public:
  explicit CommaPieces(std::string_view text) : m_rest(text), m_done(text.empty()) {}
  bool Next(std::string_view* piece) {
    if (m_done) return false;
    const size_t comma = m_rest.find(',');
    if (comma == std::string_view::npos) {
      *piece = m_rest;
      m_done = true;
    } else {
      *piece = m_rest.substr(0, comma);
      m_rest.remove_prefix(comma + 1);
    }
    return true;
  }

 private:
  std::string_view m_rest;
  bool m_done;
};

TableRecord::TableRecord(std::string keyText, std::string gameTypeText, std::string matchPointsText,
                         std::string timerKindText, std::string stakeText, std::string seatsText, int r1, int r2)
    : key(std::move(keyText)), rating1(r1), rating2(r2) {
  CommaPieces keyPieces(key);
  std::string_view piece;
  tableId = keyPieces.Next(&piece) && keyPieces.Next(&piece) ? ParseClubInt(piece).value_or(0) : 0;
  gameType = NumberOf(gameTypeText);
  matchPoints = NumberOf(matchPointsText);
  timerKind = NumberOf(timerKindText);
  stake = NumberOf(stakeText);
  seats.resize(static_cast<size_t>(seatCount));

  // Pairs of seat number and name; a trailing number without a name is ignored.
  CommaPieces pieces(seatsText);
  std::string_view number;
  std::string_view name;
  while (pieces.Next(&number) && pieces.Next(&name)) {
    const int seat = ParseClubInt(number).value_or(0);
    if (seat != 1 && seat != 2) {
      continue;
    }
    std::u16string wide = bg::FromCodePage1252(name.substr(0, kSeatNameLength));
    SetSeatName(seat - 1, wide);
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
