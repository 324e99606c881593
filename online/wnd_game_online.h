// WndGameOnline: the game table of a game or match at a club table, driven by the server's messages.
#pragma once

#include "app/wnd_game.h"

#include <memory>

class AppButton;
class AppCheckBox;
class AppImage;
class AppImageAnimation;
class AppTimer;
class BGammonPlayer;
class MessageParts;
class NetMessage;
class ToolbarGame;
class ToolbarMenu;
namespace Lum::Wave {
class LuSoundWave;
class LuWaveOut;
}  // namespace Lum::Wave

// Store stages of the table (the base's store state).
enum TableStoreStage : int {
  STORE_STAGE_NONE = 0,
  STORE_STAGE_STORING = 1,
  STORE_STAGE_STORED = 2,
  STORE_STAGE_RESTORING = 3,
  STORE_STAGE_REJOINED = 4,
};

// Made by the lobby (StartOnlineGame) or the login after the online game is in K7App, kept as
// the application's game screen and opened. Each show registers it as the network listener.
// Every received value is range-checked before the engine sees it; a message that fails is
// dropped and the table state asked for (once more after a failed table state, then not until
// a good one arrives). Every exit (leaving, a lost connection) clears the application's
// pointers at once and hands the screen and its game to DeleteLater, so no handler, modal loop
// or dispatch runs on freed objects; a screen that left touches nothing more. UI thread only.
class WndGameOnline : public WndGame {
 public:
  static constexpr int IDT_VOICE_POLL = 2;
  static constexpr int IDT_MOVE_CLOCK = 3;
  static constexpr int kMoveClockMs = 999;
  // Results with which the error handler ends an open modal loop.
  static constexpr int kConnectionLost = 101;
  static constexpr int kSignedInElsewhere = 102;
  static constexpr COLORREF kStatusColour = 0x0A0000;
  enum ControlId : int {
    IDC_TALK = 106,
    IDC_CHAT_ZONE = 105,
    IDC_RESTORE_BACK = 107,
    IDC_RESTORE_TEXT = 108,
    IDC_RESTORE_ZONE = 109,
    IDC_OPPONENT_PICTURE = 111,
  };

  WndGameOnline();
  ~WndGameOnline() override;

  // Sets up the online game of a joined table in K7App (a fresh chat history, the game with the
  // local player at slot 0), makes this screen the game screen with the store stage and opens it.
  static bool StartOnlineGame(int seat, int tableId, bool match, int matchPoints, int timerKind, int stake,
                              int storeStage);

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  void UpdateBotFace(int repaint) override;
  void OnGameOver(int userWon, int points) override { (void)userWon; (void)points; }

  virtual int OnPlayBotClicked(LumApp* app, LumComponent* component, int code);
  int OnRollClicked(LumApp* app, LumComponent* component, int code) override;
  int OnDoneClicked(LumApp* app, LumComponent* component, int code) override;
  int OnDiceClicked(LumApp* app, LumComponent* component, int code) override;
  virtual int OnChatClicked(LumApp* app, LumComponent* component, int code);
  virtual int OnRestoreClicked(LumApp* app, LumComponent* component, int code);
  virtual int OnVoiceClicked(LumApp* app, LumComponent* component, int code);
  int OnMenuCommand(LumApp* app, LumComponent* component, int code) override;
  int OnGameCommand(LumApp* app, LumComponent* component, int code) override;

  int OnNetMessage(Lum::LumNetClient* client, NetMessage* message) override;
  int OnNetError(Lum::LumNetClient* client, NetError* error) override;

  void StartMoveClock(int reserve);
  // True when it ended the screen (results 101 and 102).
  bool HandleConnectionLoss(int result);
  void ShowRestoreOverlay(bool show, bool repaint);
  bool ClearAvatarImages(int slot);

