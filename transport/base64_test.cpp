// Tests of CBase64: encoded lengths, exact decoded byte counts, round trips.
#include "transport/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Checks the coder against fixed texts and then against itself. The two table tests pin the text,
// the returned size and the byte counts for filled, full and cut-off groups. The last test encodes
// and decodes generated data of 0 to 299 bytes.
TEST(CBase64, EncodeWritesFilledTextAndReturnsLengthPlusOne) {
  struct Case {
    const char* id;
    std::string data;
    const char* text;
  } cases[] = {
      {"empty", "", ""}, {"one byte", "M", "TQ=="}, {"two bytes", "Ma", "TWE="}, {"three bytes", "Man", "TWFu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    char out[16];
    unsigned int result = CBase64::Encode(c.data.data(), static_cast<unsigned int>(c.data.size()), out);
    EXPECT_STREQ(out, c.text);
    EXPECT_EQ(result, std::string(c.text).size() + 1);
  }
}

TEST(CBase64, DecodeReturnsTheExactByteCount) {
  struct Case {
    const char* id;
    const char* text;
    std::string bytes;
  } cases[] = {
      {"empty", "", ""},
      {"two fill characters", "TQ==", "M"},
      {"one fill character", "TWE=", "Ma"},
      {"full group", "TWFu", "Man"},
      {"short last group", "TWFuTQ", "ManM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    unsigned char out[16] = {};
    int count = CBase64::Decode(c.text, static_cast<unsigned int>(std::string(c.text).size()), out);
    // A wrong count stops the test here, because the string below is built from count bytes of
    // out.
    ASSERT_EQ(count, static_cast<int>(c.bytes.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(count)), c.bytes);
  }
}

TEST(CBase64, RoundTripsEveryByteValueAndLength) {
  for (unsigned int length = 0; length < 300; ++length) {
    std::vector<unsigned char> data(length);
    for (unsigned int i = 0; i < length; ++i) {
      // 37 is odd, so 256 consecutive positions run through all byte values; adding length shifts
      // the pattern from round to round.
      data[i] = static_cast<unsigned char>(i * 37 + length);
    }
    // Enough for 4 * ceil(length / 3) + 1: one byte needs 5 and gets 5.
    std::vector<char> text(2 * length + 3);
    unsigned int written = CBase64::Encode(data.data(), length, text.data());
    ASSERT_EQ(written - 1, CBase64::EncodedLength(length));
    std::vector<unsigned char> back(3 * ((written - 1 + 3) / 4) + 1);
    int count = CBase64::Decode(text.data(), written - 1, back.data());
    ASSERT_EQ(count, static_cast<int>(length));
    back.resize(length);
    EXPECT_EQ(back, data);
  }
}
