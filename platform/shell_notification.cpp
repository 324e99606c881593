// SHNotificationAdd and SHNotificationRemove: the shell's notification bubble as a desktop notification.
#include "platform/shell_notification.h"

#include "platform/backend.h"
#include "platform/wide_string.h"

#include <libnotify/notify.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

namespace {

using Key = std::tuple<uint32_t, uint16_t, uint16_t, uint64_t, DWORD>;

// Shows, replaces and removes notification bubbles, or merely records the calls when the backend
// is headless. SHNotificationAdd reduces the HTML to plain text, escapes it, and updates the
// notification already held in g_shown under the same class and id, or makes a new one;
// SHNotificationRemove finds it by that key, closes it and lets it go. The key spreads the GUID
// over plain integers, its last eight bytes as one, because a map needs an order. g_lock is held
// through the libnotify calls as well, so adds and removes run one after another.
Key MakeKey(const GUID& clsid, DWORD id) {
  uint64_t tail = 0;
  std::memcpy(&tail, clsid.Data4, sizeof tail);
  return {clsid.Data1, clsid.Data2, clsid.Data3, tail, id};
}

std::mutex g_lock;
std::vector<bg::notification::Call> g_calls;   // headless record; guarded by g_lock
std::map<Key, NotifyNotification*> g_shown;     // desktop notifications; guarded by g_lock
bool g_initialised = false;

// Caller holds g_lock. A failure is not remembered, so the next notification tries again.
bool InitLibnotify() {
  if (g_initialised) return true;
  if (!notify_init("Backgammon")) {
    std::fprintf(stderr, "notification: notify_init failed; no desktop notifications\n");
    return false;
  }
  g_initialised = true;
  return true;
}

}  // namespace

namespace bg::notification {

// One pass, and the output is not scanned again: "&amp;lt;" becomes "&lt;" and not "<". A tag that
// is never closed swallows the rest of the text.
std::u16string PlainText(const std::u16string& html) {
  std::u16string out;
  bool inTag = false;
  for (size_t i = 0; i < html.size(); ++i) {
    char16_t c = html[i];
    if (inTag) {
      if (c == u'>') inTag = false;
      continue;
    }
    if (c == u'<') {
      inTag = true;
      continue;
    }
    if (c == u'&') {
      static const struct {
        const char16_t* name;
        char16_t c;
      } kEntities[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&nbsp;", u' '}};
      bool matched = false;
      for (const auto& e : kEntities) {
        std::u16string_view name(e.name);
        if (html.compare(i, name.size(), name) == 0) {
          out.push_back(e.c);
          // The loop adds the last step itself: after "&lt;" at index 2, i moves to 5 here and to
          // 6 for the next character. An unknown entity falls through and its ampersand is kept.
          i += name.size() - 1;
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    out.push_back(c);
  }
  return out;
}

std::vector<Call> GetHeadlessCalls() {
  // The result is a copy made under the lock, so later calls do not change it.
  std::lock_guard lock(g_lock);
  return g_calls;
}

void ClearHeadlessCalls() {
  std::lock_guard lock(g_lock);
  g_calls.clear();
}

}  // namespace bg::notification

LRESULT SHNotificationAdd(SHNOTIFICATIONDATA* data) {
  if (data == nullptr || data->pszHTML == nullptr) return E_INVALIDARG;
  std::u16string title = data->pszTitle != nullptr ? data->pszTitle : u"";
  std::u16string html = data->pszHTML;
  std::lock_guard lock(g_lock);
  if (bg::backend::GetKind() == bg::backend::Kind::Headless) {
    // The record keeps the HTML as it was given, tags included.
    g_calls.push_back({true, data->dwID, data->clsid, data->csDuration, title, html});
    return ERROR_SUCCESS;
  }
  if (!InitLibnotify()) return E_FAIL;
  Key key = MakeKey(data->clsid, data->dwID);
  std::string summary = bg::ToUtf8(title);
  // The body is shown as markup by some servers: escape what the plain text holds.
  gchar* body = g_markup_escape_text(bg::ToUtf8(bg::notification::PlainText(html)).c_str(), -1);
  NotifyNotification* n = nullptr;
  auto it = g_shown.find(key);
  if (it != g_shown.end()) {
    // Updating the same object makes the new content replace the bubble instead of adding a second
    // one.
    n = it->second;
    notify_notification_update(n, summary.c_str(), body, nullptr);
  } else {
    n = notify_notification_new(summary.c_str(), body, nullptr);
  }
  g_free(body);
  // Seconds become milliseconds: a duration of 20 gives 20000.
  notify_notification_set_timeout(n, static_cast<gint>(data->csDuration) * 1000);
  GError* error = nullptr;
  if (!notify_notification_show(n, &error)) {
    std::fprintf(stderr, "notification: notify_notification_show failed: %s\n",
                 error != nullptr ? error->message : "no notification service");
    if (error != nullptr) g_error_free(error);
    // The map entry must go before the reference is dropped, or it would keep a pointer to a freed
    // object. The single unref serves a new notification and an updated one alike.
    if (it != g_shown.end()) g_shown.erase(it);
    g_object_unref(n);
    return E_FAIL;
  }
  // The map now owns the reference, until a remove or a failed update releases it.
  g_shown[key] = n;
  return ERROR_SUCCESS;
}

LRESULT SHNotificationRemove(const GUID* clsid, DWORD id) {
  if (clsid == nullptr) return E_INVALIDARG;
  std::lock_guard lock(g_lock);
  if (bg::backend::GetKind() == bg::backend::Kind::Headless) {
    // Recorded whether or not such a bubble was added before; the success therefore says nothing
    // about one having been shown.
    g_calls.push_back({false, id, *clsid, 0, u"", u""});
    return ERROR_SUCCESS;
  }
  auto it = g_shown.find(MakeKey(*clsid, id));
  if (it == g_shown.end()) return E_FAIL;
  NotifyNotification* n = it->second;
  // The entry is forgotten even if closing fails, so a second remove of the same bubble returns
  // E_FAIL. From here n alone holds the reference, released below.
  g_shown.erase(it);
  GError* error = nullptr;
  bool closed = notify_notification_close(n, &error);
  if (error != nullptr) {
    std::fprintf(stderr, "notification: notify_notification_close failed: %s\n", error->message);
    g_error_free(error);
  }
  g_object_unref(n);
  return closed ? ERROR_SUCCESS : E_FAIL;
}
