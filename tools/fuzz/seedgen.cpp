// seedgen: writes the binary seed inputs of the fuzz targets, made by our own code and the
// encoder libraries, so that every committed seed can be made again.
//
// Usage: seedgen <source root>   (writes <folder>/fuzz/corpus/<target>/<seed> under it)
//
// Text seeds (envelopes, manifests, command lines) are plain files committed as they are; the
// skin and PNG seeds are copies of small containers and icons the resource build makes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include "platform/data_folder.h"
#include "platform/gsm_codec.h"
#include "platform/registry.h"
#include "platform/wave.h"

namespace fs = std::filesystem;

namespace {

// Builds small inputs in memory from fixed formulas and writes each one below g_root, which main
// sets before the first Save. The builders return byte vectors, so they can be nested or cut:
// VoicePayload wraps Wave, and main shortens a Bmp and a Png into broken files. The hand-made
// formats are put together with Put16 and Put32, while PNG, JPEG, Ogg and registry data come from
// the code that normally writes them. A failed check ends the process with status 1.
fs::path g_root;

// Finds the folder from the target name, so a new target needs a row in the table. For example,
// image_bmp with 1bit.bmp goes to framework/fuzz/corpus/image_bmp/1bit.bmp; kind "repro" replaces
// the corpus part. An existing file is overwritten.
void Save(const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes,
          const char* kind = "corpus") {
  static const std::pair<const char*, const char*> folders[] = {
      {"image_bmp", "framework"}, {"image_png", "framework"}, {"image_jpeg", "framework"}, {"wave", "framework"},
      {"ogg", "framework"},       {"registry", "platform"},   {"smiley", "controls"},
      {"voice_message", "online"}, {"picture_reply", "online"}, {"device_pictures", "app"},
      {"chat_relay", "online"},
  };
  std::string folder;
  for (const auto& [t, f] : folders) {
    if (target == t) {
      folder = f;
    }
  }
  fs::path dir = g_root / folder / "fuzz" / kind / target;
  fs::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "seedgen: cannot write %s\n", (dir / name).c_str());
    std::exit(1);
  }
}

// Little-endian, as BMP and RIFF want it; bits above the low 16 are dropped. Put32 relies on this
// order and writes its low half first, so 65 becomes 41 00 00 00 in hex.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
// A choices byte, then each part as one length byte and its bytes (at most 255).
std::vector<uint8_t> Parts(uint8_t choices, std::initializer_list<std::string> parts) {
  std::vector<uint8_t> out{choices};
  for (const std::string& part : parts) {
    // Longer parts are cut so that the length fits its byte. Choices 5 with the parts "2" and
    // "bob" gives 05 01 32 03 62 6F 62 in hex.
    const size_t length = part.size() < 255 ? part.size() : 255;
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(length));
  }
  return out;
}

// Copies exactly four characters without a terminator, so a short tag must carry its own space, as
// "fmt " does.
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// ---- BMP: 4 x 3 pictures in each depth the reader knows ----

std::vector<uint8_t> Bmp(int bits, bool bitFields, bool topDown, uint32_t headerSize = 40) {
  const int width = 4;
  const int height = 3;
  // Depths up to 8 bits index a colour table with an entry for every possible value: 2, 16 or 256.
  // Deeper pictures have none.
  const int colours = bits <= 8 ? 1 << bits : 0;
  // BMP rows are padded to a multiple of four bytes: four pixels take 4 bytes at 1 bit, 8 at 16
  // bits and 12 at 24 bits.
  const int rowBytes = ((width * bits + 31) / 32) * 4;
  const uint32_t masks = bitFields ? 12 : 0;
  // Where the pixels start, after everything written before them. 16 bits with masks gives 14 + 40
  // + 12 = 66; 8 bits gives 14 + 40 + 256 * 4 = 1078. A change to any block below must be matched
  // here.
  const uint32_t offset = 14 + headerSize + masks + static_cast<uint32_t>(colours) * 4;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  Put32(out, offset + static_cast<uint32_t>(rowBytes * height));
  Put32(out, 0);
  Put32(out, offset);
  Put32(out, headerSize);
  Put32(out, width);
  // A negative height, stored in two's complement, tells the reader that the top row comes first.
  Put32(out, topDown ? static_cast<uint32_t>(-height) : height);
  Put16(out, 1);
  Put16(out, static_cast<uint32_t>(bits));
  Put32(out, bitFields ? 3 : 0);
  Put32(out, static_cast<uint32_t>(rowBytes * height));
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, static_cast<uint32_t>(colours));
  Put32(out, 0);
  // The fields so far fill a 40-byte header. A longer one is padded with zeros, so that the next
  // block starts where the offset above assumes.
  while (out.size() < 14 + headerSize) {
    out.push_back(0);
  }
  if (bitFields) {
    if (bits == 16) {
      Put32(out, 0xF800);
      Put32(out, 0x07E0);
      Put32(out, 0x001F);
    } else {
      Put32(out, 0x00FF0000);
      Put32(out, 0x0000FF00);
      Put32(out, 0x000000FF);
    }
  }
  for (int i = 0; i < colours; ++i) {
    Put32(out, static_cast<uint32_t>(i * 0x00102030u));
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < rowBytes; ++x) {
      out.push_back(static_cast<uint8_t>(x * 37 + y * 11));
    }
  }
  return out;
}

