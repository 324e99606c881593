// LuSound: a sound source that hands out PCM (or compressed audio) for a time range, on request.
#pragma once

#include "framework/lum_monitor.h"
#include "platform/win32.h"

#include <vector>

namespace Lum::Wave {

// What a player asks of a source: `size` bytes of the range [start, end) ms, `offset` bytes into it.
struct LuSoundRequest {
  DWORD offset;  // bytes of this range already delivered
  void* buffer;
  DWORD size;    // bytes wanted; a WAVE source writes back the bytes delivered
  DWORD start;   // ms
  DWORD end;     // ms
};

// Audio data handed to SetData.
struct LuSoundBlock {
  const void* data;
  DWORD length;  // bytes
  DWORD total;   // bytes handed over so far; SetData adds the length
};

// The abstract source. Every source guards its data with its LumMonitor: the player reads on its own
// thread while the user-interface thread loads, replaces or saves.
class LuSound : public Lum::LumMonitor {
 public:
  ~LuSound() override = default;
  // Claims the sound for `value`: 0 when another non-zero value holds it, else 1.
  virtual int SetMode(int value);
  virtual void ClearMode();
  virtual int LoadFromMemory(const void* data, DWORD length) = 0;
  virtual int LoadFromFile(LPCWSTR path) = 0;
  virtual int LoadFromResource(HINSTANCE instance, UINT resourceId, LPCWSTR resourceType) = 0;
  virtual DWORD GetSaveSize() = 0;
  virtual DWORD SaveToMemory(void* buffer, DWORD capacity) = 0;
  virtual void Unload() = 0;
  // The format of the PCM handed out, or null; owned by the source.
  virtual const WAVEFORMATEX* GetFormat() = 0;
  virtual void SetFormat(const WAVEFORMATEX* format) = 0;
  // Length in ms.
  virtual DWORD GetDuration() = 0;
  // Fills the request's buffer; returns the bytes delivered (0 = end of the range).
  virtual DWORD Read(LuSoundRequest* request) = 0;
  virtual DWORD SetData(LuSoundBlock* block) = 0;

 protected:
  int m_claim = 0;  // 0 = free
};

// Copies a WAVEFORMATEX with its cbSize extra bytes into `out`; a null format empties it.
void CopyFormat(const WAVEFORMATEX* format, std::vector<BYTE>& out);

// Reads the bytes of a range from a PCM image: shared by the WAVE source and the decoded Ogg source.
// `data` holds `length` bytes of samples in `format`. Called under the source's lock.
DWORD ReadPcmRange(const WAVEFORMATEX& format, const BYTE* data, DWORD length, LuSoundRequest* request);

}  // namespace Lum::Wave
