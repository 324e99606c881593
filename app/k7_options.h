// K7Options: the settings, statistics and club-server settings kept in the registry.
#pragma once

#include "controls/lu_list.h"
#include "engine/game_options.h"
#include "platform/win_types.h"
#include "transport/net_client_params.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The club-server settings (registry subkey "TM"), handed whole to the network client.
using K7ServerSettings = NetClientParams;

// The registry value "Options" (REG_BINARY, 2912 bytes), little-endian; flags 0 off, else on.
struct K7OptionsRecord {
  uint8_t rememberPassword;   // 0
  uint8_t soundOn;            // 1
  uint8_t animationOn;        // 2
  uint8_t reserved3[5];       // 3
  double reserved8;           // 8: 500.0, read by nothing
  uint8_t guestLogin;         // 16
  uint8_t notifyOn;           // 17
  uint8_t musicOn;            // 18
  uint8_t reserved19;         // 19
  int32_t volume;             // 20: percent 0-100
  uint8_t chatOn;             // 24
  uint8_t muted;              // 25
  uint8_t shareVoice;         // 26
  uint8_t shareAvatar;        // 27
  int32_t avatarIndex;        // 28
  WCHAR chatPhrases[24][60];  // 32
};

// The registry value "Stats" (REG_BINARY, 548 bytes). The fields at 160 (password) and 320
// (guest identity) are always stored as zeros: both secrets live in protected values.
struct K7StatsRecord {
  WCHAR userName[80];          // 0
  WCHAR password[80];          // 160
  WCHAR loginTicket[80];       // 320
  uint8_t matchPlay;           // 480
  uint8_t cubeOn;              // 481
  uint8_t reserved482[2];      // 482
  int32_t matchLength;         // 484
  uint8_t computerStrength;    // 488: 0 beginner, else advanced
  uint8_t userColorRed;        // 489
  uint8_t reserved490[2];      // 490
  int32_t gameReserved;        // 492
  uint8_t autoRoll;            // 496
  uint8_t helpMode;            // 497
  uint8_t joystickCursor;      // 498
  uint8_t reserved499;         // 499
  int32_t onlineGameWins;      // 500
  int32_t onlineGameLosses;    // 504
  int32_t onlineMatchWins;     // 508
  int32_t onlineMatchLosses;   // 512
  int32_t onlineGamesPlayed;   // 516
  int32_t deviceGameWins;      // 520
  int32_t deviceGameLosses;    // 524
  int32_t deviceMatchWins;     // 528
  int32_t deviceMatchLosses;   // 532
  int32_t deviceGamesPlayed;   // 536
  int32_t rating;              // 540
  int32_t balance;             // 544: never below 100
};

static_assert(sizeof(K7OptionsRecord) == 2912, "the Options value is 2912 bytes");
static_assert(offsetof(K7OptionsRecord, reserved8) == 8 && offsetof(K7OptionsRecord, guestLogin) == 16 &&
                  offsetof(K7OptionsRecord, volume) == 20 && offsetof(K7OptionsRecord, avatarIndex) == 28 &&
                  offsetof(K7OptionsRecord, chatPhrases) == 32,
              "Options layout");
static_assert(sizeof(K7StatsRecord) == 548, "the Stats value is 548 bytes");
static_assert(offsetof(K7StatsRecord, password) == 160 && offsetof(K7StatsRecord, loginTicket) == 320 &&
                  offsetof(K7StatsRecord, matchPlay) == 480 && offsetof(K7StatsRecord, matchLength) == 484 &&
                  offsetof(K7StatsRecord, computerStrength) == 488 && offsetof(K7StatsRecord, gameReserved) == 492 &&
                  offsetof(K7StatsRecord, autoRoll) == 496 && offsetof(K7StatsRecord, onlineGameWins) == 500 &&
                  offsetof(K7StatsRecord, deviceGameWins) == 520 && offsetof(K7StatsRecord, rating) == 540 &&
                  offsetof(K7StatsRecord, balance) == 544,
              "Stats layout");

// Filled with defaults at construction, read from the registry once (LoadSave(0)) and written
// on request (LoadSave(1)); nothing is written before the first read. Setters change memory
// only. User-interface thread only.
class K7Options : public IGameOptions {
 public:
  static constexpr int kPhraseCount = 24;
  static constexpr int kSmileyCount = 15;

