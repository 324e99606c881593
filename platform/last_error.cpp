// The last error code, kept per thread as the handheld keeps it.
#include "platform/last_error.h"

static thread_local DWORD t_lastError = ERROR_SUCCESS;

DWORD GetLastError() {
  return t_lastError;
}

void SetLastError(DWORD error) {
  t_lastError = error;
}
