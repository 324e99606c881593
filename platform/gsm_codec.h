// GsmCodec: GSM 6.10 in the WAVE packing (format 0x31): 65-byte blocks of 320 samples, two frames each.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bg::audio {

class GsmCodec {
 public:
  static constexpr size_t kBlockBytes = 65;
  static constexpr size_t kBlockSamples = 320;

  GsmCodec();
  ~GsmCodec();
  GsmCodec(const GsmCodec&) = delete;
  GsmCodec& operator=(const GsmCodec&) = delete;

  // Encodes 320 samples (8000 Hz mono) into one 65-byte block.
  void Encode(const int16_t* samples, uint8_t* block);
  // Decodes one 65-byte block into 320 samples; false when the block is not valid GSM data.
  bool Decode(const uint8_t* block, int16_t* samples);

 private:
  void* m_encoder = nullptr;  // gsm handles, owned
  void* m_decoder = nullptr;
};

}  // namespace bg::audio
