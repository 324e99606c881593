// K7NetClient: the game's network client: one builder per outgoing club message, and the close
// that announces going offline while a stored game waits.
#pragma once

#include "engine/game_net_client.h"
#include "online/lum_net_client.h"

class LuSurface;

class K7NetClient : public Lum::LumNetClient, public IGameNetClient {
 public:
  explicit K7NetClient(Lum::INetListener* firstListener);
  ~K7NetClient() override;

  // Announces going offline (and keeps the transport's stores) while a game of the table is
  // stored or waits to be played out, else logs out; then closes the adapter.
  bool Close(bool flush) override;

  // Relay messages (destination 0 = everybody at the table).
  virtual int SendRelayText(int number, const char* text, int priority);
  virtual int SendChatMessage(int seat, const char* nickname, const char* text);
  virtual int RequestUpdateChunk(const char* fileName, int number);
  virtual int RequestPictureList();
  virtual int RequestPicture(const char* name);
  virtual int LeaveTable();
  // Game messages; seats 0 and 1.
  virtual int RequestTableState();
  virtual int SendPlayerStats(int gamesPlayed, int gamesWon, int matchesPlayed, int matchesWon);
  // Count 0 to 4 (outside that range it is clamped); the first count from-points go out.
  virtual int SendMoves(int count, int from0, int from1, int from2, int from3, int die1, int die2);
  void SendResign() override;
  void SendDoubleOffer() override;
  virtual int AnswerDouble(int answer);
  virtual int SendPlayAgain();
  virtual int SendTurnStarted();
  virtual int SendAvatarIndex(int destination, int index);

  // The own picture (when shared) to the table: a user picture of 68 x 50 in 24 bits as an
  // image payload, anything else as the index relay of a built-in avatar (0 for a picture that
  // cannot be sent).
  void SendAvatar(int destination);
  // The same with the index and the picture resolved by the caller (null: none).
  void SendAvatarPicture(int destination, int index, const LuSurface* picture);
  void RequestAvatar(int destination);
  int RequestServerNotice(int number);
  // Null data sends nothing and returns 0.
  int SendVoiceMessage(int destination, const char* data, int length);
  int RequestStoredGame(bool named);
  int RequestStoreGame();
  int RequestRestoreGame();
  int AnswerStoreGame(bool accept);
  int ConfirmStoring();
  int AnnounceOffline();
  int InviteComputerOpponent(int seat);

  // How Close reads the store stage of the current game screen (the online game screen
  // registers it); without one, a game screen counts as storing.
  static void SetStoreStageReader(int (*reader)());

  // The engine's form of the move (IGameNetClient).
  void SendMoves(int count, const int origins[4], int firstDie, int secondDie) override;

 protected:
  // For tests: over a client of their own.
  K7NetClient(Lum::INetListener* firstListener, INetClient* client);

 private:
  int SendGame(std::initializer_list<const char*> parts);
  int SendOwn(int type, int priority, std::initializer_list<const char*> parts);
  // Whether Close must announce going offline instead of logging out.
  bool ShouldAnnounceOffline() const;
};

// The size of a user picture as the game sends it: 68 x 50 pixels, 24 bits.
constexpr int kAvatarWidth = 68;
constexpr int kAvatarHeight = 50;
constexpr int kBuiltInAvatars = 12;