// ---- PNG and JPEG through their libraries ----

void PngWrite(png_structp png, png_bytep data, png_size_t length) {
  // libpng calls this for each piece of output; the io pointer is the vector handed to
  // png_set_write_fn.
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

std::vector<uint8_t> Png(int colourType, int depth, bool withText) {
  const int width = 5;
  const int height = 4;
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back to this point. The branch exits, so no local changed
  // since then is used after the jump.
  if (setjmp(png_jmpbuf(png))) {
    std::fprintf(stderr, "seedgen: PNG encoding failed\n");
    std::exit(1);
  }
  png_set_write_fn(png, &out, PngWrite, nullptr);
  png_set_IHDR(png, info, width, height, depth, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Sixteen entries cover every index that a 4-bit pixel can hold, so any filler byte in the rows
  // is a valid pair of pixels.
  std::vector<png_color> palette(16);
  if (colourType == PNG_COLOR_TYPE_PALETTE) {
    for (int i = 0; i < 16; ++i) {
      palette[i] = {static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 16), static_cast<png_byte>(i * 7)};
    }
    png_set_PLTE(png, info, palette.data(), 16);
  }
  png_text text{};
  // Writable arrays, because png_text holds non-const pointers. They must outlive the png_set_text
  // call below, so they stand outside the condition.
  char key[] = "Comment";
  char value[] = "made by seedgen";
  if (withText) {
    text.compression = PNG_TEXT_COMPRESSION_NONE;
    text.key = key;
    text.text = value;
    png_set_text(png, info, &text, 1);
  }
  // Writes the palette and text set so far, ahead of the image rows; anything meant to precede the
  // pixels must be set before this call.
  png_write_info(png, info);
  int channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : colourType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
               : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
  // Rounds up to whole bytes: five 4-bit palette pixels need 20 bits, so 3 bytes; five 16-bit
  // greys need 10 and five RGBA pixels 20.
  size_t rowBytes = (static_cast<size_t>(width) * channels * depth + 7) / 8;
  std::vector<uint8_t> row(rowBytes);
  for (int y = 0; y < height; ++y) {
    for (size_t x = 0; x < rowBytes; ++x) {
      row[x] = static_cast<uint8_t>(x * 29 + y * 53);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> Jpeg(bool grey, bool progressive) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr error{};
  // The library's standard handler prints the message and exits the process, so no call below is
  // checked.
  cinfo.err = jpeg_std_error(&error);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer makes the library allocate and grow one itself. Pointer and size
  // are final only after jpeg_finish_compress, and the memory is released here with free.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = 16;
  cinfo.image_height = 8;
  cinfo.input_components = grey ? 1 : 3;
  cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  // Needs the input colour space set above and resets the other parameters, so quality and
  // progression have to follow it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 50, TRUE);
  if (progressive) {
    jpeg_simple_progression(&cinfo);
  }
  jpeg_start_compress(&cinfo, TRUE);
  // Sized for three components; a grey picture uses just the first 16 bytes.
  std::vector<uint8_t> row(16 * 3);
  // jpeg_write_scanlines advances next_scanline, which is what ends the loop.
  while (cinfo.next_scanline < cinfo.image_height) {
    for (size_t x = 0; x < row.size(); ++x) {
      row[x] = static_cast<uint8_t>(x * 13 + cinfo.next_scanline * 31);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// ---- WAVE and Ogg Vorbis ----

std::vector<uint8_t> Wave(const std::vector<uint8_t>& format, const std::vector<uint8_t>& data, bool fact) {
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  // The RIFF size counts everything after this field. For 195 bytes of GSM data with a 20-byte
  // format and a fact chunk: 4 + 28 + 12 + 8 + 195 = 247, in a file of 255 bytes.
  Put32(out, static_cast<uint32_t>(4 + 8 + format.size() + (fact ? 12 : 0) + 8 + data.size()));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, static_cast<uint32_t>(format.size()));
  out.insert(out.end(), format.begin(), format.end());
  if (fact) {
    PutTag(out, "fact");
    Put32(out, 4);
    // The fact chunk holds the decoded length in samples. Each 65-byte block stands for 320
    // samples, so 195 bytes give 960; an incomplete block would not count.
    Put32(out, static_cast<uint32_t>(data.size() / 65 * 320));
  }
  PutTag(out, "data");
  Put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

std::vector<uint8_t> PcmFormat(int channels, uint32_t rate, int bits) {
  std::vector<uint8_t> out;
  Put16(out, WAVE_FORMAT_PCM);
  Put16(out, static_cast<uint32_t>(channels));
  Put32(out, rate);
  // Bytes per second, then bytes per frame: 16-bit stereo at 22050 Hz gives 88200 and 4.
  Put32(out, rate * static_cast<uint32_t>(channels * bits / 8));
  Put16(out, static_cast<uint32_t>(channels * bits / 8));
  Put16(out, static_cast<uint32_t>(bits));
  Put16(out, 0);
  return out;
}

// A 20-byte format: the last two fields are the size of the extension and the samples per block.
// The byte rate follows from the block: 8000 / 320 = 25 blocks a second, times 65 bytes is 1625.
std::vector<uint8_t> GsmFormat() {
  std::vector<uint8_t> out;
  Put16(out, WAVE_FORMAT_GSM610);
  Put16(out, 1);
  Put32(out, 8000);
  Put32(out, 1625);
  Put16(out, 65);
  Put16(out, 0);
  Put16(out, 2);
  Put16(out, 320);
  return out;
}

// A voice message as the table sends it: the 16-byte header (kind 2, the image's length) and a
// WAVE image of `ms` of a 440 Hz tone in GSM 6.10 blocks.
std::vector<uint8_t> VoicePayload(int ms, bool fact) {
  bg::audio::GsmCodec codec;
  std::vector<uint8_t> data;
  int16_t samples[320];
  // A block of 320 samples at 8000 Hz lasts 40 ms, so 3000 ms makes 75 blocks and 120 ms makes 3.
  // A remainder below 40 ms is dropped.
  for (int block = 0; block < ms / 40; ++block) {
    // The sample number runs on across blocks, which keeps the tone free of jumps at their
    // borders.
    for (int i = 0; i < 320; ++i) samples[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440 * (block * 320 + i) / 8000));
    uint8_t bytes[65];
    codec.Encode(samples, bytes);
    data.insert(data.end(), bytes, bytes + 65);
  }
  const std::vector<uint8_t> image = Wave(GsmFormat(), data, fact);
  std::vector<uint8_t> out;
  Put32(out, 0);
  Put32(out, 2);
  Put32(out, static_cast<uint32_t>(image.size()));
  Put32(out, 0);
  out.insert(out.end(), image.begin(), image.end());
  return out;
}

std::vector<uint8_t> Ogg(int channels, int rate, double seconds) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, channels, rate, 0.0f) != 0) {
    std::fprintf(stderr, "seedgen: Vorbis set-up failed\n");
    std::exit(1);
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // A fixed serial number instead of the usual random one, so that a new run does not change the
  // pages.
  ogg_stream_init(&stream, 1);
  std::vector<uint8_t> out;
  ogg_page page;
  ogg_packet packet;
  // With all set, even a partly filled page is written out; otherwise a page comes out only when
  // the stream considers it full.
  auto flush = [&](bool all) {
    while (all ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
      out.insert(out.end(), page.header, page.header + page.header_len);
      out.insert(out.end(), page.body, page.body + page.body_len);
    }
  };
  ogg_packet header;
  ogg_packet headerComment;
  ogg_packet headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  // Vorbis requires the audio to begin on a fresh page, so the three header packets are forced out
  // first.
  flush(true);
  // The fraction is cut off: 0.05 seconds is 400 frames at 8000 Hz and 551 at 11025 Hz.
  int frames = static_cast<int>(rate * seconds);
  float** buffer = vorbis_analysis_buffer(&dsp, frames);
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      buffer[c][i] = 0.4f * static_cast<float>(std::sin(2 * M_PI * 440.0 * (c + 1) * i / rate));
    }
  }
  vorbis_analysis_wrote(&dsp, frames);
  // Zero frames mark the end of the input. Without this the encoder would hold back the tail and
  // never flag the last packet.
  vorbis_analysis_wrote(&dsp, 0);
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    // No packet is asked for here, because the bitrate manager takes the block and hands out the
    // packets in the inner loop.
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
      ogg_stream_packetin(&stream, &packet);
      flush(false);
    }
  }
  flush(true);
  // The block goes before the dsp state it was set up from, and info goes last because the dsp
  // state refers to it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

