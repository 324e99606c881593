// soundgen: synthesises the game's sounds and encodes them as Ogg Vorbis.
//
//   sound-143.ogg  the twelve effects, each inside its own time range (the cue
//                  table of the sound wrapper), silence between them;
//   sound-124.ogg  the background music: an introduction (0 to 8724 ms) and a
//                  main part (8725 to 34904 ms) that repeats without a seam.
//
// Usage: soundgen <out-dir>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A small deterministic noise source (the build must give the same file each time).
struct Rng {
  uint32_t s;
  explicit Rng(uint32_t seed) : s(seed) {}
  double Next() {  // -1 .. 1
    s = s * 1664525u + 1013904223u;
    return ((s >> 9) & 0x7FFFFF) / double(0x3FFFFF) - 1.0;
  }
};

// ----- Ogg Vorbis encoding -----

bool WriteOgg(const std::string& path, const std::vector<float>& left, const std::vector<float>* right, int rate,
              float quality) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    fprintf(stderr, "soundgen: cannot write %s\n", path.c_str());
    return false;
  }
  const int channels = right ? 2 : 1;
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    fprintf(stderr, "soundgen: encoder set-up failed\n");
    fclose(f);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "soundgen");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 0x4B37);  // fixed serial: reproducible output
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comments);
  ogg_stream_packetin(&os, &codebooks);
  ogg_page og;
  bool ok = true;
  auto writePage = [&]() {
    if (fwrite(og.header, 1, og.header_len, f) != size_t(og.header_len) ||
        fwrite(og.body, 1, og.body_len, f) != size_t(og.body_len))
      ok = false;
  };
  while (ogg_stream_flush(&os, &og) != 0) writePage();
  const size_t total = left.size();
  size_t pos = 0;
  bool eos = false;
  while (!eos) {
    const size_t chunk = std::min<size_t>(4096, total - pos);
    if (chunk == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&vd, int(chunk));
      for (size_t i = 0; i < chunk; ++i) {
        buffer[0][i] = left[pos + i];
        if (right) buffer[1][i] = (*right)[pos + i];
      }
      vorbis_analysis_wrote(&vd, int(chunk));
      pos += chunk;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og) != 0) {
          writePage();
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  if (fclose(f) != 0) ok = false;
  if (!ok) fprintf(stderr, "soundgen: short write to %s\n", path.c_str());
  return ok;
}

// ----- Building blocks -----

