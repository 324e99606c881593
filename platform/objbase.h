// StringFromGUID2: the text form of a GUID, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include "platform/win_types.h"

// Writes the 38 characters and a NUL into text (room for `size` characters); returns the
// characters written with the NUL (39), or 0 when the room is too small.
int StringFromGUID2(const GUID& guid, LPWSTR text, int size);
