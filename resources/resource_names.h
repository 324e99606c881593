// ResourceNames: every resource the game asks for, in one place shared by the
// code, the resource tools and the manifest test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace res {

// Resource ids of the program.
inline constexpr int kSkinSplash = 101;
inline constexpr int kSkinMain = 102;
inline constexpr int kSkinFaces = 105;
inline constexpr int kSkinSmileys = 106;
inline constexpr int kSkinBackground = 141;
inline constexpr int kSoundEffects = 143;
inline constexpr int kSoundMusic = 124;
inline constexpr int kHelpDocument = 107;
inline constexpr int kIcon = 103;

// Skin entries by container (the main skin's font strips are in font_table.h).
extern const char* const kSplashSkinEntries[];
extern const size_t kSplashSkinEntriesCount;
extern const char* const kMainSkinEntries[];
extern const size_t kMainSkinEntriesCount;
extern const char* const kFacesSkinEntries[];
extern const size_t kFacesSkinEntriesCount;
extern const char* const kSmileySkinEntries[];
extern const size_t kSmileySkinEntriesCount;
extern const char* const kBackgroundSkinEntries[];
extern const size_t kBackgroundSkinEntriesCount;

// Each skin container with the entries it must hold, for walking them all.
struct SkinContainer {
  int id;
  const char* const* names;
  size_t count;
};
extern const SkinContainer kSkinContainers[5];

// Time ranges of the sounds, in milliseconds from the start.
struct SoundRange {
  const char* name;
  int startMs;
  int endMs;
};

// The effects of sound 143, in cue order (cue 0 to 11).
inline constexpr SoundRange kEffectCues[] = {
    {"CheckerMove", 1, 407},    {"Click", 3115, 3175},   {"BoxOpen", 2632, 2827},     {"KeyType", 2828, 3114},
    {"Victory", 3765, 7764},    {"ClockTick", 854, 1301}, {"Popup", 618, 853},        {"DoubleAccepted", 408, 607},
    {"DiceRoll", 1302, 2200},   {"BearOff", 3437, 3764},  {"Defeat", 7765, 9768},     {"IllegalMove", 9769, 9952},
};

// The music of sound 124: the introduction, played once, then the main part for ever.
inline constexpr SoundRange kMusicFragments[] = {{"Intro", 0, 8724}, {"Loop", 8725, 34904}};

// String ids the game loads from its string table.
inline constexpr int kStringIds[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 13, 16, 18, 19, 20, 21, 22, 24,
                                     25, 26, 29, 30, 31, 32, 33, 34, 36, 43, 44, 45, 46, 47, 48, 49, 50, 81,
                                     82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 100};

}  // namespace res