double Midi(double note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Adds a sine tone with an attack/decay envelope.
void Tone(std::vector<float>& out, int rate, double start, double dur, double freq, double amp, double attack,
          double decayRate, double vibrato = 0.0) {
  size_t s0 = size_t(start * rate), n = size_t(dur * rate);
  double phase = 0;
  for (size_t i = 0; i < n && s0 + i < out.size(); ++i) {
    double t = double(i) / rate;
    double env = (t < attack ? t / attack : std::exp(-(t - attack) * decayRate));
    double tail = dur - t < 0.01 ? (dur - t) / 0.01 : 1.0;
    double f = freq * (1.0 + vibrato * std::sin(2 * kPi * 5.0 * t));
    phase += 2 * kPi * f / rate;
    out[s0 + i] += float(amp * env * tail * std::sin(phase));
  }
}

// A bell: a few inharmonic partials.
void Bell(std::vector<float>& out, int rate, double start, double freq, double amp, double dur = 1.2) {
  const double partials[4][2] = {{1.0, 1.0}, {2.0, 0.35}, {2.76, 0.2}, {5.4, 0.08}};
  for (const auto& p : partials) Tone(out, rate, start, dur, freq * p[0], amp * p[1], 0.004, 3.0 + p[0]);
}

// A wooden knock: a band-limited noise burst over a damped low tone.
void Knock(std::vector<float>& out, int rate, double start, double amp, double pitch, uint32_t seed) {
  Rng rng(seed);
  size_t s0 = size_t(start * rate), n = size_t(0.09 * rate);
  double lp = 0, bp = 0, phase = 0;
  for (size_t i = 0; i < n && s0 + i < out.size(); ++i) {
    double t = double(i) / rate;
    double x = rng.Next();
    lp += 0.35 * (x - lp);
    bp = lp - bp * 0.2;
    phase += 2 * kPi * pitch * (1.0 - t * 2) / rate;
    double body = std::sin(phase) * std::exp(-t * 60);
    double click = bp * std::exp(-t * 140);
    out[s0 + i] += float(amp * (0.7 * body + 0.6 * click));
  }
}

// Fades the ends of a range so that a cue starts and stops in silence.
void Window(std::vector<float>& out, int rate, double from, double to) {
  size_t a = size_t(from * rate), b = std::min(out.size(), size_t(to * rate));
  size_t fade = size_t(0.003 * rate);
  for (size_t i = a; i < b; ++i) {
    double g = 1.0;
    if (i - a < fade) g = double(i - a) / fade;
    if (b - i < fade) g = std::min(g, double(b - i) / fade);
    out[i] *= float(g);
  }
  // Nothing of a cue may leak past its range.
  for (size_t i = b; i < std::min(out.size(), b + size_t(0.03 * rate)); ++i) out[i] = 0;
}

void Normalise(std::vector<float>& v, double peak) {
  double m = 0;
  for (float x : v) m = std::max(m, double(std::fabs(x)));
  if (m > 0)
    for (float& x : v) x = float(x * peak / m);
}

// ----- Effects (sound 143) -----

std::vector<float> MakeEffects(int rate) {
  std::vector<float> out(size_t(10.0 * rate), 0.0f);
  // Each cue: its start and end in ms, and what plays there.
  auto at = [](double ms) { return ms / 1000.0; };

  // 0 CheckerMove 1-407: a checker set down on the board: knock and a small rattle.
  Knock(out, rate, at(6), 0.9, 180, 11);
  Knock(out, rate, at(60), 0.25, 240, 12);
  Window(out, rate, at(1), at(407));
  // 7 DoubleAccepted 408-607: two bright notes upward.
  Bell(out, rate, at(412), Midi(76), 0.45, 0.09);
  Bell(out, rate, at(495), Midi(83), 0.5, 0.11);
  Window(out, rate, at(408), at(607));
  // 6 Popup 618-853: a soft rising "whup": a gliding tone with a breath of air.
  {
    Rng rng(21);
    size_t s0 = size_t(at(622) * rate), n = size_t(0.16 * rate);
    double lp = 0, phase = 0;
    for (size_t i = 0; i < n; ++i) {
      double t = double(i) / n;
      lp += 0.08 * (rng.Next() - lp);
      phase += 2 * kPi * (380 + 520 * t * t) / rate;
      double env = std::sin(kPi * std::min(1.0, t * 1.15)) * (1 - 0.4 * t);
      out[s0 + i] += float((0.08 * lp + 0.42 * std::sin(phase) + 0.1 * std::sin(2 * phase)) * env);
    }
  }
  Window(out, rate, at(618), at(853));
  // 5 ClockTick 854-1301: a clock tick and its softer tock.
  Knock(out, rate, at(858), 0.55, 1800, 31);
  Tone(out, rate, at(858), 0.05, 2400, 0.25, 0.001, 90);
  Window(out, rate, at(854), at(1301));
  // 8 DiceRoll 1302-2200: dice shaken and thrown, bouncing to rest.
  {
    const double hits[] = {1310, 1355, 1392, 1440, 1470, 1530, 1610, 1680, 1790, 1870, 1965, 2040, 2100};
    int k = 0;
    for (double h : hits) {
      double amp = 0.35 + 0.4 * std::fabs(std::sin(k * 1.7));
      if (h > 1700) amp *= 0.8 - (h - 1700) / 900.0;
      Knock(out, rate, at(h), amp, 600 + 400 * std::fabs(std::sin(k * 2.3)), 40 + k);
      ++k;
    }
  }
  Window(out, rate, at(1302), at(2200));
  // 2 BoxOpen 2632-2827: a gentle two-tone "bloop".
  Tone(out, rate, at(2636), 0.09, Midi(67), 0.4, 0.004, 18);
  Tone(out, rate, at(2700), 0.12, Midi(74), 0.45, 0.004, 16);
  Window(out, rate, at(2632), at(2827));
  // 3 KeyType 2828-3114: a small key click.
  Knock(out, rate, at(2832), 0.45, 2600, 51);
  Window(out, rate, at(2828), at(3114));
  // 1 Click 3115-3175: a crisp, short button click.
  Knock(out, rate, at(3117), 0.6, 1400, 61);
  Window(out, rate, at(3115), at(3175));
  // 3176-3436 stays silent.
  // 9 BearOff 3437-3764: a checker lifted off: knock and a light chime.
  Knock(out, rate, at(3440), 0.7, 260, 71);
  Bell(out, rate, at(3500), Midi(84), 0.3, 0.26);
  Window(out, rate, at(3437), at(3764));
  // 4 Victory 3765-7764: a bright fanfare of bells over a held chord.
  {
    const int melody[] = {72, 76, 79, 84, 79, 84, 88};
    const double when[] = {0.0, 0.16, 0.32, 0.5, 0.9, 1.1, 1.45};
    for (int i = 0; i < 7; ++i) Bell(out, rate, at(3775) + when[i], Midi(melody[i]), 0.5, 1.4);
    for (int n : {60, 64, 67, 72}) Tone(out, rate, at(3775) + 1.45, 2.4, Midi(n), 0.16, 0.05, 1.3, 0.003);
  }
  Window(out, rate, at(3765), at(7764));
  // 10 Defeat 7765-9768: a slow falling minor phrase.
  {
    const int melody[] = {69, 67, 64, 62, 57};
    for (int i = 0; i < 5; ++i) Tone(out, rate, at(7775) + i * 0.3, 0.7, Midi(melody[i]), 0.35, 0.02, 3.5, 0.004);
    for (int n : {45, 52, 57}) Tone(out, rate, at(7775) + 1.3, 0.65, Midi(n), 0.18, 0.03, 4.0);
  }
  Window(out, rate, at(7765), at(9768));
  // 11 IllegalMove 9769-9952: a low, soft "bonk".
  Tone(out, rate, at(9772), 0.16, 150, 0.6, 0.003, 22);
  Tone(out, rate, at(9772), 0.16, 225, 0.25, 0.003, 30);
  Window(out, rate, at(9769), at(9952));
  Normalise(out, 0.85);
  return out;
}

// ----- Music (sound 124) -----

struct Stereo {
  std::vector<float> l, r;
};

// A plucked string (Karplus-Strong), panned.
void Pluck(Stereo& out, int rate, double start, double freq, double amp, double pan, uint32_t seed) {
  size_t period = size_t(rate / freq);
  if (period < 2) return;
  std::vector<double> ring(period);
  Rng rng(seed);
  for (auto& v : ring) v = rng.Next();
  // Soften the initial burst for a harp-like tone.
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 1; i < period; ++i) ring[i] = 0.5 * (ring[i] + ring[i - 1]);
  size_t s0 = size_t(start * rate), n = size_t(2.4 * rate), idx = 0;
  double gl = amp * std::cos(pan * kPi / 2), gr = amp * std::sin(pan * kPi / 2);
  for (size_t i = 0; i < n && s0 + i < out.l.size(); ++i) {
    double v = ring[idx];
    size_t next = (idx + 1) % period;
    ring[idx] = 0.4985 * (ring[idx] + ring[next]);
    idx = next;
    double env = std::min(1.0, double(i) / (0.002 * rate));
    out.l[s0 + i] += float(v * gl * env);
    out.r[s0 + i] += float(v * gr * env);
  }
}

