// IGameNetClient: the club messages that the engine sends during an online game.
#pragma once

// The game's network client (K7NetClient) as the engine uses it.
class IGameNetClient {
 public:
  virtual ~IGameNetClient() = default;
  // GAME_MOVES: count 0-4, four source slots in step order (already mirrored for seat 1; -10
  // for an empty step), the two dice. A count of 0 announces a roll without a legal move.
  virtual void SendMoves(int count, const int origins[4], int firstDie, int secondDie) = 0;
  // GAME_RESIGN: the user's forfeit.
  virtual void SendResign() = 0;
  // GAME_DOUBLE: the user's double.
  virtual void SendDoubleOffer() = 0;
};