  K7Options();
  // Saves once more (under the same rule as LoadSave(1)).
  ~K7Options() override;
  K7Options(const K7Options&) = delete;
  K7Options& operator=(const K7Options&) = delete;

  // 1 saves, any other value loads. 1 on success; 0 (logged) when the key can be neither
  // opened nor created or a registry write fails; what memory holds is kept either way.
  int LoadSave(int mode) override;
  K7ServerSettings* GetServerSettings() { return &m_server; }
  int GetSmileyCount() const;
  // The smiley at `index` in table order (its chat text and smiley-skin image name); null past
  // the end.
  const Lum::LuPair* GetSmiley(int index) const;

  // Account.
  void SetUserName(const WCHAR* text);
  // "Guest" while the guest-login flag is on, else the user name.
  const WCHAR* GetDisplayName() const;
  const WCHAR* GetUserName() const { return m_stats.userName; }
  void SetSavedPassword(const WCHAR* text);
  const WCHAR* GetSavedPassword() const { return m_savedPassword; }
  void SetLoginTicket(const WCHAR* text);
  const WCHAR* GetLoginTicket() const { return m_loginTicket; }
  void SetRememberPassword(int on) { m_options.rememberPassword = static_cast<uint8_t>(on); }
  int GetRememberPassword() const { return m_options.rememberPassword; }
  void SetGuestLogin(int on) { m_options.guestLogin = static_cast<uint8_t>(on); }
  int GetGuestLogin() const { return m_options.guestLogin; }

  // Settings.
  void SetSoundOn(int on) { m_options.soundOn = static_cast<uint8_t>(on); }
  int GetSoundOn() const { return m_options.soundOn; }
  void SetAnimationOn(int on) { m_options.animationOn = static_cast<uint8_t>(on); }
  int GetAnimationOn() const { return m_options.animationOn; }
  void SetNotifyOn(int on) { m_options.notifyOn = static_cast<uint8_t>(on); }
  int GetNotifyOn() const { return m_options.notifyOn; }
  void SetMusicOn(int on) { m_options.musicOn = static_cast<uint8_t>(on); }
  int GetMusicOn() const { return m_options.musicOn; }
  void SetVolume(int percent) { m_options.volume = percent; }
  int GetVolume() const { return m_options.volume; }
  void SetChatOn(int on) { m_options.chatOn = static_cast<uint8_t>(on); }
  int GetChatOn() const { return m_options.chatOn; }
  void SetMuted(int on) { m_options.muted = static_cast<uint8_t>(on); }
  int GetMuted() const { return m_options.muted; }
  void SetShareVoice(int on) { m_options.shareVoice = static_cast<uint8_t>(on); }
  int GetShareVoice() const { return m_options.shareVoice; }
  void SetShareAvatar(int on) { m_options.shareAvatar = static_cast<uint8_t>(on); }
  int GetShareAvatar() const { return m_options.shareAvatar; }
  void SetAvatarIndex(int index) { m_options.avatarIndex = index; }
  int GetAvatarIndex() const { return m_options.avatarIndex; }
  // Index 0 to 23 (others: ignored, null). The setter keeps at most 59 characters.
  void SetChatPhrase(int index, const WCHAR* text);
  const WCHAR* GetChatPhrase(int index) const;

  // Game options.
  void SetMatchPlay(int on) { m_stats.matchPlay = static_cast<uint8_t>(on); }
  int GetMatchPlay() const { return m_stats.matchPlay; }
  void SetCubeOn(int on) { m_stats.cubeOn = static_cast<uint8_t>(on); }
  int GetCubeOn() const { return m_stats.cubeOn; }
  void SetMatchLength(int points) { m_stats.matchLength = points; }
  int GetMatchLength() const { return m_stats.matchLength; }
  void SetComputerStrength(int level) { m_stats.computerStrength = static_cast<uint8_t>(level); }
  int GetComputerStrength() override { return m_stats.computerStrength; }
  void SetUserColorRed(int on) { m_stats.userColorRed = static_cast<uint8_t>(on); }
  int GetUserColorRed() const { return m_stats.userColorRed; }
  void SetGameReserved(int value) { m_stats.gameReserved = value; }
  int GetGameReserved() const { return m_stats.gameReserved; }
  void SetAutoRoll(int on) override { m_stats.autoRoll = static_cast<uint8_t>(on); }
  int GetAutoRoll() override { return m_stats.autoRoll; }
  void SetHelpMode(int on) { m_stats.helpMode = static_cast<uint8_t>(on); }
  int GetHelpMode() const { return m_stats.helpMode; }
  void SetJoystickCursor(int on) { m_stats.joystickCursor = static_cast<uint8_t>(on); }
  int GetJoystickCursor() const { return m_stats.joystickCursor; }