// A warm pad: a few detuned sines per note with a slow swell.
void Pad(Stereo& out, int rate, double start, double dur, const std::vector<int>& notes, double amp) {
  size_t s0 = size_t(start * rate), n = size_t((dur + 1.5) * rate);
  for (size_t k = 0; k < notes.size(); ++k) {
    double f = Midi(notes[k]);
    double pan = 0.3 + 0.4 * (double(k) / std::max<size_t>(1, notes.size() - 1));
    double phase[3] = {0, 1.3, 2.1};
    const double detune[3] = {1.0, 1.0035, 0.9968};
    for (size_t i = 0; i < n && s0 + i < out.l.size(); ++i) {
      double t = double(i) / rate;
      double env = t < 0.9 ? t / 0.9 : t < dur ? 1.0 : std::exp(-(t - dur) * 3.0);
      double v = 0;
      for (int d = 0; d < 3; ++d) {
        phase[d] += 2 * kPi * f * detune[d] / rate;
        v += std::sin(phase[d]) + 0.18 * std::sin(2 * phase[d]);
      }
      v *= amp * env / 3.0;
      out.l[s0 + i] += float(v * (1 - pan));
      out.r[s0 + i] += float(v * pan);
    }
  }
}

void Bass(Stereo& out, int rate, double start, double dur, int note, double amp) {
  size_t s0 = size_t(start * rate), n = size_t(dur * rate);
  double f = Midi(note), phase = 0;
  for (size_t i = 0; i < n && s0 + i < out.l.size(); ++i) {
    double t = double(i) / rate;
    double env = std::min(1.0, t / 0.01) * std::exp(-t * 1.6) * std::min(1.0, (dur - t) / 0.05);
    phase += 2 * kPi * f / rate;
    double v = amp * env * (std::sin(phase) + 0.25 * std::sin(2 * phase));
    out.l[s0 + i] += float(v);
    out.r[s0 + i] += float(v);
  }
}

