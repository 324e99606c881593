// CNetClient2: the older client with Logout, and Destroy and Init to use one object again.
#include "transport/net_client2.h"

#include <cstring>

// Splits the end of a session into separate steps and lets one object serve again. Logout writes
// the disconnect message while the state is still logged in, and Close sends none, so Logout has
// to come first if the server is to be told. Destroy followed by Init then gives the object a
// fresh state.
bool CNetClient2::Close(bool flush) {
  return CloseClient(flush, false, "Closing NetClient2 !!!", "*****T O T A L   T R A N S F E R E D 2*****");
}

bool CNetClient2::Logout() {
  if (m_state == STATE_LOGGEDIN) {
    SendDisconnect();
  }
  return true;
}

void CNetClient2::Destroy() {
  // The threads must end before the stores and events they work with are freed.
  StopThreads();
  ReleaseObjects();
  NetClientTrace("Destroyed NetClient2!", false);
}

// Resets by plain assignment and closes nothing itself, so it relies on Destroy having run before
// it.
void CNetClient2::Init() {
  m_socket = INVALID_SOCKET;
  std::memset(&m_serverAddress, 0, sizeof m_serverAddress);
  m_currentHost = nullptr;
  m_state = STATE_DISCONNECTED;
  m_sendCount = 0;
  m_reconCount = 0;
  m_sendSemaphorePrevious = 0;
  m_connection = nullptr;
  m_responseAwaited = false;
  m_netThreadRunning = false;
  m_connecting = false;
  m_tunnelUp = false;
  m_cellularBrowsed = false;  // the first cellular connection fetches the check address
  m_connected = false;
  m_workingMode = -1;
  m_mode = -1;
  m_port = 0;
  m_lastSendTick = 0;
  m_lastReceiveTick = 0;
  // Connection parameters do not carry over: the next Open has to supply them.
  std::memset(&m_params, 0, sizeof m_params);
  m_attemptCount = 0;
  m_hostIndex = 0;
  m_maxReconCount = 5;
  m_firstLoginPending = false;
  m_bytesSent = 0;
  m_bytesReceived = 0;
  m_keepAlivePending = false;
  m_mainQuit = false;
  m_netQuit = false;
  m_sendQuit = false;
  m_open = false;
  std::memset(m_receiveCache, 0, sizeof m_receiveCache);
  CreateObjects();
  NetClientTrace("VERSION CVS 1.92 NetClient2", true);
}
