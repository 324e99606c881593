// The waveOut and waveIn audio calls, sndPlaySound, and the GSM 6.10 codec they share.
#pragma once

#include "platform/win_types.h"

#include <vector>

// Our declarations of the platform's audio types. WAVEFORMATEX is 18 bytes, as stored in WAVE files.
#pragma pack(push, 2)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};
struct GSM610WAVEFORMAT {
  WAVEFORMATEX wfx;
  WORD wSamplesPerBlock;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is stored as 18 bytes");
static_assert(sizeof(GSM610WAVEFORMAT) == 20, "GSM610WAVEFORMAT is stored as 20 bytes");
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};
using LPWAVEHDR = WAVEHDR*;
using PWAVEHDR = WAVEHDR*;

struct MMTIME {
  UINT wType;
  union {
    DWORD ms;
    DWORD sample;
    DWORD cb;
    DWORD ticks;
  } u;
};
using LPMMTIME = MMTIME*;

struct HWAVEOUT__ {
  int unused;
};
struct HWAVEIN__ {
  int unused;
};
using HWAVEOUT = HWAVEOUT__*;
using HWAVEIN = HWAVEIN__*;
using LPHWAVEOUT = HWAVEOUT*;
using LPHWAVEIN = HWAVEIN*;
using MMRESULT = UINT;

using WAVECALLBACK = void (*)(HANDLE device, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_GSM610 0x0031
#define WAVE_MAPPER (static_cast<UINT>(-1))

#define CALLBACK_NULL 0x00000000u
#define CALLBACK_FUNCTION 0x00030000u
#define WAVE_FORMAT_QUERY 0x0001u

#define WOM_OPEN 0x3BB
#define WOM_CLOSE 0x3BC
#define WOM_DONE 0x3BD
#define WIM_OPEN 0x3BE
#define WIM_CLOSE 0x3BF
#define WIM_DATA 0x3C0

#define WHDR_DONE 0x00000001u
#define WHDR_PREPARED 0x00000002u
#define WHDR_BEGINLOOP 0x00000004u
#define WHDR_ENDLOOP 0x00000008u
#define WHDR_INQUEUE 0x00000010u

#define TIME_MS 0x0001u
#define TIME_SAMPLES 0x0002u
#define TIME_BYTES 0x0004u

#define MMSYSERR_NOERROR 0u
#define MMSYSERR_ERROR 1u
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_INVALHANDLE 5u
#define MMSYSERR_NODRIVER 6u
#define MMSYSERR_NOMEM 7u
#define MMSYSERR_INVALFLAG 10u
#define MMSYSERR_INVALPARAM 11u
#define WAVERR_BADFORMAT 32u
#define WAVERR_STILLPLAYING 33u
#define WAVERR_UNPREPARED 34u

#define SND_SYNC 0x0000u
#define SND_ASYNC 0x0001u
#define SND_NODEFAULT 0x0002u
#define SND_MEMORY 0x0004u
#define SND_LOOP 0x0008u
#define SND_NOSTOP 0x0010u
#define SND_FILENAME 0x00020000u
#define SND_ALIAS 0x00010000u

// Output. One device (id 0, also reached as WAVE_MAPPER). Formats: PCM with 8 or 16 bits and 1 or 2
// channels at any rate, and GSM 6.10 at 8000 Hz mono (65-byte blocks of 320 samples). The callback
// (CALLBACK_FUNCTION) is called on a thread of the device with WOM_OPEN, WOM_DONE per buffer and
// WOM_CLOSE; waveOutReset returns every queued buffer, with its WOM_DONE, before it returns.
UINT waveOutGetNumDevs();
MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags);
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT waveOutReset(HWAVEOUT device);
MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size);
// Volume: left channel in the low 16 bits, right in the high 16 bits. A null device is the master
// volume of the whole output, which scales every stream.
MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume);
MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume);

// Input. Records PCM or GSM 6.10 (the microphone's samples encoded as they arrive). WIM_DATA reports a
// buffer, full or cut short by waveInReset, with dwBytesRecorded set.
UINT waveInGetNumDevs();
MMRESULT waveInOpen(LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags);
MMRESULT waveInClose(HWAVEIN device);
MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT waveInStart(HWAVEIN device);
MMRESULT waveInStop(HWAVEIN device);
MMRESULT waveInReset(HWAVEIN device);
MMRESULT waveInGetPosition(HWAVEIN device, LPMMTIME time, UINT size);

// The system sounds the game names (such as "Empty") are silent stand-ins: nothing plays and the call
// succeeds.
BOOL sndPlaySoundW(LPCWSTR sound, UINT flags);
BOOL sndPlaySound(LPCWSTR sound, UINT flags);

namespace bg::audio {

// Which device stands behind the calls. Silent: consumes and produces buffers at the format's rate on
// the platform clock (so virtual time drives it); the microphone records silence. Desktop: SDL audio
// output (every open stream mixed) and SDL's capture device; it falls back to silent when SDL has no
// audio device. The default is desktop unless BACKGAMMON_BACKEND is "headless". Choose before the
// first open.
enum class Device { Silent, Desktop };
void UseDevice(Device device);
Device CurrentDevice();

// Feeds the silent microphone: these 16-bit samples (at the recording's rate, mono) are recorded
// before silence, so tests can check what a recording holds.
void SetSilentMicrophoneSamples(const int16_t* samples, size_t count);

// The silent device's speaker: while kept, every buffer it has played out is appended as 16-bit
// mono samples (the first channel), so tests can check what was heard. Turning it on or off
// clears what was kept. The samples of the streams of one rate (voice 8000, music 44100).
void KeepSilentSpeakerSamples(bool keep);
std::vector<int16_t> SilentSpeakerSamples(DWORD rate);

// The device volume (waveOutSetVolume without a device) is kept in the registry of the data
// folder (HKEY_CURRENT_USER "ControlPanel\Volume", "Volume") and read back at the first use in
// the next run. This makes the next use read it again, as a new start would (tests).
void ForgetDeviceVolumeForTest();

}  // namespace bg::audio
