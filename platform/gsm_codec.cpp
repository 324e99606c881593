// GSM 6.10 blocks over libgsm in its WAV49 mode: the encoder writes frames of 32 and 33 bytes, the
// decoder reads them back as 33 and 32 (the half byte between them travels inside the library).
#include "platform/gsm_codec.h"

#include <gsm.h>

namespace bg::audio {

static gsm MakeWav49() {
  gsm handle = gsm_create();
  int on = 1;
  if (handle) gsm_option(handle, GSM_OPT_WAV49, &on);
  return handle;
}

GsmCodec::GsmCodec() : m_encoder(MakeWav49()), m_decoder(MakeWav49()) {}

GsmCodec::~GsmCodec() {
  if (m_encoder) gsm_destroy(static_cast<gsm>(m_encoder));
  if (m_decoder) gsm_destroy(static_cast<gsm>(m_decoder));
}

void GsmCodec::Encode(const int16_t* samples, uint8_t* block) {
  gsm encoder = static_cast<gsm>(m_encoder);
  gsm_signal frame[160];
  for (int i = 0; i < 160; ++i) frame[i] = samples[i];
  gsm_encode(encoder, frame, block);
  for (int i = 0; i < 160; ++i) frame[i] = samples[160 + i];
  gsm_encode(encoder, frame, block + 32);
}

bool GsmCodec::Decode(const uint8_t* block, int16_t* samples) {
  gsm decoder = static_cast<gsm>(m_decoder);
  gsm_signal frame[160];
  if (gsm_decode(decoder, const_cast<gsm_byte*>(block), frame) != 0) return false;
  for (int i = 0; i < 160; ++i) samples[i] = frame[i];
  if (gsm_decode(decoder, const_cast<gsm_byte*>(block + 33), frame) != 0) return false;
  for (int i = 0; i < 160; ++i) samples[160 + i] = frame[i];
  return true;
}

}  // namespace bg::audio
