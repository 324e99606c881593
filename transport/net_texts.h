// Descriptive texts of WinSock error codes and Connection Manager statuses, for the traces.
#pragma once

#include <string>
#include <string_view>

// "WSAECONNRESET: Connection reset by peer." and the like; "Unknown socket error: %d" else.
std::string SocketErrorText(int code);
// "ConnMngrStatus: ..." for a Connection Manager status.
std::string ConnManagerStatusText(unsigned long status);

// The text with part 1 of every login body ("<g44>1<p>..</p><p>secret</p>") masked by "*" of
// the same length, also when that part runs to the end of the text; for the traces, which never
// hold a password or a login credential.
std::string MaskLoginSecrets(std::string_view text);
