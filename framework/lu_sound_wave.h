// LuSoundWave: a sound source over a RIFF WAVE image (PCM, or the GSM 6.10 voice recordings).
#pragma once

#include "framework/lu_sound.h"

#include <vector>

namespace Lum::Wave {

class LuSoundWave : public LuSound {
 public:
  LuSoundWave() = default;
  ~LuSoundWave() override;
  LuSoundWave(const LuSoundWave&) = delete;
  LuSoundWave& operator=(const LuSoundWave&) = delete;

  // Loads a WAVE image; the bytes are checked before use (they may come from another player) and a
  // bad image is refused (0) leaving the source empty.
  int LoadFromMemory(const void* data, DWORD length) override;
  int LoadFromFile(LPCWSTR path) override;
  // Uses the resource's bytes in place.
  int LoadFromResource(HINSTANCE instance, UINT resourceId, LPCWSTR resourceType) override;
  // 46 + cbSize + data length.
  DWORD GetSaveSize() override;
  // Writes a RIFF WAVE image; bytes written, 0 when the capacity is too small or nothing is held.
  DWORD SaveToMemory(void* buffer, DWORD capacity) override;
  void Unload() override;
  const WAVEFORMATEX* GetFormat() override;
  void SetFormat(const WAVEFORMATEX* format) override;
  DWORD GetDuration() override;
  DWORD Read(LuSoundRequest* request) override;
  // Replaces the audio with bare data in the current format; refused (0) without a format.
  DWORD SetData(LuSoundBlock* block) override;

 private:
  // Parses the image held in m_image (steps shared by the three loads); frees it on failure.
  bool ParseImage();
  void FreeImageLocked();

  std::vector<BYTE> m_format;        // WAVEFORMATEX with its extra bytes, at least 18; empty: none
  bool m_imageNotOwned = false;      // the image is a resource in place
  const BYTE* m_image = nullptr;     // whole RIFF image, or bare data after SetData
  DWORD m_imageSize = 0;
  DWORD m_dataOffset = 0;            // bytes from the image start to the first sample byte
  DWORD m_dataLength = 0;
  bool m_imageIsRiff = false;        // the image is a parsed RIFF image (not bare data)
  std::vector<BYTE> m_ownedImage;    // storage of an owned image
};

// Reads a whole file through LuFile; false when it is missing, empty or unreadable.
bool ReadWholeFile(LPCWSTR path, std::vector<BYTE>& out);

// Finds a resource's bytes in place; false when it does not exist.
bool FindResourceBytes(HINSTANCE instance, UINT resourceId, LPCWSTR resourceType, const BYTE** data, DWORD* size);

}  // namespace Lum::Wave
