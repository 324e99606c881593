// SHNotificationAdd and SHNotificationRemove: the headless record and the text a desktop shows.
#include "platform/shell_notification.h"

#include "platform/backend.h"
#include "platform/wide_string.h"

#include <gtest/gtest.h>

namespace {

// Checks the HTML reduction on a table of texts, and the headless record by making the public
// calls and reading back what they left. The backend kind and the record belong to the process, so
// the second test selects headless and clears the record before it counts.
TEST(ShellNotification, PlainTextDropsTagsAndTurnsEntitiesBack) {
  struct Case {
    std::u16string html, plain;
  } cases[] = {
      {u"<html><body><p align=\"center\">Your turn.</p></body></html>", u"Your turn."},
      {u"a &amp; b &lt;c&gt; &quot;d&quot;&nbsp;e", u"a & b <c> \"d\" e"},
      {u"&unknown; & alone", u"&unknown; & alone"},
      {u"<b>cut", u"cut"},
      {u"open <tag", u"open "},
  };
  // The cases include input that is not well formed: an unknown entity and a lone ampersand stay
  // as they are, while an unclosed tag drops what follows it.
  for (const Case& c : cases) {
    SCOPED_TRACE(bg::ToUtf8(c.html));
    EXPECT_EQ(bg::notification::PlainText(c.html), c.plain);
  }
}

TEST(ShellNotification, HeadlessRecordsAddsAndRemoves) {
  bg::backend::UseHeadless();
  bg::notification::ClearHeadlessCalls();
  GUID clsid{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  SHNOTIFICATIONDATA data{};
  data.cbStruct = sizeof data;
  data.dwID = 42;
  data.csDuration = 20;
  data.clsid = clsid;
  data.pszHTML = u"<p>hi</p>";
  data.pszTitle = u"Title";
  EXPECT_EQ(SHNotificationAdd(&data), ERROR_SUCCESS);
  EXPECT_EQ(SHNotificationRemove(&clsid, 42), ERROR_SUCCESS);
  // Rejected calls must leave no trace: the record below holds just the two valid ones.
  EXPECT_EQ(SHNotificationAdd(nullptr), E_INVALIDARG);
  data.pszHTML = nullptr;
  EXPECT_EQ(SHNotificationAdd(&data), E_INVALIDARG);
  std::vector<bg::notification::Call> calls = bg::notification::GetHeadlessCalls();
  // An ASSERT, because the lines below index into the vector.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].add);
  EXPECT_EQ(calls[0].id, 42u);
  EXPECT_EQ(calls[0].title, u"Title");
  EXPECT_EQ(calls[0].html, u"<p>hi</p>");
  EXPECT_EQ(calls[0].durationSeconds, 20u);
  EXPECT_FALSE(calls[1].add);
  EXPECT_EQ(calls[1].clsid.Data1, 1u);
}

}  // namespace
