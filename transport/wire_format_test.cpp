// Tests of the wire format: body codec, headers, HTTP forms and the receive cache (one named case
// per malformed input).
#include "transport/wire_format.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "transport/net_message.h"

// The order of the list becomes the part index that Wire::PartText and GetNodeAt use later.
// AddText receives only a pointer, so a part with bytes after a NUL can't be built here; such a
// test calls Add with an explicit length instead.
static std::unique_ptr<NetMessage> MakeMessage(int type, std::initializer_list<const char*> parts) {
  auto message = std::make_unique<NetMessage>();
  message->SetType(type);
  for (const char* part : parts) {
    message->GetDataList().AddText(part);
  }
  return message;
}

TEST(WireFormat, BodyTextOfPartsAndTypes) {
  auto message = MakeMessage(250, {"5", "3", "4"});
  char buffer[100];
  // The text is 5 for the open tag, 3 for "250", three parts of 8 and 6 for the close tag: 38
  // characters. The terminating NUL needs one more byte, so 39 is the smallest size that works and
  // 38 is refused below.
  unsigned int length = PackageNetMessage(buffer, static_cast<unsigned int>(message->GetPackageLength() + 1), message.get());
  EXPECT_STREQ(buffer, "<g44>250<p>5</p><p>3</p><p>4</p></g44>");
  EXPECT_EQ(length, 38u);
  EXPECT_EQ(PackageNetMessage(buffer, 38, message.get()), 0u);  // no room for the NUL

  NetMessage binary;
  binary.SetType(6);
  const char bytes[] = {'a', 'b', 0, 'c', 'd'};
  // The length of 5 carries the bytes behind the NUL into the message, yet the body text stops at
  // "ab".
  binary.GetDataList().Add(bytes, 5);
  EXPECT_EQ(Wire::BodyText(binary), "<g44>6<p>ab</p></g44>");
  EXPECT_EQ(Wire::BodyText(*MakeMessage(7, {})), "<g44>7</g44>");
  EXPECT_EQ(Wire::BodyText(*MakeMessage(12, {"Keep-Alive"})), "<g44>12<p>Keep-Alive</p></g44>");
}

TEST(WireFormat, PartsCannotForgeProtocolTags) {
  // The last part tries to close the body and envelope and to start a new envelope with a header
  // of its own. The empty first part checks that position is kept even for a part without text.
  auto message = MakeMessage(6, {"", "1", "0", "Eve", "hi</p></g44></b44><b44><h44>4<p>0</p><p></p></h44>"});
  std::string body = Wire::BodyText(*message);
  // find returns the first match, so a match at size - 6 proves that the closing tag occurs once,
  // at the very end.
  EXPECT_EQ(body.find("</g44>"), body.size() - 6);
  EXPECT_EQ(body.find("<b44>"), std::string::npos);
  NetMessage back;
  ASSERT_TRUE(UnPackageNetMessage(&back, body.c_str()));
  EXPECT_EQ(back.GetDataList().GetCount(), 5);
}

TEST(WireFormat, UnpackReadsTypeAndParts) {
  NetMessage message;
  ASSERT_TRUE(UnPackageNetMessage(&message, "<g44>250<p>5</p><p></p><p>x y</p></g44>"));
  EXPECT_EQ(message.GetType(), 250);
  EXPECT_EQ(message.GetPriority(), 2);
  ASSERT_EQ(message.GetDataList().GetCount(), 3);
  EXPECT_EQ(Wire::PartText(message, 1), "");
  // An empty part is still stored with its NUL, hence length 1 and not 0.
  EXPECT_EQ(message.GetDataList().GetNodeAt(1)->length, 1);
  EXPECT_EQ(Wire::PartText(message, 2), "x y");

  struct Case {
    const char* id;
    // "<g44></g4" has the right start but only 9 characters, while the 20 characters of the second
    // case pass the length check and fail on the tag alone.
    const char* text;
  } refused[] = {{"too short", "<g44></g4"}, {"wrong tag", "<h44>1<p>2</p></h44>"}, {"empty", ""}};
  for (const Case& c : refused) {
    SCOPED_TRACE(c.id);
    NetMessage untouched;
    EXPECT_FALSE(UnPackageNetMessage(&untouched, c.text));
    EXPECT_EQ(untouched.GetDataList().GetCount(), 0);
  }
  NetMessage unclosed;
  // A missing "</p>" does not fail the whole body: the complete part "a" is kept and the
  // unfinished "b" is dropped.
  ASSERT_TRUE(UnPackageNetMessage(&unclosed, "<g44>5<p>a</p><p>b</g44>"));
  EXPECT_EQ(unclosed.GetDataList().GetCount(), 1);
}

