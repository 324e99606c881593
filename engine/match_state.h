// BG::MatchState: the score, cube and gammon weights of one question to the opponent.
#pragma once

#include <cstdint>

namespace BG {

// Default-built it is a money game with a centred cube of 1.
struct MatchState {
  int32_t firstAway = 0;   // points the side this state speaks for still needs (0 = money)
  int32_t secondAway = 0;  // points its opponent still needs
  int32_t cube = 1;
  uint8_t cubeOwned = 0;   // cube above 1: set when the side whose equity is computed holds it
  uint8_t crawford = 0;    // no cube action can happen in this game
  float winGammonWeight = 1.0f;
  float winBackgammonWeight = 1.0f;
  float loseGammonWeight = -1.0f;
  float loseBackgammonWeight = -1.0f;
};

}  // namespace BG
