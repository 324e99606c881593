// ChatHistory: the chat lines of the current online table, oldest first, at most a maximum.
#pragma once

#include "app/chat_history_link.h"
#include "platform/win_types.h"

#include <deque>
#include <memory>
#include <string>

// One line. Kind 1 is a chat line of its sender; other kinds would be status lines.
struct ChatEntry {
  int kind = 1;
  SYSTEMTIME time{};  // UTC, when the entry was added
  int seat = 0;       // 0 the local player, 1 another player
  std::u16string name;
  std::u16string text;
};

// User-interface thread only.
class ChatHistory : public IChatHistory {
 public:
  // A maximum below 1 keeps one line.
  explicit ChatHistory(int maximum);
  ChatHistory(const ChatHistory&) = delete;
  ChatHistory& operator=(const ChatHistory&) = delete;
  ~ChatHistory() override;

  // Copies name and text (null reads as empty); the oldest line goes when the count would pass
  // the maximum.
  void Add(const WCHAR* name, int seat, const WCHAR* text) override;
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  // The entry n places after the oldest, owned by the history; null for an index out of range.
  const ChatEntry* GetAt(int n) const;
  int GetMaximum() const { return m_maximum; }

 private:
  int m_maximum;
  std::deque<std::unique_ptr<ChatEntry>> m_entries;
};
