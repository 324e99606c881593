// The Connection Manager and the RAS connection queries, as a stand-in that reports a network.
#pragma once

#include "platform/win_types.h"

#include <string>
#include <vector>

// Reproduces: mapping a URL to a destination network, the ready event, an asynchronous
// connection request whose handle is an event signalled at every status change, the status
// query and the release; RAS enumeration of dial-up connections with their status and device.
// Omits: real link management. By default every request connects at once (status 0x10) and no
// dial-up connection exists, as on a desktop with a working network. Tests script both.

#define CONNMGR_STATUS_UNKNOWN 0x00
#define CONNMGR_STATUS_CONNECTED 0x10
#define CONNMGR_STATUS_DISCONNECTED 0x20
#define CONNMGR_STATUS_CONNECTIONFAILED 0x21
#define CONNMGR_STATUS_CONNECTIONCANCELED 0x22
#define CONNMGR_STATUS_CONNECTIONDISABLED 0x23
#define CONNMGR_STATUS_NOPATHTODESTINATION 0x24
#define CONNMGR_STATUS_WAITINGFORPATH 0x25
#define CONNMGR_STATUS_WAITINGFORPHONE 0x26
#define CONNMGR_STATUS_WAITINGCONNECTION 0x40
#define CONNMGR_STATUS_WAITINGFORRESOURCE 0x41
#define CONNMGR_STATUS_WAITINGFORNETWORK 0x42
#define CONNMGR_STATUS_WAITINGDISCONNECTION 0x80
#define CONNMGR_STATUS_WAITINGCONNECTIONABORT 0x81

#define CONNMGR_PARAM_GUIDDESTNET 0x1
#define CONNMGR_PRIORITY_USERINTERACTIVE 0x08000
#define CONNMGR_FLAG_PROXY_HTTP 0x1

struct CONNMGR_CONNECTIONINFO {
  DWORD cbSize;
  DWORD dwParams;
  DWORD dwFlags;
  DWORD dwPriority;
  BOOL bExclusive;
  BOOL bDisabled;
  GUID guidDestNet;
  HWND hWnd;
  UINT uMsg;
  LPARAM lParam;
  ULONG ulMaxCost;
  ULONG ulMinRcvBw;
  ULONG ulMaxConnLatency;
};

HRESULT ConnMgrMapURL(LPCWSTR url, GUID* network, DWORD* index);
HANDLE ConnMgrApiReadyEvent();
HRESULT ConnMgrEstablishConnection(CONNMGR_CONNECTIONINFO* info, HANDLE* connection);
HRESULT ConnMgrConnectionStatus(HANDLE connection, DWORD* status);
HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache);

// RAS.
#define RAS_MaxEntryName 20
#define RAS_MaxDeviceType 16
#define RAS_MaxDeviceName 128
#define RASCS_Connected 0x2000
#define RASCS_Disconnected 0x2001
using HRASCONN = HANDLE;
using RASCONNSTATE = DWORD;

struct RASCONN {
  DWORD dwSize;
  HRASCONN hrasconn;
  WCHAR szEntryName[RAS_MaxEntryName + 1];
};
using LPRASCONN = RASCONN*;

struct RASCONNSTATUS {
  DWORD dwSize;
  RASCONNSTATE rasconnstate;
  DWORD dwError;
  WCHAR szDeviceType[RAS_MaxDeviceType + 1];
  WCHAR szDeviceName[RAS_MaxDeviceName + 1];
};
using LPRASCONNSTATUS = RASCONNSTATUS*;

// Returns 0 or an error (ERROR_BUFFER_TOO_SMALL 603 when the room is too small).
DWORD RasEnumConnections(LPRASCONN connections, LPDWORD bytes, LPDWORD count);
DWORD RasGetConnectStatus(HRASCONN connection, LPRASCONNSTATUS status);

// Scripting for tests.
namespace bg::connmgr {

// The status a new connection request reaches at once (0x10 by default); a status with bit
// 0x40 leaves the request waiting until SetStatus.
void SetEstablishStatus(DWORD status);
// Makes ConnMgrEstablishConnection fail (E_FAIL) while true.
void SetRefuseRequests(bool refuse);
// Changes the status of every held connection and signals their handles.
void SetStatus(DWORD status);
// Number of connection requests made and connections currently held.
int RequestCount();
int HeldCount();

struct RasEntry {
  std::u16string entryName;
  std::u16string deviceName;
  bool connected = true;
};
// The dial-up connections RasEnumConnections reports (none by default).
void SetRasConnections(std::vector<RasEntry> entries);
// Restores the defaults above.
void Reset();

}  // namespace bg::connmgr