// A soft feedback-delay reverb for warmth.
void Reverb(Stereo& s, int rate) {
  const double delaysMs[4] = {29.7, 37.1, 41.1, 43.7};
  std::vector<std::vector<float>> lines(4);
  std::vector<size_t> pos(4, 0);
  for (int k = 0; k < 4; ++k) lines[k].assign(size_t(delaysMs[k] * rate / 1000), 0.0f);
  double lpState[4] = {0, 0, 0, 0};
  for (size_t i = 0; i < s.l.size(); ++i) {
    double in = 0.5 * (s.l[i] + s.r[i]);
    double outs[4];
    for (int k = 0; k < 4; ++k) outs[k] = lines[k][pos[k]];
    // Householder mix keeps the network lossless before the decay gain.
    double sum = (outs[0] + outs[1] + outs[2] + outs[3]) * 0.5;
    for (int k = 0; k < 4; ++k) {
      double fb = (outs[k] - sum) * 0.82;
      lpState[k] += 0.45 * (fb - lpState[k]);
      lines[k][pos[k]] = float(in * 0.6 + lpState[k]);
      pos[k] = (pos[k] + 1) % lines[k].size();
    }
    s.l[i] += float(0.22 * (outs[0] + outs[2]));
    s.r[i] += float(0.22 * (outs[1] + outs[3]));
  }
}