// ---- The registry store, written by the registry itself ----

std::vector<uint8_t> RegistryStore(bool many) {
  // The process number and the suffix keep parallel runs and the two variants apart; the folder is
  // emptied before use and removed afterwards.
  fs::path home = fs::temp_directory_path() / ("bg-seedgen-" + std::to_string(getpid()) + (many ? "-b" : "-a"));
  fs::remove_all(home);
  // The home folder must be switched before the reload, so that the registry works on the
  // temporary store and not on the user's own.
  setenv("BACKGAMMON_HOME", home.c_str(), 1);
  bg::registry::ReloadForTests();
  HKEY key = nullptr;
  DWORD disposition = 0;
  RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Veltra\\Backgammon", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                  &disposition);
  DWORD number = 3;
  RegSetValueExW(key, u"Sound", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  const char16_t name[] = u"alice";
  // The size is in bytes and includes the terminator: "alice" is 6 units of 2 bytes, so 12.
  RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name), sizeof name);
  if (many) {
    const BYTE blob[] = {1, 2, 3, 4, 5, 250};
    RegSetValueExW(key, u"Password", 0, REG_BINARY, blob, sizeof blob);
    HKEY sub = nullptr;
    RegCreateKeyExW(key, u"TM", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, &disposition);
    const char16_t port[] = u"8080";
    RegSetValueExW(sub, u"Proxy port", 0, REG_SZ, reinterpret_cast<const BYTE*>(port), sizeof port);
    RegCloseKey(sub);
  }
  RegCloseKey(key);
  std::ifstream in(home / "registry" / "HKEY_CURRENT_USER.reg", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove_all(home);
  // Also catches a missing file, since a stream that did not open yields no bytes.
  if (bytes.empty()) {
    std::fprintf(stderr, "seedgen: the registry wrote no store\n");
    std::exit(1);
  }
  return bytes;
}

