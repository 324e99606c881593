// Telephony (TAPI) calls behind the device serial number.
#pragma once

#include "platform/win_types.h"

// What this reproduces: one phone line (device 0) that can be opened and asked for its general
// information, whose serial number is a stable random identifier of this installation: 16 hex
// digits made once from the system's random source and kept in the data folder file
// "\DeviceId.txt" (never a hardware or machine id). What it omits: calls, events, every other
// line query.

using HLINEAPP = DWORD;
using HLINE = DWORD;
using LPHLINEAPP = HLINEAPP*;
using LPHLINE = HLINE*;
using LINECALLBACK = void (*)(DWORD device, DWORD msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2,
                              DWORD_PTR param3);

struct LINEEXTENSIONID {
  DWORD dwExtensionID0;
  DWORD dwExtensionID1;
  DWORD dwExtensionID2;
  DWORD dwExtensionID3;
};
using LPLINEEXTENSIONID = LINEEXTENSIONID*;

struct LINECALLPARAMS;
using LPLINECALLPARAMS = LINECALLPARAMS*;

// The cellular core's general information: each string is (size in bytes, offset from the
// block's start) and lies inside the block.
struct LINEGENERALINFO {
  DWORD dwTotalSize;
  DWORD dwNeededSize;
  DWORD dwUsedSize;
  DWORD dwManufacturerSize;
  DWORD dwManufacturerOffset;
  DWORD dwModelSize;
  DWORD dwModelOffset;
  DWORD dwRevisionSize;
  DWORD dwRevisionOffset;
  DWORD dwSerialNumberSize;
  DWORD dwSerialNumberOffset;
  DWORD dwSubscriberNumberSize;
  DWORD dwSubscriberNumberOffset;
};
using LPLINEGENERALINFO = LINEGENERALINFO*;

#define LINECALLPRIVILEGE_NONE 0x00000001
#define LINEERR_INVALAPPHANDLE 0x80000015L
#define LINEERR_BADDEVICEID 0x80000002L
#define LINEERR_INVALLINEHANDLE 0x8000002BL
#define LINEERR_STRUCTURETOOSMALL 0x8000004DL
#define LINEERR_INVALPOINTER 0x80000035L
#define LINEERR_NOMEM 0x80000044L

LONG lineInitialize(LPHLINEAPP lineApp, HINSTANCE instance, LINECALLBACK callback, LPCWSTR appName, LPDWORD numDevices);
LONG lineNegotiateExtVersion(HLINEAPP lineApp, DWORD deviceId, DWORD apiVersion, DWORD extLowVersion,
                             DWORD extHighVersion, LPDWORD extVersion);
LONG lineOpen(HLINEAPP lineApp, DWORD deviceId, LPHLINE line, DWORD apiVersion, DWORD extVersion,
              DWORD_PTR callbackInstance, DWORD privileges, DWORD mediaModes, LPLINECALLPARAMS callParams);
// Fills the block (its dwTotalSize says how large it is); the serial number is the identifier
// as UTF-16 with its terminating zero. LINEERR_STRUCTURETOOSMALL (with dwNeededSize) when the
// strings do not fit.
LONG lineGetGeneralInfo(HLINE line, LPLINEGENERALINFO info);
LONG lineClose(HLINE line);
LONG lineShutdown(HLINEAPP lineApp);
