// LuSoundOGG: a sound source over an Ogg Vorbis stream, decoded on demand or all at once.
#pragma once

#include "framework/lu_ogg_stream.h"
#include "framework/lu_sound.h"

#include <vector>

namespace Lum::Wave {

class LuSoundOGG : public LuSound {
 public:
  // decodeAll: decode the whole stream at load time (the sound effects); otherwise the stream is
  // decoded while it plays (the music).
  explicit LuSoundOGG(bool decodeAll);
  ~LuSoundOGG() override;
  LuSoundOGG(const LuSoundOGG&) = delete;
  LuSoundOGG& operator=(const LuSoundOGG&) = delete;

  // Ogg sources are read only: these do nothing and return 0.
  int LoadFromMemory(const void* data, DWORD length) override;
  DWORD GetSaveSize() override;
  DWORD SaveToMemory(void* buffer, DWORD capacity) override;
  DWORD SetData(LuSoundBlock* block) override;

  int LoadFromFile(LPCWSTR path) override;
  int LoadFromResource(HINSTANCE instance, UINT resourceId, LPCWSTR resourceType) override;
  void Unload() override;
  const WAVEFORMATEX* GetFormat() override;
  void SetFormat(const WAVEFORMATEX* format) override;
  DWORD GetDuration() override;
  DWORD Read(LuSoundRequest* request) override;

 private:
  // Takes the new compressed bytes (owned or in place), opens them and, in decode-all mode, decodes.
  int LoadStream(std::vector<BYTE> owned, const BYTE* inPlace, DWORD size);
  void ReleaseStreamLocked();

  bool m_decodeAll;
  std::vector<BYTE> m_format;       // WAVEFORMATEX of the PCM handed out; empty: none
  std::vector<BYTE> m_pcm;          // decode-all mode: the whole sound
  DWORD m_duration = 0;             // ms
  bool m_streamNotOwned = false;    // the stream is a resource in place
  const BYTE* m_stream = nullptr;   // compressed bytes
  DWORD m_streamSize = 0;
  std::vector<BYTE> m_ownedStream;
  LuOggStream m_ogg;
};

}  // namespace Lum::Wave