// Low byte first, with no byte order mark and no terminator.
std::vector<uint8_t> Utf16(const std::u16string& text) {
  std::vector<uint8_t> out;
  for (char16_t c : text) {
    Put16(out, c);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seedgen <source root>\n");
    return 2;
  }
  g_root = argv[1];
  Save("image_bmp", "1bit.bmp", Bmp(1, false, false));
  Save("image_bmp", "4bit.bmp", Bmp(4, false, false));
  Save("image_bmp", "8bit.bmp", Bmp(8, false, true));
  Save("image_bmp", "16bit-fields.bmp", Bmp(16, true, false));
  Save("image_bmp", "24bit.bmp", Bmp(24, false, false));
  Save("image_bmp", "32bit-fields-v4.bmp", Bmp(32, true, true, 108));
  Save("image_png", "palette.png", Png(PNG_COLOR_TYPE_PALETTE, 4, false));
  Save("image_png", "grey16.png", Png(PNG_COLOR_TYPE_GRAY, 16, true));
  Save("image_png", "rgba.png", Png(PNG_COLOR_TYPE_RGB_ALPHA, 8, false));
  Save("image_jpeg", "colour.jpg", Jpeg(false, false));
  Save("image_jpeg", "grey.jpg", Jpeg(true, false));
  Save("image_jpeg", "progressive.jpg", Jpeg(false, true));
  // The same 400 bytes serve twice: as 400 frames of 8-bit mono and as 100 frames of 16-bit
  // stereo.
  std::vector<uint8_t> ramp;
  for (int i = 0; i < 400; ++i) {
    ramp.push_back(static_cast<uint8_t>(i * 7));
  }
  Save("wave", "pcm8-mono.wav", Wave(PcmFormat(1, 8000, 8), ramp, false));
  Save("wave", "pcm16-stereo.wav", Wave(PcmFormat(2, 22050, 16), ramp, false));
  // Three whole blocks of one repeated byte, made without the encoder; VoicePayload supplies the
  // really encoded ones.
  Save("wave", "gsm.wav", Wave(GsmFormat(), std::vector<uint8_t>(65 * 3, 0x21), true));
  Save("voice_message", "three-seconds.bin", VoicePayload(3000, false));
  Save("voice_message", "short-with-fact.bin", VoicePayload(120, true));
  Save("ogg", "mono-8k.ogg", Ogg(1, 8000, 0.05));
  Save("ogg", "stereo-11k.ogg", Ogg(2, 11025, 0.05));
  Save("registry", "two-values.reg", RegistryStore(false));
  Save("registry", "subkey-binary.reg", RegistryStore(true));
  // Reproducers of faults found, kept as regression cases.
  std::vector<uint8_t> shortFields = Bmp(16, true, false);
  // Cut to 14 + 41 = 55 bytes, with file size, pixel offset and header size patched to agree. The
  // header now ends exactly where the file does, leaving no room for the colour masks it
  // announces. Patching low bytes is enough, as the old values 90, 66 and 40 fit in one byte.
  shortFields.resize(55);
  shortFields[2] = 55;
  shortFields[10] = 55;
  shortFields[14] = 41;
  Save("image_bmp", "bit-fields-past-a-41-byte-header.bmp", shortFields, "repro");
  std::vector<uint8_t> hugeText = Png(PNG_COLOR_TYPE_RGB, 8, false);
  // Keeps the 8-byte signature and the 25-byte IHDR chunk. What follows is only the head of a tEXt
  // chunk that claims 0x7FFFFFF0 bytes, so the whole file is 41 bytes long.
  hugeText.resize(33);
  for (int b : {0x7F, 0xFF, 0xFF, 0xF0, int{'t'}, int{'E'}, int{'X'}, int{'t'}}) {
    hugeText.push_back(static_cast<uint8_t>(b));
  }
  Save("image_png", "text-chunk-of-2-gb.png", hugeText, "repro");
  // Picture service replies: a name list, a picture for the name asked, one for another name.
  Save("picture_reply", "names.bin", Bytes("\x01" "face1\nface2\nface10"));
  // The explicit length keeps the leading zero byte, at which a plain literal would end as an
  // empty string.
  Save("picture_reply", "picture.bin", Concat(Bytes(std::string("\0", 1) + "face1\nface1\n"), Bmp(24, false, false)));
  // The first name is a prefix of the second, so a comparison that stops early would take them for
  // equal.
  Save("picture_reply", "other-name.bin", Concat(Bytes(std::string("\0", 1) + "face1\nface10\n"), Bmp(24, false, false)));
  // A documents folder: a BMP, a sub-folder with a JPEG and a link back up, a PNG name.
  {
    std::vector<uint8_t> tree;
    // Appends the kind, the name up to a newline, a two-byte length with the high byte first, and
    // the contents, which must therefore stay below 65536 bytes. The 90-byte BMP gets the length
    // 00 5A in hex. Records made by entry end after the newline.
    auto file = [&](uint8_t kind, const char* name, const std::vector<uint8_t>& bytes) {
      tree.push_back(kind);
      tree.insert(tree.end(), name, name + std::strlen(name));
      tree.push_back('\n');
      tree.push_back(static_cast<uint8_t>(bytes.size() >> 8));
      tree.push_back(static_cast<uint8_t>(bytes.size()));
      tree.insert(tree.end(), bytes.begin(), bytes.end());
    };
    auto entry = [&](uint8_t kind, const char* name) {
      tree.push_back(kind);
      tree.insert(tree.end(), name, name + std::strlen(name));
      tree.push_back('\n');
    };
    file(0x90, "a", Bmp(24, false, false));
    entry(1, "sub");
    file(0x80, "b", Jpeg(false, false));
    entry(3, "loop");
    entry(2, "up");
    file(0xA0, "c", Bytes("not a png"));
    Save("device_pictures", "tree.bin", tree);
  }
  Save("smiley", "chat.txt", Utf16(u"hi :) how are you :-P <3 8) ;):("));
  Save("smiley", "prefixes.txt", Utf16(u":-):-:(:'(:'::D:P:"));
  // Chat relays: a choices byte, then the parts (sender seat, relay code, colour, name, text).
  Save("chat_relay", "plain.bin", Parts(0x05, {"2", "1", "1", "bob", "hello (y) :)"}));
  Save("chat_relay", "chat-off.bin", Parts(0x00, {"2", "1", "1", "bob", "dropped"}));
  // Both texts stay under the 255-byte limit of Parts, so they are stored uncut.
  Save("chat_relay", "long-name-and-text.bin", Parts(0x05, {"2", "1", "0", std::string(200, 'n'), std::string(250, 't')}));
  Save("chat_relay", "code-page-bytes.bin", Parts(0x07, {"2", "1", "1", "\x80\x9f\xe9", "\x80\x81\x9f (i)8o|+o("}));
  // Ends after three of the five parts, which leaves the name and the text to be read from an
  // exhausted input.
  Save("chat_relay", "parts-missing.bin", Parts(0x03, {"2", "1", "1"}));
  Save("chat_relay", "avatar-index.bin", Parts(0x01, {"2", "2", "7"}));
  return 0;
}
