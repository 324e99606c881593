// K7SoundCue and ISoundCues: the game's sound effects as the engine plays them.
#pragma once

// The twelve sound effects of the game, by number.
enum class K7SoundCue : int {
  CheckerMove = 0,
  Click = 1,
  BoxOpen = 2,
  KeyType = 3,
  Victory = 4,
  ClockTick = 5,
  Popup = 6,
  DoubleAccepted = 7,
  DiceRoll = 8,
  BearOff = 9,
  Defeat = 10,
  IllegalMove = 11,
};

// Plays one cue without waiting (the sound wrapper of the application).
class ISoundCues {
 public:
  virtual ~ISoundCues() = default;
  virtual int PlayCue(K7SoundCue cue) = 0;
};
