// The transport's own setting: the web proxy port of tunnel mode ("Proxy port" under "TM").
#pragma once

// The value "Proxy port" of the registry key "Software\Veltra\Backgammon\TM" (a text or a
// 32-bit number) when present and between 1 and 65535, else `fallback`.
int ReadProxyPortSetting(int fallback);
