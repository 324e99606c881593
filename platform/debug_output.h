// OutputDebugStringW: text for an attached debugger.
#pragma once

#include "platform/win_types.h"

// Reproduces: one line of debugger output. With no debugger there is no reader: the text goes
// to stderr only when the environment variable BG_DEBUG_OUTPUT is set, else nowhere.
void OutputDebugStringW(LPCWSTR text);