Stereo MakeMusic(int rate) {
  const double intro = 8.725, loop = 26.180;  // seconds, as the player's fragments
  const double beat = loop / 32.0;             // eight bars of four beats in the main part
  const double total = intro + 3 * loop;
  Stereo tl{std::vector<float>(size_t(total * rate), 0.0f), std::vector<float>(size_t(total * rate), 0.0f)};
  uint32_t seed = 1;

  // Chords as note lists (MIDI numbers); arpeggios walk their notes.
  struct Chord {
    int bass;
    std::vector<int> pad;
    std::vector<int> arp;
  };
  const Chord D{38, {62, 66, 69, 73}, {62, 66, 69, 73, 74, 73, 69, 66}};
  const Chord Bm{35, {59, 62, 66, 69}, {59, 62, 66, 69, 71, 69, 66, 62}};
  const Chord G{31, {55, 59, 62, 66}, {55, 59, 62, 66, 67, 66, 62, 59}};
  const Chord A{33, {57, 61, 64, 67}, {57, 61, 64, 67, 69, 67, 64, 61}};
  const Chord Fsm{30, {57, 61, 64, 66}, {54, 57, 61, 64, 66, 64, 61, 57}};
  const Chord Em{28, {55, 59, 62, 64}, {52, 55, 59, 62, 64, 62, 59, 55}};
  const Chord Asus{33, {57, 62, 64, 67}, {57, 62, 64, 69, 71, 69, 64, 62}};

  // Introduction: G, Em, Asus swelling in, a slow rising harp.
  {
    const Chord* chords[3] = {&G, &Em, &Asus};
    const double lengths[3] = {4 * beat, 4 * beat, intro - 8 * beat};
    double t = 0.05;
    for (int c = 0; c < 3; ++c) {
      Pad(tl, rate, t, lengths[c] - 0.2, chords[c]->pad, 0.05 + 0.02 * c);
      for (int i = 0; i < 8 && i * beat / 2 < lengths[c] - 0.3; ++i)
        Pluck(tl, rate, t + i * beat / 2, Midi(chords[c]->arp[i]), 0.22, 0.3 + 0.05 * i, seed++);
      Bass(tl, rate, t, lengths[c], chords[c]->bass, 0.12);
      t += lengths[c];
    }
  }
  // The main part three times over; the middle copy becomes the loop, so its
  // start carries the tails of the part before it and the loop has no seam.
  const Chord* progression[8] = {&D, &Bm, &G, &A, &D, &Fsm, &G, &Asus};
  // A sparse bell melody, one note or rest per half bar.
  const int melody[16] = {78, 0, 74, 76, 78, 0, 81, 0, 78, 0, 73, 76, 74, 0, 76, 0};
  for (int rep = 0; rep < 3; ++rep) {
    double base = intro + rep * loop;
    for (int bar = 0; bar < 8; ++bar) {
      const Chord& c = *progression[bar];
      double t = base + bar * 4 * beat;
      Pad(tl, rate, t, 4 * beat - 0.1, c.pad, 0.055);
      Bass(tl, rate, t, 2 * beat, c.bass, 0.16);
      Bass(tl, rate, t + 2 * beat, 2 * beat, c.bass + (bar % 2 ? 7 : 12), 0.1);
      for (int i = 0; i < 8; ++i)
        // The same seeds in every copy, so the copies are identical and the loop has no seam.
        Pluck(tl, rate, t + i * beat / 2, Midi(c.arp[i]), 0.2 - 0.015 * (i % 2), 0.25 + 0.06 * i,
              uint32_t(1000 + bar * 8 + i));
      for (int h = 0; h < 2; ++h) {
        int note = melody[(bar * 2 + h) % 16];
        if (note) {
          std::vector<float> bell(size_t(2.0 * rate), 0.0f);
          Bell(bell, rate, 0.0, Midi(note), 0.09, 1.8);
          size_t s0 = size_t((t + h * 2 * beat) * rate);
          for (size_t i = 0; i < bell.size() && s0 + i < tl.l.size(); ++i) {
            tl.l[s0 + i] += bell[i] * 0.55f;
            tl.r[s0 + i] += bell[i] * 0.8f;
          }
        }
      }
    }
  }
  Reverb(tl, rate);
  // The file: the introduction, then the middle copy of the main part.
  const size_t introN = size_t(std::lround(intro * rate)), loopN = size_t(std::lround(loop * rate));
  const size_t from = size_t(std::lround((intro + loop) * rate));
  Stereo out;
  out.l.assign(tl.l.begin(), tl.l.begin() + introN);
  out.r.assign(tl.r.begin(), tl.r.begin() + introN);
  out.l.insert(out.l.end(), tl.l.begin() + from, tl.l.begin() + from + loopN);
  out.r.insert(out.r.end(), tl.r.begin() + from, tl.r.begin() + from + loopN);
  // Fade the introduction in over its first half second.
  for (size_t i = 0; i < size_t(0.5 * rate); ++i) {
    out.l[i] *= float(double(i) / (0.5 * rate));
    out.r[i] *= float(double(i) / (0.5 * rate));
  }
  double m = 0;
  for (size_t i = 0; i < out.l.size(); ++i) m = std::max({m, double(std::fabs(out.l[i])), double(std::fabs(out.r[i]))});
  for (size_t i = 0; i < out.l.size(); ++i) {
    out.l[i] = float(out.l[i] * 0.6 / m);
    out.r[i] = float(out.r[i] * 0.6 / m);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: soundgen <out-dir>\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<float> effects = MakeEffects(22050);
  if (!WriteOgg(dir + "/sound-143.ogg", effects, nullptr, 22050, 0.5f)) return 1;
  Stereo music = MakeMusic(44100);
  if (!WriteOgg(dir + "/sound-124.ogg", music.l, &music.r, 44100, 0.3f)) return 1;
  return 0;
}
