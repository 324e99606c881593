// ChatHistory: a bounded list of chat lines.
#include "online/chat_history.h"

#include "platform/kernel.h"

// Keeps chat lines in a queue that owns them: new ones join at the back and the oldest leaves at
// the front.
ChatHistory::ChatHistory(int maximum) : m_maximum(maximum < 1 ? 1 : maximum) {}

ChatHistory::~ChatHistory() = default;

void ChatHistory::Add(const WCHAR* name, int seat, const WCHAR* text) {
  auto entry = std::make_unique<ChatEntry>();
  entry->kind = 1;
  GetSystemTime(&entry->time);
  entry->seat = seat;
  entry->name = name != nullptr ? name : u"";
  entry->text = text != nullptr ? text : u"";
  m_entries.push_back(std::move(entry));
  // One line was added, so dropping one is enough to be back at the maximum.
  if (static_cast<int>(m_entries.size()) > m_maximum) {
    m_entries.pop_front();
  }
}

const ChatEntry* ChatHistory::GetAt(int n) const {
  if (n < 0 || n >= GetCount()) {
    return nullptr;
  }
  return m_entries[static_cast<size_t>(n)].get();
}
