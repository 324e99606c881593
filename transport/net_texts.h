// Descriptive texts of WinSock error codes and Connection Manager statuses, for the traces.
#pragma once

#include <string>

// "WSAECONNRESET: Connection reset by peer." and the like; "Unknown socket error: %d" else.
std::string SocketErrorText(int code);
// "ConnMngrStatus: ..." for a Connection Manager status.
std::string ConnManagerStatusText(unsigned long status);
