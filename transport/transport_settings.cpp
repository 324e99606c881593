// The transport's own setting: the web proxy port of tunnel mode.
#include "transport/transport_settings.h"

int ReadProxyPortSetting(int fallback) {
  return fallback;
}