  // The game messages (each returns 1 when applied, 0 when refused).
  int OnTableState(const MessageParts& parts);
  int OnGameStart(const MessageParts& parts);
  int OnGameResult(const MessageParts& parts);
  int OnOpponentMoves(const MessageParts& parts);
  int OnOpponentMovePairs(const MessageParts& parts);
  int OnOpponentLeftGame(const MessageParts& parts);
  int OnDoubleOffer(const MessageParts& parts);
  int OnDoubleAnswer(const MessageParts& parts);
  int OnPlayerStats(const MessageParts& parts);
  int OnNextTurn(const MessageParts& parts);
  int OnPlayerJoined(const MessageParts& parts);
  // Chat lines, avatar indexes and requests, pictures: 1 handled, 0 ignored, -1 for the base.
  int OnRelayMessage(const MessageParts& parts);
  int OnBinaryMessage(const MessageParts& parts);
  // A received voice message, checked, kept as the last one and played to its end before it
  // returns (at most 3.1 s): 1 played, 0 ignored (voice sharing off, a refused payload).
  int OnVoiceMessage(const MessageParts& parts);
  int OnPlayerLeft(const MessageParts& parts);
  int OnTimeOut(const MessageParts& parts);
  int OnStoreMessage(const MessageParts& parts);

  // A server point as the local player's board shows it (seat 1 sees 0-23 mirrored).
  static int BoardPoint(int point, int localSeat);
  // Whether the table-state message holds sane values throughout.
  static bool IsSaneTableState(const MessageParts& parts, int reserveLimit);
  bool HasLeft() const { return m_left; }
  // How often the table state was asked for because a message did not fit (tests).
  int GetResyncCount() const { return m_resyncCount; }
  static void ResetFirstPaint() { s_firstPaint = true; }

 private:
  BGammonGame* Game() const;
  BGammonPlayer* Opponent() const;
  bool IsSeatOccupied(int seat) const;
  // Asks for the table state; after a failed table state only once until a good one arrives.
  int Resynchronise(bool afterBadState);
  void SetStatus(const WCHAR* text, COLORREF colour, bool repaint);
  void Notify(const WCHAR* text);
  int RunBox(int id, int type, const std::u16string& text, int countdownMs, int countdownMode);
  void LeaveTable();
  // The screen goes back to the lobby (a new one when none is kept).
  void ReturnToLobby();
  // Ends the screen and its game: both leave the application at once and are deleted later.
  void Retire();
  void UnseatOpponent();
  int OnChatLine(const MessageParts& parts);
  int OnAvatarIndex(const MessageParts& parts);
  // 1 when the message comes from the seated opponent, else -1.
  int SenderSlot(const MessageParts& parts) const;
  void RefreshOpponentPanel();
  void AfterStoredOpponentLeft();
  void SetStage(int stage);
  void AvatarCheck();
  // Runs the chat screen over the table, then takes the listener back.
  void RunChat();
  // MENU TALK: runs the push-to-talk dialog.
  void RunPushToTalk();
  // The poll tick: true when it saw the end of the playback and gave the talk button back.
  bool OnVoicePoll();
  // Plays the last received message to its end; false when there is nothing to play.
  bool PlayVoiceMessage();

  AppTimer* m_clock = nullptr;  // the controls are owned by their layers
  AppButton* m_playBot = nullptr;
  AppImage* m_opponentPicture = nullptr;
  AppImageAnimation* m_face = nullptr;
  AppButton* m_talk = nullptr;
  std::unique_ptr<Lum::Wave::LuWaveOut> m_voicePlayer;     // made on the first message
  std::unique_ptr<Lum::Wave::LuSoundWave> m_voiceMessage;  // the last received message
  bool m_pictureSharing = false;
  bool m_firstShow = true;
  bool m_left = false;
  bool m_stateRequestPending = false;
  int m_resyncCount = 0;  // a table state was asked for after a bad one
  std::unique_ptr<BGammonGame> m_retiredGame;  // the game of a screen that left, deleted with it
  static inline bool s_firstPaint = true;
};

// How the network client reads the store stage of the current online game screen.
void RegisterOnlineGame();
