// Imaging kit: a memory file and an image object that decode BMP, JPEG and PNG pictures.
#include "platform/imaging.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

// Turns BMP, JPEG or PNG data held in memory into one pixel layout: three bytes per pixel in blue,
// green, red order, with rows padded to 4 bytes. Decode drops the previous picture and picks a
// decoder by the given type; that decoder checks the dimensions, calls Allocate and then fills
// rows through TopRow. A failed decode ends in Fail, which empties the picture and keeps the
// reason. The JPEG and PNG libraries report errors by longjmp, so their decoders set a jump point
// that frees the library's state before failing.
static uint32_t Le32(const BYTE* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// Assembled byte by byte, so neither alignment nor the host's byte order matters: bytes 0x34 0x12
// give 0x1234.
static uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Returns false so that callers can write "return Fail(...)". Dimensions and pixels are cleared
// together, so a half-decoded picture is never left behind.
bool CxImage::Fail(const char* reason) {
  m_width = m_height = m_pitch = 0;
  m_bits.clear();
  m_bits.shrink_to_fit();
  m_error = reason;
  return false;
}

bool CxImage::Allocate(DWORD width, DWORD height) {
  if (width == 0 || height == 0) return Fail("picture has no pixels");
  // The product is taken in 64 bits so that it can't wrap before it is compared with the limit.
  if (width > kMaxDimension || height > kMaxDimension || static_cast<uint64_t>(width) * height > kMaxPixels)
    return Fail("picture is too large");
  m_width = width;
  m_height = height;
  // Rounds the row up to a multiple of 4 bytes: a width of 5 needs 15 and gets 16.
  m_pitch = (width * 3 + 3) & ~3u;
  m_bits.assign(static_cast<size_t>(m_pitch) * height, 0);
  return true;
}

// The type is taken from the caller, not detected: data of another format fails in the chosen
// decoder. The old picture is dropped first, so it doesn't survive a failed call.
bool CxImage::Decode(CxMemFile* file, DWORD type) {
  m_error.clear();
  m_width = m_height = m_pitch = 0;
  m_bits.clear();
  if (!file || !file->GetData()) return Fail("no data");
  switch (type) {
    case CXIMAGE_FORMAT_BMP: return DecodeBmp(file->GetData(), file->Size());
    case CXIMAGE_FORMAT_JPG: return DecodeJpeg(file->GetData(), file->Size());
    case CXIMAGE_FORMAT_PNG: return DecodePng(file->GetData(), file->Size());
    default: return Fail("unknown picture type");
  }
}

// Converts nothing: decoded pixels already have 24 bits, so the call only confirms that a request
// for 24 can be met.
bool CxImage::IncreaseBpp(DWORD bits) { return bits == 24 && IsValid(); }

// ---- BMP ----------------------------------------------------------------------------------------

// Position and width of a bit field mask, to scale its value to 8 bits.
static void MaskShape(uint32_t mask, int& shift, int& bits) {
  shift = 0;
  bits = 0;
  if (!mask) return;
  // Ends only because a zero mask has already returned. For 0x03E0 this gives a shift of 5, and
  // the next loop counts 5 bits.
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++bits;
  }
}