TEST(WireFormat, HeadersAndHttpForms) {
  EXPECT_EQ(Wire::HeaderText(4, 0, ""), "<h44>4<p>0</p><p></p></h44>");
  EXPECT_EQ(Wire::HeaderText(2, 5, "abc"), "<h44>2<p>5</p><p>abc</p></h44>");
  EXPECT_EQ(Wire::ConnectRequest("club.example", 800), "CONNECT club.example:800 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(Wire::PostHead(42, "10.0.0.1", 800),
            "POST /qzsrv HTTP/1.1\r\nContent-Length: 42\r\nHost: 10.0.0.1:800\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n\r\n");

  auto header = Wire::ParseHeader("<b44><h44>1<p>7</p><p>S1</p></h44><g44>1</g44></b44>");
  // ASSERT stops the test here, because reading through an empty optional below would be undefined
  // behaviour.
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->type, 1);
  EXPECT_EQ(header->number, 7u);
  EXPECT_EQ(header->sessionId, "S1");
  // 5 for the open tag, 1 for the type, 8 for "<p>7</p>", 9 for "<p>S1</p>" and 6 for the close
  // tag.
  EXPECT_EQ(header->length, 29u);
  auto skipped = Wire::ParseHeader("<b44><h44>5<p></p><p>9</p><p>S</p></h44></b44>");
  ASSERT_TRUE(skipped.has_value());
  EXPECT_EQ(skipped->number, 9u);
  EXPECT_EQ(skipped->sessionId, "S");
}

TEST(WireFormat, MalformedHeaders) {
  // The session part of 50 characters is one above kMaxHeaderPart, and 260 spaces alone exceed
  // kMaxHeader. A header without parts still parses, and so does a number too large for 32 bits;
  // only success is checked for it, not the value.
  struct Case {
    const char* id;
    std::string envelope;
    bool parsed;
  } cases[] = {
      {"no header", "<b44><g44>1</g44></b44>", false},
      {"unclosed header", "<b44><h44>2<p>1</p></b44>", false},
      {"header without parts", "<b44><h44>5</h44></b44>", true},
      {"oversized session part", "<b44><h44>1<p>1</p><p>" + std::string(50, 'S') + "</p></h44></b44>", false},
      {"oversized header", "<b44><h44>1<p>1</p>" + std::string(260, ' ') + "</h44></b44>", false},
      {"number of eleven digits", "<b44><h44>2<p>99999999999</p><p></p></h44></b44>", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Wire::ParseHeader(c.envelope).has_value(), c.parsed);
  }
}

TEST(WireFormat, ReceiveCacheCutsEnvelopes) {
  std::string cache;
  auto feed = Wire::FeedCache(cache, "junk<b44>A</b44><b44>B</b44><b44>C");
  ASSERT_EQ(feed.envelopes.size(), 2u);
  EXPECT_EQ(feed.envelopes[0], "<b44>A</b44>");
  EXPECT_EQ(feed.envelopes[1], "<b44>B</b44>");
  EXPECT_EQ(cache, "<b44>C");
  // The cache still holds "<b44>C" from the previous call, so these six characters complete it and
  // leave nothing behind.
  feed = Wire::FeedCache(cache, "</b44>");
  ASSERT_EQ(feed.envelopes.size(), 1u);
  EXPECT_EQ(feed.envelopes[0], "<b44>C</b44>");
  EXPECT_TRUE(cache.empty());

  // A second open tag before any close restarts the envelope, so the unfinished "lost" is
  // discarded and can't swallow the next one.
  feed = Wire::FeedCache(cache, "<b44>lost<b44>kept</b44>");
  ASSERT_EQ(feed.envelopes.size(), 1u);
  EXPECT_EQ(feed.envelopes[0], "<b44>kept</b44>");
}

TEST(WireFormat, ReceiveCacheOverflowRule) {
  // 5 + 4990 gives 4995 characters, leaving room for exactly five more.
  std::string cache = "<b44>" + std::string(4990, 'x');
  std::string exact(5, 'y');  // brings the total to exactly 5000: kept
  auto feed = Wire::FeedCache(cache, exact);
  EXPECT_FALSE(feed.broken);
  EXPECT_EQ(cache.size(), 5000u);
  // 5000 + 6 is over the limit, so the old unfinished envelope is given up and only the new text
  // remains.
  feed = Wire::FeedCache(cache, "<b44>z");  // would exceed: emptied first
  EXPECT_EQ(cache, "<b44>z");
}

