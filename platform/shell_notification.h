// SHNotificationAdd and SHNotificationRemove: the shell's notification bubble as a desktop notification.
#pragma once

#include "platform/win_types.h"

#include <string>
#include <vector>

// What this reproduces: a bubble with a title and an HTML text, identified by its class and id,
// shown for a number of seconds and taken away on remove. The desktop backend shows the title
// and the text with its tags removed as a desktop notification through libnotify, and closes
// it on remove; without a notification service the call fails cleanly (E_FAIL, one line on
// stderr). The headless backend records the calls for tests. Omitted: icons, soft keys, the
// sink window's messages, critical bubbles and the Today screen.
enum SHNP {
  SHNP_INFORM = 0x1B1,
  SHNP_ICONIC = 0,
};

struct SHNOTIFICATIONDATA {
  DWORD cbStruct;      // sizeof(SHNOTIFICATIONDATA)
  DWORD dwID;          // identifier within the class
  SHNP npPriority;
  DWORD csDuration;    // seconds the bubble stays
  HICON hicon;
  DWORD grfFlags;
  GUID clsid;          // the notification class
  HWND hwndSink;
  LPCWSTR pszHTML;     // the bubble's HTML text
  LPCWSTR pszTitle;
  LPARAM lParam;
};

// ERROR_SUCCESS (0) when shown; E_INVALIDARG for a missing record or text; E_FAIL when no
// notification can be shown. A bubble of the same class and id is replaced.
LRESULT SHNotificationAdd(SHNOTIFICATIONDATA* data);
// ERROR_SUCCESS when a bubble of that class and id was shown and is now closed, else E_FAIL.
LRESULT SHNotificationRemove(const GUID* clsid, DWORD id);

namespace bg::notification {

// One call as the headless backend recorded it.
struct Call {
  bool add;             // false: a remove
  DWORD id;
  GUID clsid;
  DWORD durationSeconds;
  std::u16string title;
  std::u16string html;
};
std::vector<Call> GetHeadlessCalls();
void ClearHeadlessCalls();
// The text a desktop notification shows for an HTML text: tags removed, the entities &amp;
// &lt; &gt; &quot; and &nbsp; turned back into characters.
std::u16string PlainText(const std::u16string& html);

}  // namespace bg::notification