  // Statistics.
  void SetOnlineGameWins(int n) { m_stats.onlineGameWins = n; }
  int GetOnlineGameWins() override { return m_stats.onlineGameWins; }
  void SetOnlineGameLosses(int n) override { m_stats.onlineGameLosses = n; }
  int GetOnlineGameLosses() override { return m_stats.onlineGameLosses; }
  void SetOnlineMatchWins(int n) { m_stats.onlineMatchWins = n; }
  int GetOnlineMatchWins() override { return m_stats.onlineMatchWins; }
  void SetOnlineMatchLosses(int n) override { m_stats.onlineMatchLosses = n; }
  int GetOnlineMatchLosses() override { return m_stats.onlineMatchLosses; }
  void SetOnlineGamesPlayed(int n) { m_stats.onlineGamesPlayed = n; }
  int GetOnlineGamesPlayed() const { return m_stats.onlineGamesPlayed; }
  void SetDeviceGameWins(int n) { m_stats.deviceGameWins = n; }
  int GetDeviceGameWins() override { return m_stats.deviceGameWins; }
  void SetDeviceGameLosses(int n) { m_stats.deviceGameLosses = n; }
  int GetDeviceGameLosses() override { return m_stats.deviceGameLosses; }
  void SetDeviceMatchWins(int n) { m_stats.deviceMatchWins = n; }
  int GetDeviceMatchWins() override { return m_stats.deviceMatchWins; }
  void SetDeviceMatchLosses(int n) { m_stats.deviceMatchLosses = n; }
  int GetDeviceMatchLosses() override { return m_stats.deviceMatchLosses; }
  void SetDeviceGamesPlayed(int n) { m_stats.deviceGamesPlayed = n; }
  int GetDeviceGamesPlayed() const { return m_stats.deviceGamesPlayed; }
  void SetRating(int rating) override { m_stats.rating = rating; }
  int GetRating() override { return m_stats.rating; }
  // Stores at least 100.
  void SetBalance(int balance) override { m_stats.balance = balance < 100 ? 100 : balance; }
  int GetBalance() override { return m_stats.balance; }

  // The records as they would be stored now (the Stats secrets zeroed), for tests and tools.
  const K7OptionsRecord& GetOptionsRecord() const { return m_options; }
  K7StatsRecord GetStoredStatsRecord() const;
  bool IsLoaded() const { return m_loaded; }
  // After a start-up that stopped early: no save happens from now on.
  void SetReadOnly() { m_readOnly = true; }

  // Name of the registry values of ours (under the main key).
  static constexpr const WCHAR* kPasswordValue = u"ProtectedPassword";
  static constexpr const WCHAR* kLoginTicketValue = u"ProtectedLoginTicket";
  static constexpr const WCHAR* kRejectedOptionsValue = u"Options.rejected";
  static constexpr const WCHAR* kRejectedStatsValue = u"Stats.rejected";

 private:
  bool Load();
  bool Save();

  K7ServerSettings m_server{};
  K7OptionsRecord m_options{};
  K7StatsRecord m_stats{};
  mutable Lum::LuList<Lum::LuPair> m_smileys;  // mutable: the list has no const walk
  WCHAR m_savedPassword[80] = {};
  WCHAR m_loginTicket[80] = {};
  bool m_loaded = false;
  bool m_readOnly = false;
  // A stored record of the wrong size or type, kept to be set aside before the next save.
  std::vector<BYTE> m_rejectedOptions;
  std::vector<BYTE> m_rejectedStats;
};

// Pure checks of stored bytes (fuzzing and tests): a record is taken only at its exact size;
// every text field is then terminated within its array (an unterminated one is cut, and the
// field named in `problems`).
bool K7ReadOptionsRecord(const BYTE* data, size_t size, K7OptionsRecord* record, std::vector<std::string>* problems);
bool K7ReadStatsRecord(const BYTE* data, size_t size, K7StatsRecord* record, std::vector<std::string>* problems);
// A "TM" text value (UTF-16 bytes) into an 8-bit field of `capacity` bytes through code page
// 1252; false (field untouched) when the bytes hold a character outside it.
bool K7ReadServerText(const BYTE* data, size_t size, char* field, size_t capacity);