// Fields of 8 bits or more keep their top 8. Narrower ones are scaled with rounding so that the
// largest value reaches 255: for 5 bits, 31 gives 255 and 16 gives (4080 + 15) / 31 = 132. A
// missing field counts as 0.
static BYTE ScaleField(uint32_t value, uint32_t mask, int shift, int bits) {
  if (!bits) return 0;
  const uint32_t v = (value & mask) >> shift;
  if (bits >= 8) return static_cast<BYTE>(v >> (bits - 8));
  return static_cast<BYTE>((v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}

bool CxImage::DecodeBmp(const BYTE* data, size_t length) {
  // 14 bytes of file header plus 12 for the smallest info header; the fixed reads that follow rely
  // on this.
  if (length < 14 + 12 || data[0] != 'B' || data[1] != 'M') return Fail("not a BMP file");
  const uint32_t offBits = Le32(data + 10);
  const uint32_t headerSize = Le32(data + 14);
  if (headerSize < 12 || 14 + static_cast<uint64_t>(headerSize) > length) return Fail("BMP header is truncated");
  int64_t width, height;
  uint32_t bitCount, compression = 0, colours = 0;
  const BYTE* h = data + 14;
  size_t paletteEntry = 4;
  if (headerSize == 12) {  // OS/2 core header
    width = Le16(h + 4);
    // Read as signed, so a negative height marks top-down rows here as it does in the longer
    // header.
    height = static_cast<int16_t>(Le16(h + 6));
    bitCount = Le16(h + 10);
    paletteEntry = 3;
  } else {
    // Fields up to offset 35 of the header are read below, so lengths from 13 to 39 can't be
    // accepted.
    if (headerSize < 40) return Fail("BMP header is truncated");
    width = static_cast<int32_t>(Le32(h + 4));
    height = static_cast<int32_t>(Le32(h + 8));
    bitCount = Le16(h + 14);
    compression = Le32(h + 16);
    colours = Le32(h + 32);
  }
  const bool topDown = height < 0;
  // The height is held in 64 bits, so even the lowest 32-bit value can be negated.
  if (topDown) height = -height;
  if (width <= 0 || height <= 0) return Fail("BMP has no pixels");
  if (width > kMaxDimension || height > kMaxDimension) return Fail("picture is too large");
  // Defaults for files without bit fields, in red, green, blue order: five bits each at 16 bits
  // per pixel, eight each at 32.
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bitCount == 32) {
    masks[0] = 0x00FF0000;
    masks[1] = 0x0000FF00;
    masks[2] = 0x000000FF;
  }
  constexpr uint32_t kBiRgb = 0, kBiBitfields = 3;
  if (compression == kBiBitfields) {
    if (bitCount != 16 && bitCount != 32) return Fail("BMP bit fields need 16 or 32 bits");
    const uint64_t maskAt = 14 + 40;
    // The three masks follow a 40-byte header, or are inside a longer one (52 bytes and up).
    if (headerSize == 40) {
      if (maskAt + 12 > length) return Fail("BMP bit fields are truncated");
      for (int i = 0; i < 3; ++i) masks[i] = Le32(data + maskAt + 4 * i);
    } else if (headerSize >= 52) {
      for (int i = 0; i < 3; ++i) masks[i] = Le32(h + 40 + 4 * i);
    } else {
      return Fail("BMP header is too short for its bit fields");
    }
  } else if (compression != kBiRgb) {
    return Fail("compressed BMP is not supported");
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
    return Fail("BMP pixel depth is not supported");

  // Palette.
  std::vector<BYTE> palette;  // blue, green, red per entry
  if (bitCount <= 8) {
    const uint32_t maxColours = 1u << bitCount;
    // Zero stands for a full table, and a larger count is cut to what the depth can index.
    if (colours == 0 || colours > maxColours) colours = maxColours;
    uint64_t paletteAt = 14 + static_cast<uint64_t>(headerSize);
    if (compression == kBiBitfields && headerSize == 40) paletteAt += 12;
    if (paletteAt + colours * paletteEntry > length) return Fail("BMP palette is truncated");
    // Sized for every index the depth can express, not just the stored entries, so a pixel that
    // names a missing colour reads black instead of running past the end.
    palette.resize(static_cast<size_t>(maxColours) * 3, 0);
    for (uint32_t i = 0; i < colours; ++i) std::memcpy(&palette[i * 3], data + paletteAt + i * paletteEntry, 3);
  }

  // Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, which become 4 words or 16
  // bytes.
  const uint64_t rowBytes = ((static_cast<uint64_t>(width) * bitCount + 31) / 32) * 4;
  // offBits is compared first so that the subtraction can't wrap. Doing this before Allocate means
  // a short file that claims a huge picture costs no pixel memory.
  if (offBits > length || rowBytes * static_cast<uint64_t>(height) > length - offBits)
    return Fail("BMP pixel data is truncated");
  if (!Allocate(static_cast<DWORD>(width), static_cast<DWORD>(height))) return false;

  int shifts[3], bits[3];
  for (int i = 0; i < 3; ++i) MaskShape(masks[i], shifts[i], bits[i]);
  for (int64_t row = 0; row < height; ++row) {
    const BYTE* src = data + offBits + static_cast<size_t>(row * rowBytes);
    // File row `row` is picture row `row` from the top when top-down, else from the bottom.
    const DWORD fromTop = static_cast<DWORD>(topDown ? row : height - 1 - row);
    BYTE* dst = TopRow(fromTop);
    for (int64_t x = 0; x < width; ++x, dst += 3) {
      switch (bitCount) {
        case 1:
        case 4:
        case 8: {
          const uint64_t bit = static_cast<uint64_t>(x) * bitCount;
          // The leftmost pixel sits in the highest bits. At 4 bits, x = 2 starts at bit 8 and
          // takes byte 1 shifted by 4; x = 3 starts at bit 12 and takes the same byte unshifted.
          const uint32_t index = (src[bit / 8] >> (8 - bitCount - bit % 8)) & ((1u << bitCount) - 1);
          std::memcpy(dst, &palette[index * 3], 3);
          break;
        }
        case 24:
          std::memcpy(dst, src + x * 3, 3);
          break;
        case 16:
        case 32: {
          const uint32_t v = bitCount == 16 ? Le16(src + x * 2) : Le32(src + x * 4);
          dst[2] = ScaleField(v, masks[0], shifts[0], bits[0]);
          dst[1] = ScaleField(v, masks[1], shifts[1], bits[1]);
          dst[0] = ScaleField(v, masks[2], shifts[2], bits[2]);
          break;
        }
      }
    }
  }
  return true;
}

// ---- JPEG ---------------------------------------------------------------------------------------

namespace {

// base must stay the first member: the library knows only its address, and JpegErrorExit casts
// that back to the whole struct.
struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// The library requires that this handler not return. The text is formatted before the jump, while
// the decoder's state is still intact.
void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  info->err->format_message(info, error->message);
  std::longjmp(error->jump, 1);
}

// A picture that ends early is refused rather than shown with a grey remainder.
void JpegEmitMessage(j_common_ptr info, int level) {
  // Negative levels are warnings. Those other than the early end are ignored, and decoding
  // continues.
  if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(info);
}

}  // namespace

bool CxImage::DecodeJpeg(const BYTE* data, size_t length) {
  jpeg_decompress_struct info{};
  JpegError error{};
  // jpeg_std_error fills in the whole base, so the two handlers are replaced after it. All of this
  // precedes jpeg_create_decompress, which can itself report an error.
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = JpegErrorExit;
  error.base.emit_message = JpegEmitMessage;
  error.message[0] = 0;
  // Locals changed after setjmp are volatile-free: only the object's members change.
  if (setjmp(error.jump)) {
    // Works for a failure at any stage, even during creation, because info starts out zeroed.
    jpeg_destroy_decompress(&info);
    m_error = error.message;
    const std::string reason = "JPEG: " + m_error;
    return Fail(reason.c_str());
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, const_cast<BYTE*>(data), static_cast<unsigned long>(length));
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&info);
    return Fail("CMYK JPEG is not supported");
  }
  // Grey pictures stay at one component and are spread over three bytes while copying; the others
  // are converted to RGB by the library.
  info.out_color_space = info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // Checked between reading the header and starting decompression, so the library doesn't set up
  // its buffers for a picture that will be refused.
  if (info.image_width > kMaxDimension || info.image_height > kMaxDimension ||
      static_cast<uint64_t>(info.image_width) * info.image_height > kMaxPixels) {
    jpeg_destroy_decompress(&info);
    return Fail("picture is too large");
  }
  jpeg_start_decompress(&info);
  if (!Allocate(info.output_width, info.output_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // The scan line buffer is a member: a longjmp from the decoder must not skip a local's destructor.
  m_scratch.assign(static_cast<size_t>(info.output_width) * info.output_components, 0);
  BYTE* row = m_scratch.data();
  while (info.output_scanline < info.output_height) {
    // Saved before the read, because jpeg_read_scanlines advances output_scanline.
    const DWORD y = info.output_scanline;
    JSAMPROW rows[1] = {row};
    jpeg_read_scanlines(&info, rows, 1);
    BYTE* dst = TopRow(y);
    for (DWORD x = 0; x < m_width; ++x, dst += 3) {
      if (info.output_components == 1) {
        dst[0] = dst[1] = dst[2] = row[x];
      } else {
        // The library delivers red first, the picture stores blue first.
        dst[0] = row[x * 3 + 2];
        dst[1] = row[x * 3 + 1];
        dst[2] = row[x * 3];
      }
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// ---- PNG ----------------------------------------------------------------------------------------

namespace {

// position never exceeds length, which keeps the subtraction in PngRead from wrapping.
struct PngSource {
  const BYTE* data;
  size_t length;
  size_t position;
};

void PngRead(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // png_error doesn't return, so the copy below runs only when enough bytes remain.
  if (count > source->length - source->position) png_error(png, "picture data is truncated");
  std::memcpy(out, source->data + source->position, count);
  source->position += count;
}

// Must leave by the jump, since libpng doesn't expect its error handler to return. The string
// belongs to DecodePng and is declared before its jump point, so the text is still there
// afterwards.
void PngError(png_structp png, png_const_charp message) {
  auto* text = static_cast<std::string*>(png_get_error_ptr(png));
  *text = message;
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

}  // namespace

bool CxImage::DecodePng(const BYTE* data, size_t length) {
  // Only peeks at the signature; the source starts at position 0, so libpng reads those 8 bytes
  // again itself.
  if (length < 8 || png_sig_cmp(data, 0, 8) != 0) return Fail("not a PNG file");
  std::string message;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &message, PngError, PngWarning);
  if (!png) return Fail("out of memory");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return Fail("out of memory");
  }
  PngSource source{data, length, 0};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    const std::string reason = "PNG: " + message;
    return Fail(reason.c_str());
  }
  png_set_read_fn(png, &source, PngRead);
  png_set_user_limits(png, kMaxDimension, kMaxDimension);
  // A chunk may not make the reader allocate more than a picture of the largest size could need,
  // and the text chunks (which the game never reads) are skipped unread.
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  static const png_byte kTextChunks[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kTextChunks, 3);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  // Raised through png_error so that the jump point above does the cleanup and builds the message.
  if (static_cast<uint64_t>(width) * height > kMaxPixels) png_error(png, "picture is too large");
  const int colourType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  // These requests bring each colour type to three 8-bit channels. Expanding a palette that has
  // transparency adds an alpha channel, which is why tRNS asks for alpha to be stripped as well.
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colourType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (depth == 16) png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (colourType & PNG_COLOR_MASK_ALPHA) png_set_strip_alpha(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_strip_alpha(png);
  png_set_bgr(png);
  // Must come before png_read_update_info. The count is 1 for a plain picture and 7 for an
  // interlaced one.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  // png_read_row writes this many bytes into each row, so any other size would not match the rows
  // made by Allocate.
  if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 3) png_error(png, "unexpected row layout");
  if (!Allocate(width, height)) {
    // Allocate fails by returning, not by jumping, so the reader has to be freed here.
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // Each pass visits all rows again and adds its pixels to those already there, so the rows must
  // keep their contents between passes.
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, TopRow(y), nullptr);
  // Reads the chunks after the pixels; an error here still jumps back and discards the finished
  // picture.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}
