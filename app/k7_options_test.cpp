// K7Options: defaults, accessors, the registry records, protected secrets and damaged values.
#include "app/k7_options.h"

#include "app/k7_test_support.h"
#include "platform/registry.h"
#include "platform/wide_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

using k7test::kMainKey;
using k7test::kServerKey;

class K7OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { m_home = k7test::FreshDataFolder(); }
  // Every byte the registry store holds on disk.
  std::vector<BYTE> StoreBytes() const {
    std::ifstream in(m_home + "/registry/HKEY_LOCAL_MACHINE.reg", std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string m_home;
};

template <typename T>
void Put(std::vector<BYTE>& image, size_t offset, T value) {
  std::memcpy(&image[offset], &value, sizeof value);
}

void PutText(std::vector<BYTE>& image, size_t offset, const char16_t* text) {
  for (size_t i = 0; text[i] != 0; ++i) Put<char16_t>(image, offset + 2 * i, text[i]);
}

TEST_F(K7OptionsTest, DefaultsMatchTheStoredByteImages) {
  std::vector<BYTE> options(2912, 0);
  Put<uint8_t>(options, 1, 1);
  Put<uint8_t>(options, 2, 1);
  Put<double>(options, 8, 500.0);
  Put<uint8_t>(options, 17, 1);
  Put<uint8_t>(options, 18, 1);
  Put<int32_t>(options, 20, 50);
  Put<uint8_t>(options, 24, 1);
  Put<uint8_t>(options, 26, 1);
  Put<uint8_t>(options, 27, 1);
  const char16_t* phrases[24] = {u"Hello", u"Nice try", u"Next time", u"Play again?", u"Good job", u"Good game",
                                 u"Oops!", u"Ouch!", u"Not again!", u"It's your turn", u"Are you still there?",
                                 u"Sorry, I have to go", u"Yes", u"No", u"Goodbye", u"Thank you", u"You're welcome",
                                 u"It was luck", u"Be right back...", u"OK, I'm back", u"LOL", u"See you later",
                                 u"Cool", u"Not sure"};
  for (int i = 0; i < 24; ++i) PutText(options, 32 + 120 * i, phrases[i]);
  std::vector<BYTE> stats(548, 0);
  Put<uint8_t>(stats, 481, 1);
  Put<int32_t>(stats, 484, 3);
  Put<uint8_t>(stats, 498, 1);
  Put<int32_t>(stats, 544, 500);

  K7Options store;
  ASSERT_EQ(store.LoadSave(0), 1);
  ASSERT_EQ(store.LoadSave(1), 1);
  EXPECT_EQ(k7test::ReadValue(kMainKey, u"Options"), options);
  EXPECT_EQ(k7test::ReadValue(kMainKey, u"Stats"), stats);
  const char* tm[] = {"DNS", "IP", "DefaultDNS", "DefaultIP", "BrowseURL", "Port", "Reconnect count", "Reconnect delay"};
  for (const char* name : tm) {
    SCOPED_TRACE(name);
    DWORD type = 0;
    EXPECT_FALSE(k7test::ReadValue(kServerKey, bg::FromUtf8(name).c_str(), &type).empty());
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  }
  EXPECT_EQ(k7test::ReadValue(kServerKey, u"Port"), (std::vector<BYTE>{'8', 0, '0', 0, '0', 0, 0, 0}));
}

TEST_F(K7OptionsTest, AccessorRules) {
  K7Options store;
  struct {
    int given, stored;
  } balances[] = {{99, 100}, {100, 100}, {-5, 100}, {101, 101}};
  for (auto b : balances) {
    SCOPED_TRACE(b.given);
    store.SetBalance(b.given);
    EXPECT_EQ(store.GetBalance(), b.stored);
  }
  store.SetUserName(u"Anna");
  EXPECT_EQ(std::u16string(store.GetDisplayName()), u"Anna");
  store.SetGuestLogin(1);
  EXPECT_EQ(std::u16string(store.GetDisplayName()), u"Guest");
  store.SetSoundOn(0x1FF);
  EXPECT_EQ(store.GetSoundOn(), 0xFF) << "flags keep the low 8 bits";
  ASSERT_EQ(store.GetSmileyCount(), 15);
  ASSERT_NE(store.GetSmiley(14), nullptr);
  EXPECT_EQ(store.GetSmiley(14)->first, u"(i)");
  EXPECT_EQ(store.GetSmiley(14)->second, "15.Light bulb");
  EXPECT_EQ(store.GetSmiley(15), nullptr);
  std::u16string longText(100, u'x');
  store.SetChatPhrase(3, longText.c_str());
  EXPECT_EQ(std::u16string(store.GetChatPhrase(3)).size(), 59u);
  store.SetUserName(longText.c_str());
  EXPECT_EQ(std::u16string(store.GetUserName()).size(), 79u);
}

TEST_F(K7OptionsTest, NothingIsWrittenBeforeTheFirstLoad) {
  {
    K7Options store;
    store.SetVolume(7);
    EXPECT_EQ(store.LoadSave(1), 1);
  }
  EXPECT_TRUE(k7test::ReadValue(kMainKey, u"Options").empty());
  EXPECT_TRUE(k7test::ReadValue(kServerKey, u"DNS").empty());
}

TEST_F(K7OptionsTest, ServerTextsAreCheckedAndCut) {
  std::u16string ip(40, u'1');
  k7test::WriteValue(kServerKey, u"IP", REG_SZ, ip.c_str(), (ip.size() + 1) * 2);
  k7test::WriteValue(kServerKey, u"Reconnect count", REG_SZ, u"abc", 8);
  k7test::WriteValue(kServerKey, u"DNS", REG_SZ, u"h\u4e00st", 10);  // outside code page 1252
  DWORD port = 99;
  k7test::WriteValue(kServerKey, u"Port", REG_DWORD, &port, sizeof port);  // not a text
  k7test::WriteValue(kServerKey, u"DefaultDNS", REG_SZ, u"caf\u00e9", 10);
  K7Options store;
  store.LoadSave(0);
  K7ServerSettings* s = store.GetServerSettings();
  EXPECT_EQ(std::string(s->ip), std::string(15, '1'));
  EXPECT_EQ(s->reconnectCount, 0);
  EXPECT_EQ(std::string(s->dns), "localhost");
  EXPECT_EQ(s->port, 800);
  EXPECT_EQ(std::string(s->defaultDns), "caf\xE9");
}

TEST_F(K7OptionsTest, SecretsFoundInTheClearMoveToProtectedValues) {
  std::vector<BYTE> stats(548, 0);
  PutText(stats, 0, u"anna");
  PutText(stats, 160, u"s3cretPass");
  PutText(stats, 320, u"Guest4711id");
  Put<int32_t>(stats, 544, 800);
  k7test::WriteValue(kMainKey, u"Stats", REG_BINARY, stats.data(), stats.size());
  {
    K7Options store;
    store.LoadSave(0);
    EXPECT_EQ(std::u16string(store.GetSavedPassword()), u"s3cretPass");
    EXPECT_EQ(std::u16string(store.GetLoginTicket()), u"Guest4711id");
    EXPECT_EQ(store.GetBalance(), 800);
    ASSERT_EQ(store.LoadSave(1), 1);
  }
  std::vector<BYTE> stored = k7test::ReadValue(kMainKey, u"Stats");
  ASSERT_EQ(stored.size(), 548u);
  EXPECT_TRUE(std::all_of(stored.begin() + 160, stored.begin() + 480, [](BYTE b) { return b == 0; }));
  std::vector<BYTE> disk = StoreBytes();
  EXPECT_FALSE(k7test::Contains(disk, u"s3cretPass", 20)) << "no stored byte holds the password in the clear";
  EXPECT_FALSE(k7test::Contains(disk, u"Guest4711id", 22));
  EXPECT_FALSE(k7test::Contains(disk, "s3cretPass", 10));

  bg::registry::ReloadForTests();
  K7Options again;
  again.LoadSave(0);
  EXPECT_EQ(std::u16string(again.GetSavedPassword()), u"s3cretPass");
  EXPECT_EQ(std::u16string(again.GetLoginTicket()), u"Guest4711id");
}

TEST_F(K7OptionsTest, ChangedProtectedValuesLoadEmptyAndTheRestLoads) {
  {
    K7Options store;
    store.LoadSave(0);
    store.SetSavedPassword(u"pw");
    store.SetLoginTicket(u"ticket");
    store.SetRating(1234);
    store.LoadSave(1);
  }
  std::vector<BYTE> blob = k7test::ReadValue(kMainKey, K7Options::kPasswordValue);
  ASSERT_FALSE(blob.empty());
  blob.back() ^= 0x5A;
  k7test::WriteValue(kMainKey, K7Options::kPasswordValue, REG_BINARY, blob.data(), blob.size());
  // The ticket's blob under the password's name: another value's secret is foreign here.
  std::vector<BYTE> ticket = k7test::ReadValue(kMainKey, K7Options::kLoginTicketValue);
  k7test::WriteValue(kMainKey, K7Options::kPasswordValue, REG_BINARY, ticket.data(), ticket.size());
  K7Options store;
  store.LoadSave(0);
  EXPECT_EQ(std::u16string(store.GetSavedPassword()), u"");
  EXPECT_EQ(std::u16string(store.GetLoginTicket()), u"ticket");
  EXPECT_EQ(store.GetRating(), 1234);
}

TEST_F(K7OptionsTest, RecordsOfAnotherSizeOrTypeAreSetAsideNotUsed) {
  struct Case {
    const char* id;
    const WCHAR* value;
    const WCHAR* aside;
    DWORD type;
    size_t size;
  } cases[] = {
      {"Options short", u"Options", K7Options::kRejectedOptionsValue, REG_BINARY, 2911},
      {"Options long", u"Options", K7Options::kRejectedOptionsValue, REG_BINARY, 3000},
      {"Stats as text", u"Stats", K7Options::kRejectedStatsValue, REG_SZ, 548},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    k7test::FreshDataFolder();
    std::vector<BYTE> bad(c.size, 0x07);
    k7test::WriteValue(kMainKey, c.value, c.type, bad.data(), bad.size());
    K7Options store;
    store.LoadSave(0);
    EXPECT_EQ(store.GetVolume(), 50);
    EXPECT_EQ(store.GetBalance(), 500);
    ASSERT_EQ(store.LoadSave(1), 1);
    EXPECT_EQ(k7test::ReadValue(kMainKey, c.aside), bad);
    EXPECT_EQ(k7test::ReadValue(kMainKey, c.value).size(), c.value == std::u16string(u"Options") ? 2912u : 548u);
  }
}

TEST_F(K7OptionsTest, UnterminatedTextsAreCut) {
  std::vector<BYTE> options(2912, 0);
  for (size_t i = 32; i < 32 + 120; i += 2) Put<char16_t>(options, i, u'z');
  k7test::WriteValue(kMainKey, u"Options", REG_BINARY, options.data(), options.size());
  std::vector<BYTE> stats(548, 0);
  for (size_t i = 0; i < 160; i += 2) Put<char16_t>(stats, i, u'n');
  Put<int32_t>(stats, 544, 700);
  k7test::WriteValue(kMainKey, u"Stats", REG_BINARY, stats.data(), stats.size());
  K7Options store;
  store.LoadSave(0);
  EXPECT_EQ(std::u16string(store.GetChatPhrase(0)), std::u16string(59, u'z'));
  EXPECT_EQ(std::u16string(store.GetUserName()), std::u16string(79, u'n'));
  EXPECT_EQ(std::u16string(store.GetChatPhrase(1)), u"");
  EXPECT_EQ(store.GetBalance(), 700);
}

TEST_F(K7OptionsTest, AFailedRegistryWriteReportsZeroAndLeavesRecordsWhole) {
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    k7test::FreshDataFolder();
    K7Options first;
    first.LoadSave(0);
    first.SetVolume(11);
    first.SetRating(111);
    ASSERT_EQ(first.LoadSave(1), 1);
    first.SetVolume(22);
    first.SetRating(222);
    bg::registry::InjectFault(bg::registry::Fault::FailWrite, n);
    int result = first.LoadSave(1);
    bool fired = bg::registry::FaultFired();
    bg::registry::InjectFault(bg::registry::Fault::None, 0);
    if (fired) {
      EXPECT_EQ(result, 0);
    }
    bg::registry::ReloadForTests();
    K7Options reread;
    reread.LoadSave(0);
    EXPECT_TRUE(reread.GetVolume() == 11 || reread.GetVolume() == 22) << reread.GetVolume();
    EXPECT_TRUE(reread.GetRating() == 111 || reread.GetRating() == 222) << reread.GetRating();
    if (!fired) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(reread.GetVolume(), 22);
      break;
    }
  }
}

}  // namespace
