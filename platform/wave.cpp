// The waveOut and waveIn stand-ins: buffer queues with a completion callback per buffer, played by a
// silent device on the platform clock or mixed into SDL audio; recorded from SDL capture or silence.
#include "platform/wave.h"

#include "platform/clock.h"
#include "platform/gsm_codec.h"
#include "platform/registry.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

namespace bg::audio {
namespace {

using OutCallback = void (*)(HWAVEOUT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);
using InCallback = void (*)(HWAVEIN, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

constexpr int kMixRate = 44100;

// One lock for all audio state. Callbacks into the program are always made without it.
std::mutex g_lock;
Device g_device = Device::Desktop;
bool g_deviceChosen = false;
DWORD g_masterVolume = 0xFFFFFFFFu;
std::vector<int16_t> g_microphone;  // samples the silent microphone records first
size_t g_microphonePos = 0;
bool g_keepSpeaker = false;                           // the silent device keeps what it has played
std::vector<std::pair<DWORD, int16_t>> g_speaker;     // ... as (stream rate, mono sample)

Device ChosenDevice() {
  if (!g_deviceChosen) {
    const char* backend = std::getenv("BACKGAMMON_BACKEND");
    g_device = (backend && std::strcmp(backend, "headless") == 0) ? Device::Silent : Device::Desktop;
    g_deviceChosen = true;
  }
  return g_device;
}

bool IsSupported(const WAVEFORMATEX& f) {
  if (f.nChannels == 0 || f.nSamplesPerSec == 0 || f.nBlockAlign == 0 || f.nAvgBytesPerSec == 0) return false;
  if (f.wFormatTag == WAVE_FORMAT_PCM) {
    if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
    if (f.nChannels > 2) return false;
    return f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8;
  }
  if (f.wFormatTag == WAVE_FORMAT_GSM610) {
    return f.nChannels == 1 && f.nSamplesPerSec == 8000 && f.nBlockAlign == GsmCodec::kBlockBytes;
  }
  return false;
}

// Converts one buffer of the stream's format into interleaved 16-bit stereo at the stream's rate.
std::vector<int16_t> ToStereo(const WAVEFORMATEX& f, const uint8_t* data, size_t bytes, GsmCodec* gsm) {
  std::vector<int16_t> out;
  if (f.wFormatTag == WAVE_FORMAT_GSM610) {
    int16_t samples[GsmCodec::kBlockSamples];
    for (size_t at = 0; at + GsmCodec::kBlockBytes <= bytes; at += GsmCodec::kBlockBytes) {
      if (!gsm->Decode(data + at, samples)) std::memset(samples, 0, sizeof samples);
      for (int16_t s : samples) {
        out.push_back(s);
        out.push_back(s);
      }
    }
    return out;
  }
  size_t frames = bytes / f.nBlockAlign;
  out.reserve(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* frame = data + i * f.nBlockAlign;
    int16_t ch[2];
    for (int c = 0; c < f.nChannels; ++c) {
      if (f.wBitsPerSample == 8) {
        ch[c] = static_cast<int16_t>((frame[c] - 128) << 8);
      } else {
        ch[c] = static_cast<int16_t>(frame[2 * c] | (frame[2 * c + 1] << 8));
      }
    }
    out.push_back(ch[0]);
    out.push_back(f.nChannels == 2 ? ch[1] : ch[0]);
  }
  return out;
}

// ---- Output ------------------------------------------------------------------------------------

struct Queued {
  WAVEHDR* header;
  uint64_t endBytes;           // silent device: stream bytes at which this buffer has played
  std::vector<int16_t> pcm;    // desktop device: the buffer as 16-bit stereo frames
  bool mixed = false;          // desktop device: the mixer has consumed it
};

// What output and input streams share: the format, the program's callback, and the device thread.
template <typename Handle, typename Callback>
struct Stream : Handle {
  std::vector<uint8_t> format;  // the WAVEFORMATEX with its extra bytes
  const WAVEFORMATEX& Format() const { return *reinterpret_cast<const WAVEFORMATEX*>(format.data()); }
  Callback callback = nullptr;
  DWORD_PTR instance = 0;
  // Guarded by g_lock.
  bool closing = false;
  bool delivering = false;  // the device thread is inside a callback
  std::unique_ptr<GsmCodec> gsm;
  std::thread thread;

  void Notify(UINT msg, DWORD_PTR param = 0) {
    if (callback) callback(this, msg, instance, param, 0);
  }
};

struct OutStream : Stream<HWAVEOUT__, OutCallback> {
  bool desktop = false;
  // All below guarded by g_lock.
  std::deque<Queued> queue;
  uint64_t originMs = 0;      // silent device: when the stream bytes at `originBytes` started playing
  uint64_t originBytes = 0;
  uint64_t queuedBytes = 0;   // stream bytes written since the last reset
  uint64_t mixedFrames = 0;   // desktop device: stereo frames consumed since the last reset
  double mixPos = 0;          // desktop device: position within the front buffer, in frames
  DWORD volume = 0xFFFFFFFFu;
};

std::set<OutStream*> g_outStreams;
// The shared SDL output device and its users, guarded by g_sdlLock (never taken with g_lock held
// around a close: SDL_CloseAudioDevice waits for the mixer, which takes g_lock).
std::mutex g_sdlLock;
SDL_AudioDeviceID g_sdlOut = 0;
int g_sdlOutUsers = 0;

OutStream* FindOut(HWAVEOUT device) {
  auto* s = static_cast<OutStream*>(device);
  return g_outStreams.count(s) ? s : nullptr;
}

uint64_t SilentPlayedBytes(const OutStream& s, uint64_t now) {
  if (s.queue.empty()) return s.queuedBytes;
  uint64_t played = s.originBytes + (now - s.originMs) * s.Format().nAvgBytesPerSec / 1000;
  return std::min(played, s.queuedBytes);
}

// The mixer of the desktop device: runs on SDL's audio thread.
void MixOutput(void*, Uint8* stream, int len) {
  int frames = len / 4;
  std::vector<int32_t> mix(static_cast<size_t>(frames) * 2, 0);
  bool finished = false;
  {
    std::lock_guard lock(g_lock);
    for (OutStream* s : g_outStreams) {
      if (!s->desktop) continue;
      double step = static_cast<double>(s->Format().nSamplesPerSec) / kMixRate;
      int volL = static_cast<int>(s->volume & 0xFFFF), volR = static_cast<int>(s->volume >> 16);
      int masterL = static_cast<int>(g_masterVolume & 0xFFFF), masterR = static_cast<int>(g_masterVolume >> 16);
      int64_t gainL = static_cast<int64_t>(volL) * masterL / 0xFFFF, gainR = static_cast<int64_t>(volR) * masterR / 0xFFFF;
      for (int i = 0; i < frames; ++i) {
        auto it = std::find_if(s->queue.begin(), s->queue.end(), [](const Queued& q) { return !q.mixed; });
        if (it == s->queue.end()) break;
        size_t count = it->pcm.size() / 2;
        size_t at = static_cast<size_t>(s->mixPos);
        if (at >= count) {
          it->mixed = true;
          finished = true;
          s->mixPos = 0;
          --i;
          continue;
        }
        mix[2 * i] += static_cast<int32_t>(it->pcm[2 * at] * gainL / 0xFFFF);
        mix[2 * i + 1] += static_cast<int32_t>(it->pcm[2 * at + 1] * gainR / 0xFFFF);
        s->mixPos += step;
        ++s->mixedFrames;
      }
    }
  }
  auto* out = reinterpret_cast<int16_t*>(stream);
  for (size_t i = 0; i < mix.size(); ++i) out[i] = static_cast<int16_t>(std::clamp(mix[i], -32768, 32767));
  if (finished) bg::clock::WakeWaiters();
}

bool OpenSdlOutput() {
  std::lock_guard lock(g_sdlLock);
  if (g_sdlOut) {
    ++g_sdlOutUsers;
    return true;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = MixOutput;
  SDL_AudioSpec have{};
  g_sdlOut = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!g_sdlOut) {
    std::fprintf(stderr, "audio: SDL_OpenAudioDevice failed (%s); playing silently\n", SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(g_sdlOut, 0);
  g_sdlOutUsers = 1;
  return true;
}

void CloseSdlOutput() {
  std::lock_guard lock(g_sdlLock);
  if (!g_sdlOut || --g_sdlOutUsers > 0) return;
  SDL_CloseAudioDevice(g_sdlOut);
  g_sdlOut = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Hands finished buffers back to the program, one WOM_DONE each, in the order they were written.
void OutDeviceThread(OutStream* s) {
  std::unique_lock lock(g_lock);
  for (;;) {
    if (s->closing) return;
    bool ready = false;
    uint64_t deadline = bg::clock::kForever;
    if (!s->queue.empty()) {
      if (s->desktop) {
        ready = s->queue.front().mixed;
      } else {
        uint64_t ms = s->Format().nAvgBytesPerSec;
        uint64_t end = s->originMs + ((s->queue.front().endBytes - s->originBytes) * 1000 + ms - 1) / ms;
        ready = bg::clock::Now() >= end;
        deadline = end;
      }
    }
    if (ready) {
      WAVEHDR* header = s->queue.front().header;
      if (g_keepSpeaker && !s->desktop) {
        const WAVEFORMATEX& f = s->Format();
        DWORD bytes = header->dwBufferLength / f.nBlockAlign * f.nBlockAlign;
        std::vector<int16_t> stereo = ToStereo(f, reinterpret_cast<const uint8_t*>(header->lpData), bytes, s->gsm.get());
        for (size_t i = 0; i < stereo.size(); i += 2) g_speaker.emplace_back(f.nSamplesPerSec, stereo[i]);
      }
      s->queue.pop_front();
      if (s->queue.empty() && !s->desktop) {
        s->originBytes = s->queuedBytes;
        s->originMs = bg::clock::Now();
      }
      header->dwFlags = (header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
      s->delivering = true;
      lock.unlock();
      s->Notify(WOM_DONE, reinterpret_cast<DWORD_PTR>(header));
      lock.lock();
      s->delivering = false;
      bg::clock::WakeWaiters();
      continue;
    }
    size_t size = s->queue.size();
    lock.unlock();
    bg::clock::BlockUntil(
        [&] {
          std::lock_guard inner(g_lock);
          if (s->closing || s->queue.size() != size) return true;
          if (s->queue.empty()) return false;
          return s->desktop ? s->queue.front().mixed : false;
        },
        deadline);
    lock.lock();
  }
}

// ---- Input -------------------------------------------------------------------------------------

struct InStream : Stream<HWAVEIN__, InCallback> {
  // All below guarded by g_lock.
  std::deque<WAVEHDR*> buffers;
  bool started = false;
  uint64_t fillStartMs = 0;     // silent microphone: when the front buffer started filling
  uint64_t recordedBytes = 0;   // bytes handed back in full buffers since start
  SDL_AudioDeviceID capture = 0;
  std::deque<int16_t> captured;  // desktop microphone samples not yet stored
};

std::set<InStream*> g_inStreams;

InStream* FindIn(HWAVEIN device) {
  auto* s = static_cast<InStream*>(device);
  return g_inStreams.count(s) ? s : nullptr;
}

void CaptureInput(void* user, Uint8* stream, int len) {
  auto* s = static_cast<InStream*>(user);
  {
    std::lock_guard lock(g_lock);
    auto* samples = reinterpret_cast<const int16_t*>(stream);
    s->captured.insert(s->captured.end(), samples, samples + len / 2);
  }
  bg::clock::WakeWaiters();
}

int16_t NextSilentSample() {
  if (g_microphonePos < g_microphone.size()) return g_microphone[g_microphonePos++];
  return 0;
}

// Stores `bytes` bytes of new recording (a whole number of blocks) at `dest`. Silent microphone:
// samples from the test feed, then silence. Desktop: samples the capture device delivered.
void Produce(InStream* s, uint8_t* dest, size_t bytes, bool fromCapture) {
  const WAVEFORMATEX& f = s->Format();
  auto next = [&]() -> int16_t {
    if (!fromCapture) return NextSilentSample();
    if (s->captured.empty()) return 0;
    int16_t v = s->captured.front();
    s->captured.pop_front();
    return v;
  };
  if (f.wFormatTag == WAVE_FORMAT_GSM610) {
    int16_t samples[GsmCodec::kBlockSamples];
    for (size_t at = 0; at + GsmCodec::kBlockBytes <= bytes; at += GsmCodec::kBlockBytes) {
      for (auto& v : samples) v = next();
      s->gsm->Encode(samples, dest + at);
    }
    return;
  }
  size_t frames = bytes / f.nBlockAlign;
  for (size_t i = 0; i < frames; ++i) {
    int16_t v = next();
    for (int c = 0; c < f.nChannels; ++c) {
      uint8_t* at = dest + i * f.nBlockAlign + c * f.wBitsPerSample / 8;
      if (f.wBitsPerSample == 8) {
        *at = static_cast<uint8_t>((v >> 8) + 128);
      } else {
        at[0] = static_cast<uint8_t>(v & 0xFF);
        at[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
      }
    }
  }
}

// Bytes the capture device could store now into the front buffer (whole blocks).
size_t CapturedBytesAvailable(const InStream& s) {
  const WAVEFORMATEX& f = s.Format();
  size_t samplesPerBlock = f.wFormatTag == WAVE_FORMAT_GSM610 ? GsmCodec::kBlockSamples : 1;
  return s.captured.size() / samplesPerBlock * f.nBlockAlign;
}

size_t SilentBytesAvailable(const InStream& s, uint64_t now) {
  const WAVEFORMATEX& f = s.Format();
  uint64_t bytes = (now - s.fillStartMs) * f.nAvgBytesPerSec / 1000;
  return static_cast<size_t>(bytes / f.nBlockAlign * f.nBlockAlign);
}

// Fills the front buffer as far as the microphone has delivered; true when it is full.
bool FillFront(InStream* s) {
  WAVEHDR* h = s->buffers.front();
  DWORD room = h->dwBufferLength / s->Format().nBlockAlign * s->Format().nBlockAlign;
  size_t avail = 0;
  if (s->capture) {
    avail = CapturedBytesAvailable(*s);
  } else {
    size_t total = SilentBytesAvailable(*s, bg::clock::Now());
    avail = total > h->dwBytesRecorded ? total - h->dwBytesRecorded : 0;
  }
  size_t add = std::min<size_t>(avail, room - h->dwBytesRecorded);
  if (add > 0) {
    Produce(s, reinterpret_cast<uint8_t*>(h->lpData) + h->dwBytesRecorded, add, s->capture != 0);
    h->dwBytesRecorded += static_cast<DWORD>(add);
  }
  return h->dwBytesRecorded >= room;
}

// Takes the front buffer off the queue and reports it; called with g_lock held, returns with it held.
void DeliverFront(InStream* s, std::unique_lock<std::mutex>& lock) {
  WAVEHDR* h = s->buffers.front();
  s->buffers.pop_front();
  s->recordedBytes += h->dwBytesRecorded;
  s->fillStartMs = bg::clock::Now();
  h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  s->delivering = true;
  lock.unlock();
  s->Notify(WIM_DATA, reinterpret_cast<DWORD_PTR>(h));
  lock.lock();
  s->delivering = false;
  bg::clock::WakeWaiters();
}

void InDeviceThread(InStream* s) {
  std::unique_lock lock(g_lock);
  for (;;) {
    if (s->closing) return;
    uint64_t deadline = bg::clock::kForever;
    if (s->started && !s->buffers.empty()) {
      if (FillFront(s)) {
        DeliverFront(s, lock);
        continue;
      }
      if (!s->capture) {
        const WAVEFORMATEX& f = s->Format();
        WAVEHDR* h = s->buffers.front();
        uint64_t room = h->dwBufferLength / f.nBlockAlign * f.nBlockAlign;
        deadline = s->fillStartMs + (room * 1000 + f.nAvgBytesPerSec - 1) / f.nAvgBytesPerSec;
      }
    }
    size_t buffers = s->buffers.size();
    size_t captured = s->captured.size();
    bool started = s->started;
    lock.unlock();
    bg::clock::BlockUntil(
        [&] {
          std::lock_guard inner(g_lock);
          return s->closing || s->buffers.size() != buffers || s->started != started ||
                 (s->capture && s->captured.size() != captured);
        },
        deadline);
    lock.lock();
  }
}

template <typename Stream>
void WaitNotDelivering(Stream* s, std::unique_lock<std::mutex>& lock) {
  while (s->delivering) {
    lock.unlock();
    bg::clock::BlockUntil(
        [&] {
          std::lock_guard inner(g_lock);
          return !s->delivering;
        },
        bg::clock::kForever);
    lock.lock();
  }
}

// Starts a device thread that counts for the virtual clock from before this returns, so time
// cannot jump past a device that is about to run.
template <typename Body>
std::thread StartDeviceThread(Body body) {
  std::mutex m;
  std::condition_variable cv;
  bool counted = false;
  std::thread t([&, body] {
    bg::clock::CountThisThread();
    {
      std::lock_guard lock(m);
      counted = true;
      cv.notify_one();  // under the lock: the creator's locals live until it has seen `counted`
    }
    body();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return counted; });
  return t;
}


// Checks an open request; on success makes the stream with its format, callback and codec.
template <typename S>
MMRESULT NewStream(UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance, DWORD flags,
                   bool wantHandle, std::unique_ptr<S>& out) {
  if (deviceId != 0 && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
  if (!format) return MMSYSERR_INVALPARAM;
  if (!IsSupported(*format)) return WAVERR_BADFORMAT;
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (!wantHandle) return MMSYSERR_INVALPARAM;
  out = std::make_unique<S>();
  size_t size = sizeof(WAVEFORMATEX) + (format->wFormatTag == WAVE_FORMAT_PCM ? 0 : format->cbSize);
  out->format.assign(reinterpret_cast<const uint8_t*>(format), reinterpret_cast<const uint8_t*>(format) + size);
  if ((flags & CALLBACK_FUNCTION) == CALLBACK_FUNCTION) out->callback = reinterpret_cast<decltype(out->callback)>(callback);
  out->instance = instance;
  if (format->wFormatTag == WAVE_FORMAT_GSM610) out->gsm = std::make_unique<GsmCodec>();
  return MMSYSERR_NOERROR;
}

// Ends a stream's device thread, forgets the stream, reports `closeMsg` and frees it.
template <typename S>
void FinishClose(S* s, std::set<S*>& streams, UINT closeMsg) {
  bg::clock::WakeWaiters();
  if (s->thread.joinable() && s->thread.get_id() != std::this_thread::get_id()) s->thread.join();
  {
    std::lock_guard lock(g_lock);
    streams.erase(s);
  }
  s->Notify(closeMsg);
  if (s->thread.joinable()) s->thread.detach();
  delete s;
}

// Prepares or unprepares a header of a known stream; called with g_lock held.
MMRESULT PrepareLocked(bool known, LPWAVEHDR header, UINT size, bool prepare) {
  if (!known) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if (prepare) {
    header->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
  }
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

// Checks that a prepared header may be queued and marks it queued; called with g_lock held.
MMRESULT QueueLocked(bool known, LPWAVEHDR header, UINT size) {
  if (!known) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  return MMSYSERR_NOERROR;
}

}  // namespace

void UseDevice(Device device) {
  std::lock_guard lock(g_lock);
  g_device = device;
  g_deviceChosen = true;
}

Device CurrentDevice() {
  std::lock_guard lock(g_lock);
  return ChosenDevice();
}

void SetSilentMicrophoneSamples(const int16_t* samples, size_t count) {
  std::lock_guard lock(g_lock);
  g_microphone.assign(samples, samples + count);
  g_microphonePos = 0;
}

void KeepSilentSpeakerSamples(bool keep) {
  std::lock_guard lock(g_lock);
  g_keepSpeaker = keep;
  g_speaker.clear();
}

std::vector<int16_t> SilentSpeakerSamples(DWORD rate) {
  std::lock_guard lock(g_lock);
  std::vector<int16_t> out;
  for (const auto& [streamRate, sample] : g_speaker) {
    if (streamRate == rate) out.push_back(sample);
  }
  return out;
}

}  // namespace bg::audio

using namespace bg::audio;

// ---- waveOut -----------------------------------------------------------------------------------

UINT waveOutGetNumDevs() {
  return 1;
}

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                     DWORD flags) {
  std::unique_ptr<OutStream> s;
  MMRESULT result = NewStream(deviceId, format, callback, instance, flags, device != nullptr, s);
  if (!s) return result;
  OutStream* raw = s.get();
  bool desktop = CurrentDevice() == Device::Desktop && OpenSdlOutput();
  {
    std::lock_guard lock(g_lock);
    raw->desktop = desktop;
    raw->originMs = bg::clock::Now();
    g_outStreams.insert(s.release());
  }
  raw->thread = StartDeviceThread([raw] { OutDeviceThread(raw); });
  *device = raw;
  raw->Notify(WOM_OPEN);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
  OutStream* s;
  {
    std::lock_guard lock(g_lock);
    s = FindOut(device);
    if (!s) return MMSYSERR_INVALHANDLE;
    if (!s->queue.empty()) return WAVERR_STILLPLAYING;
    s->closing = true;
  }
  bool desktop = s->desktop;
  FinishClose(s, g_outStreams, WOM_CLOSE);
  // Without g_lock: closing the SDL device waits for the mixer, which takes g_lock.
  if (desktop) CloseSdlOutput();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  std::lock_guard lock(g_lock);
  return PrepareLocked(FindOut(device) != nullptr, header, size, true);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  std::lock_guard lock(g_lock);
  return PrepareLocked(FindOut(device) != nullptr, header, size, false);
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  {
    std::lock_guard lock(g_lock);
    OutStream* s = FindOut(device);
    if (MMRESULT result = QueueLocked(s != nullptr, header, size); result != MMSYSERR_NOERROR) return result;
    DWORD bytes = header->dwBufferLength / s->Format().nBlockAlign * s->Format().nBlockAlign;
    if (s->queue.empty() && !s->desktop) {
      s->originMs = bg::clock::Now();
      s->originBytes = s->queuedBytes;
    }
    s->queuedBytes += bytes;
    Queued q{header, s->queuedBytes, {}};
    if (s->desktop) {
      q.pcm = ToStereo(s->Format(), reinterpret_cast<const uint8_t*>(header->lpData), bytes, s->gsm.get());
      q.mixed = q.pcm.empty();
    }
    s->queue.push_back(std::move(q));
  }
  bg::clock::WakeWaiters();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
  std::deque<Queued> returned;
  OutStream* s;
  {
    std::unique_lock lock(g_lock);
    s = FindOut(device);
    if (!s) return MMSYSERR_INVALHANDLE;
    WaitNotDelivering(s, lock);
    returned.swap(s->queue);
    s->queuedBytes = 0;
    s->originBytes = 0;
    s->originMs = bg::clock::Now();
    s->mixedFrames = 0;
    s->mixPos = 0;
  }
  bg::clock::WakeWaiters();
  for (Queued& q : returned) {
    q.header->dwFlags = (q.header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    s->Notify(WOM_DONE, reinterpret_cast<DWORD_PTR>(q.header));
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size) {
  std::lock_guard lock(g_lock);
  OutStream* s = FindOut(device);
  if (!s) return MMSYSERR_INVALHANDLE;
  if (!time || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  const WAVEFORMATEX& f = s->Format();
  uint64_t bytes;
  if (s->desktop) {
    // Frames are counted at the mixing rate; turn them back into the stream's bytes.
    uint64_t streamFrames = s->mixedFrames * f.nSamplesPerSec / kMixRate;
    bytes = f.wFormatTag == WAVE_FORMAT_GSM610 ? streamFrames * f.nAvgBytesPerSec / f.nSamplesPerSec
                                               : streamFrames * f.nBlockAlign;
  } else {
    bytes = SilentPlayedBytes(*s, bg::clock::Now());
  }
  if (time->wType == TIME_MS && !s->desktop) {
    // The time played, as a device counts its samples (the bytes round down to whole bytes).
    uint64_t avg = f.nAvgBytesPerSec;
    uint64_t ms = s->queuedBytes * 1000 / avg;
    if (!s->queue.empty()) {
      ms = s->originBytes * 1000 / avg +
           std::min<uint64_t>(bg::clock::Now() - s->originMs, (s->queuedBytes - s->originBytes) * 1000 / avg);
    }
    time->u.ms = static_cast<DWORD>(ms);
  } else if (time->wType == TIME_MS) {
    time->u.ms = static_cast<DWORD>(bytes * 1000 / f.nAvgBytesPerSec);
  } else if (time->wType == TIME_SAMPLES && f.wFormatTag == WAVE_FORMAT_PCM) {
    time->u.sample = static_cast<DWORD>(bytes / f.nBlockAlign);
  } else {
    time->wType = TIME_BYTES;
    time->u.cb = static_cast<DWORD>(bytes);
  }
  return MMSYSERR_NOERROR;
}

// The device volume lives in the registry across runs (the user's level, as the handheld keeps
// it): read once, on the first use of the device volume, and written when it changes. The
// registry is reached outside g_lock.
namespace {

constexpr const WCHAR* kVolumeKey = u"ControlPanel\\Volume";
constexpr const WCHAR* kVolumeValue = u"Volume";
std::atomic<bool> g_masterLoaded{false};

void LoadMasterVolume() {
  if (g_masterLoaded) return;
  DWORD stored = 0xFFFFFFFFu;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kVolumeKey, 0, 0, &key) == ERROR_SUCCESS) {
    DWORD value = 0, type = 0, size = sizeof value;
    if (RegQueryValueExW(key, kVolumeValue, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) ==
            ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof value)
      stored = value;
    RegCloseKey(key);
  }
  std::lock_guard lock(bg::audio::g_lock);
  if (!g_masterLoaded.exchange(true)) bg::audio::g_masterVolume = stored;
}

void StoreMasterVolume(DWORD volume) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kVolumeKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      &key, &disposition) != ERROR_SUCCESS) {
    std::fprintf(stderr, "audio: the device volume cannot be stored (registry key)\n");
    return;
  }
  if (RegSetValueExW(key, kVolumeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&volume), sizeof volume) !=
      ERROR_SUCCESS)
    std::fprintf(stderr, "audio: the device volume cannot be stored (registry value)\n");
  RegCloseKey(key);
}

}  // namespace

namespace bg::audio {
void ForgetDeviceVolumeForTest() {
  g_masterLoaded = false;
}
}  // namespace bg::audio

MMRESULT waveOutGetVolume(HWAVEOUT device, LPDWORD volume) {
  if (!volume) return MMSYSERR_INVALPARAM;
  if (!device) LoadMasterVolume();
  std::lock_guard lock(g_lock);
  if (!device) {
    *volume = g_masterVolume;
    return MMSYSERR_NOERROR;
  }
  OutStream* s = FindOut(device);
  if (!s) return MMSYSERR_INVALHANDLE;
  *volume = s->volume;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT device, DWORD volume) {
  if (!device) {
    LoadMasterVolume();
    bool changed = false;
    {
      std::lock_guard lock(g_lock);
      changed = g_masterVolume != volume;
      g_masterVolume = volume;
    }
    if (changed) StoreMasterVolume(volume);
    return MMSYSERR_NOERROR;
  }
  std::lock_guard lock(g_lock);
  OutStream* s = FindOut(device);
  if (!s) return MMSYSERR_INVALHANDLE;
  s->volume = volume;
  return MMSYSERR_NOERROR;
}

// ---- waveIn ------------------------------------------------------------------------------------

UINT waveInGetNumDevs() {
  return 1;
}

MMRESULT waveInOpen(LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags) {
  std::unique_ptr<InStream> s;
  MMRESULT result = NewStream(deviceId, format, callback, instance, flags, device != nullptr, s);
  if (!s) return result;
  InStream* raw = s.get();
  {
    std::lock_guard lock(g_lock);
    if (ChosenDevice() == Device::Desktop && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{};
      want.freq = static_cast<int>(format->nSamplesPerSec);
      want.format = AUDIO_S16SYS;
      want.channels = 1;
      want.samples = 512;
      want.callback = CaptureInput;
      want.userdata = raw;
      SDL_AudioSpec have{};
      raw->capture = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
      if (!raw->capture) {
        std::fprintf(stderr, "audio: no capture device (%s); recording silence\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
      }
    }
    g_inStreams.insert(s.release());
  }
  raw->thread = StartDeviceThread([raw] { InDeviceThread(raw); });
  *device = raw;
  raw->Notify(WIM_OPEN);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN device) {
  InStream* s;
  {
    std::lock_guard lock(g_lock);
    s = FindIn(device);
    if (!s) return MMSYSERR_INVALHANDLE;
    if (!s->buffers.empty()) return WAVERR_STILLPLAYING;
    s->closing = true;
  }
  if (s->capture) {
    SDL_CloseAudioDevice(s->capture);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  FinishClose(s, g_inStreams, WIM_CLOSE);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size) {
  std::lock_guard lock(g_lock);
  return PrepareLocked(FindIn(device) != nullptr, header, size, true);
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size) {
  std::lock_guard lock(g_lock);
  return PrepareLocked(FindIn(device) != nullptr, header, size, false);
}

MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size) {
  {
    std::lock_guard lock(g_lock);
    InStream* s = FindIn(device);
    if (MMRESULT result = QueueLocked(s != nullptr, header, size); result != MMSYSERR_NOERROR) return result;
    header->dwBytesRecorded = 0;
    if (s->buffers.empty()) s->fillStartMs = bg::clock::Now();
    s->buffers.push_back(header);
  }
  bg::clock::WakeWaiters();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN device) {
  {
    std::lock_guard lock(g_lock);
    InStream* s = FindIn(device);
    if (!s) return MMSYSERR_INVALHANDLE;
    if (!s->started) {
      s->started = true;
      s->fillStartMs = bg::clock::Now();
      s->captured.clear();
      if (s->capture) SDL_PauseAudioDevice(s->capture, 0);
    }
  }
  bg::clock::WakeWaiters();
  return MMSYSERR_NOERROR;
}

// Stops recording and hands back the buffer being filled (with what it holds); with `all`, also
// every buffer still waiting.
static MMRESULT StopInput(HWAVEIN device, bool all) {
  std::unique_lock lock(g_lock);
  InStream* s = FindIn(device);
  if (!s) return MMSYSERR_INVALHANDLE;
  WaitNotDelivering(s, lock);
  if (s->started && !s->buffers.empty()) FillFront(s);
  if (s->capture) SDL_PauseAudioDevice(s->capture, 1);
  bool wasStarted = s->started;
  s->started = false;
  if (wasStarted && !s->buffers.empty()) DeliverFront(s, lock);
  while (all && !s->buffers.empty()) DeliverFront(s, lock);
  if (all) s->recordedBytes = 0;
  lock.unlock();
  bg::clock::WakeWaiters();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN device) {
  return StopInput(device, false);
}

MMRESULT waveInReset(HWAVEIN device) {
  return StopInput(device, true);
}

MMRESULT waveInGetPosition(HWAVEIN device, LPMMTIME time, UINT size) {
  std::lock_guard lock(g_lock);
  InStream* s = FindIn(device);
  if (!s) return MMSYSERR_INVALHANDLE;
  if (!time || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  const WAVEFORMATEX& f = s->Format();
  uint64_t bytes = s->recordedBytes;
  // In ms the position counts the samples captured, as a device does, though only whole blocks
  // are stored: the silent microphone captures continuously.
  uint64_t ms = bytes * 1000 / f.nAvgBytesPerSec;
  if (s->started && !s->buffers.empty()) {
    WAVEHDR* h = s->buffers.front();
    uint64_t room = h->dwBufferLength / f.nBlockAlign * f.nBlockAlign;
    uint64_t now = s->capture ? h->dwBytesRecorded + CapturedBytesAvailable(*s) : SilentBytesAvailable(*s, bg::clock::Now());
    bytes += std::min(now, room);
    uint64_t roomMs = room * 1000 / f.nAvgBytesPerSec;
    uint64_t nowMs = s->capture ? (h->dwBytesRecorded * 1000 / f.nAvgBytesPerSec + s->captured.size() * 1000 / f.nSamplesPerSec)
                                : bg::clock::Now() - s->fillStartMs;
    ms += std::min(nowMs, roomMs);
  }
  if (time->wType == TIME_MS) {
    time->u.ms = static_cast<DWORD>(ms);
  } else {
    time->wType = TIME_BYTES;
    time->u.cb = static_cast<DWORD>(bytes);
  }
  return MMSYSERR_NOERROR;
}

// ---- System sounds -----------------------------------------------------------------------------

BOOL sndPlaySoundW(LPCWSTR, UINT) {
  return TRUE;
}

BOOL sndPlaySound(LPCWSTR sound, UINT flags) {
  return sndPlaySoundW(sound, flags);
}
