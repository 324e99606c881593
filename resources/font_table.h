// The 25 named bitmap fonts of the main skin: strip entry, characters and separator colour.
#pragma once

#include <cstdint>

namespace res {

struct BitmapFontSpec {
  const char* name;       // name in the font collection
  const char* entry;      // main-skin entry holding the strip ("font" + name)
  const char* chars;      // characters of the strip in order, 8-bit (0xA9 is the circled C)
  uint32_t separator;     // COLORREF of the one-pixel separator columns
};

#define RES_AZ "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
#define RES_az "abcdefghijklmnopqrstuvwxyz"
#define RES_DIGITS "1234567890"
#define RES_P1 "!@#$%^&*()-+\\/,.<>{}[]:;\"'`?~_ "
#define RES_P2 "!@#$%^&*()-+\\/,.<>{}[]:;\"'` "
#define RES_P3 ",'?()!-/;:+=.@#$%^&*}{\"><]~\xA9 "

// In the order the application builds them at start-up.
inline constexpr BitmapFontSpec kBitmapFonts[] = {
    {"Title", "fontTitle", RES_AZ " ", 0xF8},
    {"MM", "fontMM", RES_AZ " ", 0xFC00},
    {"MM_HL", "fontMM_HL", RES_AZ " ", 0xFC00},
    {"MM_Dis", "fontMM_Dis", RES_AZ " ", 0xFC00},
    {"Button", "fontButton", RES_AZ RES_DIGITS "-_@. ", 0xFC00},
    {"ButtonPushed", "fontButtonPushed", RES_AZ RES_DIGITS "- .", 0xFC00},
    {"ButtonDisabled", "fontButtonDisabled", RES_AZ RES_DIGITS "- ", 0xFC00},
    {"MessageBoxButton", "fontMessageBoxButton", RES_AZ RES_DIGITS "@-_. ", 0xF8},
    {"MessageBoxButtonPushed", "fontMessageBoxButtonPushed", RES_AZ " ", 0xF8},
    {"14", "font14", RES_AZ " ", 0xFC00},
    {"14Pushed", "font14Pushed", RES_AZ " ", 0xFC00},
    {"14Disabled", "font14Disabled", RES_AZ " ", 0xFC00},
    {"Join", "fontJoin", "ACEFHIJLNORST", 0xFC00},
    {"Join_HL", "fontJoin_HL", "ACEFHIJLNORST", 0xFC00},
    {"Join_Dis", "fontJoin_Dis", "IJNO", 0xFC00},
    {"SmallAvatar", "fontSmallAvatar", RES_AZ RES_az RES_DIGITS RES_P1, 0},
    {"JoinBox", "fontJoinBox", RES_AZ RES_az RES_DIGITS ":- ", 0xFC00},
    {"ToolbarNormal", "fontToolbarNormal", "ABDEGILMNORSVW", 0xF8},
    {"ToolbarPushed", "fontToolbarPushed", "ABDEGLMNORSVW", 0xF8},
    {"ToolbarDisabled", "fontToolbarDisabled", "EMORV", 0xF8},
    {"Warning", "fontWarning", RES_AZ RES_DIGITS RES_P2, 0xF8},
    {"Seconds", "fontSeconds", "0123456789:", 0xF8FCF8},
    {"HelpText", "fontHelpText", RES_AZ RES_az RES_DIGITS RES_P3, 0xFC00},
    {"HelpTextBold", "fontHelpTextBold", RES_AZ RES_az " ", 0xFC00},
    {"HelpTitle", "fontHelpTitle", "CGOPRSaegilmnoprstuy ", 0xF8},
};

#undef RES_AZ
#undef RES_az
#undef RES_DIGITS
#undef RES_P1
#undef RES_P2
#undef RES_P3

}  // namespace res