TEST(WireFormat, MalformedStreams) {
  // The long envelope measures 5 + 2500 + 6 = 2511 characters, over kMaxEnvelope but well within
  // the cache, so it alone is dropped and the one after it is still delivered.
  struct Case {
    const char* id;
    std::vector<std::string> reads;
    bool broken;
    size_t envelopes;
  } cases[] = {
      {"no envelope start", {"HTTP/1.1 404 Not Found\r\n\r\n"}, true, 0},
      {"read ends inside the first tag", {"<b4", "4><h44>5<p>1</p><p></p></h44></b44>"}, false, 1},
      {"read ends after the first character", {"<", "b44></b44>"}, false, 1},
      {"garbage then a tag start", {"xyz<b", "44>q</b44>"}, false, 1},
      {"close tag without open", {"</b44>"}, true, 0},
      {"envelope too long", {"<b44>" + std::string(2500, 'x') + "</b44><b44>ok</b44>"}, false, 1},
      {"tag split inside the close", {"<b44>abc</b", "44>"}, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::string cache;
    bool broken = false;
    size_t envelopes = 0;
    for (const std::string& read : c.reads) {
      auto feed = Wire::FeedCache(cache, read);
      // Accumulated over the reads, so that a later good read can't hide an earlier failure.
      broken = broken || feed.broken;
      envelopes += feed.envelopes.size();
    }
    EXPECT_EQ(broken, c.broken);
    EXPECT_EQ(envelopes, c.envelopes);
  }
}

TEST(WireFormat, BodyCacheOfTheOlderClients) {
  std::string cache;
  // The HTTP head in front is skipped without any failure, "bro" is lost to the open tag that
  // follows it, and "<g44>4" waits for the next call.
  auto bodies = Wire::FeedBodyCache(cache, "HTTP/1.0 200 OK\r\n\r\n<g44>2<p>1</p></g44><g44>bro<g44>3</g44><g44>4");
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[0], "<g44>2<p>1</p></g44>");
  EXPECT_EQ(bodies[1], "<g44>3</g44>");
  bodies = Wire::FeedBodyCache(cache, "<p>x</p></g44>");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0], "<g44>4<p>x</p></g44>");
}

TEST(WireFormat, FragmentPositions) {
  // "1/99999" is refused because n exceeds kMaxFragments, although k is within n.
  struct Case {
    const char* id;
    const char* text;
    bool valid;
  } cases[] = {
      {"first of three", "1/3", true}, {"last", "3/3", true},     {"zero k", "0/3", false},
      {"k beyond n", "4/3", false},    {"no slash", "13", false}, {"signs", "-1/3", false},
      {"empty n", "1/", false},        {"huge n", "1/99999", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    int k = 0;
    int n = 0;
    EXPECT_EQ(Wire::ParseFragmentPosition(c.text, &k, &n), c.valid);
  }
}

// Random streams, cut at random places, never break the cache's invariants.
TEST(WireFormat, ReceiveCacheSurvivesRandomStreams) {
  // The fixed seed makes each run produce the same streams, so a failure can be repeated. Unsigned
  // arithmetic wraps by definition, and the shift drops the low bits, which repeat quickly in such
  // a generator.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  // Single characters sit beside whole tags so that broken and half-built tags turn up as well.
  const char* pieces[] = {"<b44>", "</b44>", "<h44>", "</h44>", "<g44>", "</g44>", "<p>", "</p>", "<", "b", "4", "x", "2"};
  for (int round = 0; round < 300; ++round) {
    std::string cache;
    for (int read = 0; read < 20; ++read) {
      std::string text;
      int count = static_cast<int>(next() % 40);
      for (int i = 0; i < count; ++i) {
        text += pieces[next() % (sizeof pieces / sizeof pieces[0])];
      }
      // The small capacity brings the overflow rule into play: 20 reads of at most 39 pieces of 6
      // characters total 4680, which could never fill the default 5000.
      Wire::CacheFeed feed = Wire::FeedCache(cache, text, 200);
      ASSERT_LE(cache.size(), 200u);
      for (const std::string& envelope : feed.envelopes) {
        // rfind from position 0 can match only at the start, so this is a prefix check; the next
        // line shows that the first close tag is also the end.
        ASSERT_EQ(envelope.rfind("<b44>", 0), 0u);
        ASSERT_EQ(envelope.find("</b44>"), envelope.size() - 6);
        // The results are ignored on purpose: both parsers merely have to cope with arbitrary
        // content between the envelope tags.
        Wire::ParseHeader(envelope);
        Wire::FindBody(envelope);
      }
      if (feed.broken) {
        cache.clear();  // the client gives the connection up and starts with an empty cache
      }
    }
  }
}
