// Byte streams and the LEB128 and string codecs.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <vorn/wasm_vm/serialization.hpp>

namespace {

using Bytes = std::vector<uint8_t>;
using Serialization::ArrayOutputStream;
using Serialization::FatalSerializationException;
using Serialization::MemoryInputStream;

// Runs `f` and returns the message of the FatalSerializationException it throws.
template <typename F>
std::string fatalMessage(F&& f) {
  try {
    f();
  } catch (const FatalSerializationException& e) {
    return e.message;
  }
  // Reached only when `f` returns normally. ADD_FAILURE does not stop the test, so the caller goes
  // on to compare the value returned below. An exception of another type is not caught and escapes
  // to the test.
  ADD_FAILURE() << "no FatalSerializationException";
  return {};
}

const std::string kEndOfStream = "expected data but found end of stream";
const std::string kUnusedBits =
    "Invalid unsigned LEB encoding: unused bits in final byte must be 0";

TEST(VarUInt32, DecodesAndStopsAtTheLastByte) {
  struct Case {
    Bytes bytes;
    size_t value;
    size_t used;
  };
  // For 300, 0xAC gives its low seven bits, 44, and 0x02 adds 2 << 7 = 256. The 0x99 after it must
  // stay unread.
  const Case cases[] = {
      {{0x00}, 0, 1},
      {{0x7F}, 127, 1},
      {{0x80, 0x01}, 128, 2},
      {{0xAC, 0x02, 0x99}, 300, 2},
      {{0x80, 0x80, 0x80, 0x80, 0x00}, 0, 5},  // over-long is accepted
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF}, 4294967295u, 5},
  };
  for (const Case& c : cases) {
    MemoryInputStream in(c.bytes.data(), c.bytes.size());
    // Starts at a value that no row expects, so a decoder that never stores its result fails even
    // the rows for 0.
    size_t value = 99;
    Serialization::serializeVarUInt32(in, value);
    EXPECT_EQ(value, c.value) << ::testing::PrintToString(c.bytes);
    // The capacity is what is left to read: the row for 300 has three bytes, uses two and leaves
    // one.
    EXPECT_EQ(in.capacity(), c.bytes.size() - c.used) << ::testing::PrintToString(c.bytes);
  }
}

TEST(VarUInt32, RefusesMalformedEncodings) {
  struct Case {
    Bytes bytes;
    std::string message;
  };
  // Four bytes carry 28 bits, so the fifth may set only its low four. 0x1F sets one more, and 0x8F
  // sets the continuation bit.
  const Case cases[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x1F}, kUnusedBits},  // bit 32
      {{0xFF, 0xFF, 0xFF, 0xFF, 0x8F}, kUnusedBits},  // sixth byte announced
      {{0x80, 0x80}, kEndOfStream},
      {{}, kEndOfStream},
  };
  for (const Case& c : cases) {
    MemoryInputStream in(c.bytes.data(), c.bytes.size());
    size_t value = 0;
    EXPECT_EQ(fatalMessage([&] { Serialization::serializeVarUInt32(in, value); }), c.message)
        << ::testing::PrintToString(c.bytes);
  }
}

TEST(VarUInt32, EncodesTheShortestForm) {
  // 128 has seven zero low bits, written as 0x80 with the continuation bit, and then 1. The
  // largest value needs four full groups and 0x0F for the last four bits.
  const std::pair<size_t, Bytes> cases[] = {
      {0, {0x00}},
      {127, {0x7F}},
      {128, {0x80, 0x01}},
      {300, {0xAC, 0x02}},
      {4294967295u, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
  };
  for (const auto& [value, bytes] : cases) {
    ArrayOutputStream out;
    Serialization::serializeVarUInt32(out, value);
    EXPECT_EQ(out.getBytes(), bytes) << value;
  }
}

TEST(VarUInt32, RefusesToEncodeValuesAbove32BitsAndWritesNothing) {
  ArrayOutputStream out;
  // One above the largest 32-bit value. The shift needs a 64-bit size_t.
  const size_t value = size_t(1) << 32;
  EXPECT_EQ(fatalMessage([&] { Serialization::serializeVarUInt32(out, value); }),
            "out-of-range value: 0<=4294967296<=4294967295");
  // The range must be checked before the first byte goes out, or a refused value would leave part
  // of an encoding in the stream.
  EXPECT_TRUE(out.getBytes().empty());
}

// Reads one string from the front and ignores any bytes after it. Exceptions pass through, which
// the refusal tests rely on.
std::string decodeString(const Bytes& bytes) {
  MemoryInputStream in(bytes.data(), bytes.size());
  std::string s;
  Serialization::serialize(in, s);
  return s;
}

Bytes encodeString(const std::string& s) {
  ArrayOutputStream out;
  Serialization::serialize(out, s);
  return out.getBytes();
}

TEST(StringCodec, RoundTripsUpToTheLongestReadableLength) {
  EXPECT_EQ(encodeString(""), Bytes{0x00});
  EXPECT_EQ(decodeString({0x00}), "");
  EXPECT_EQ(decodeString({0x03, 'a', 0x00, 'b', 'z'}), std::string("a\0b", 3));

  // 8191 is 0x1FFF: the low seven bits with the continuation bit make 0xFF, and 8191 >> 7 = 63
  // makes 0x3F. Two length bytes and the text give 8193.
  std::string longest(8191, 'x');
  longest[17] = '\0';
  Bytes bytes = encodeString(longest);
  ASSERT_EQ(bytes.size(), 8193u);
  EXPECT_EQ((Bytes{bytes[0], bytes[1]}), (Bytes{0xFF, 0x3F}));
  EXPECT_EQ(decodeString(bytes), longest);
}

TEST(StringCodec, WritesButRefusesToRead8192Bytes) {
  Bytes bytes = encodeString(std::string(8192, 'x'));
  ASSERT_EQ(bytes.size(), 8194u);
  EXPECT_EQ((Bytes{bytes[0], bytes[1]}), (Bytes{0x80, 0x40}));
  // The reported excess is the length minus 8192, so the first refused length reports 0 and 9000
  // reports 808.
  EXPECT_EQ(fatalMessage([&] { decodeString(bytes); }),
            "Trying to deserialize string of size : 8192, which is over by 0 bytes");
  EXPECT_EQ(fatalMessage([&] { decodeString(encodeString(std::string(9000, 'x'))); }),
            "Trying to deserialize string of size : 9000, which is over by 808 bytes");
}

// Running out of data takes precedence over the length limit: 0x80 0x40 announces 8192 bytes,
// which is too long in itself, but only two follow.
TEST(StringCodec, LengthPastTheDataIsAnEndOfStreamEvenWhenTooLong) {
  EXPECT_EQ(fatalMessage([] { decodeString({0x05, 'a', 'b'}); }), kEndOfStream);
  EXPECT_EQ(fatalMessage([] { decodeString({0x80, 0x40, 'a', 'b'}); }), kEndOfStream);
  EXPECT_EQ(fatalMessage([] { decodeString({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}); }), kEndOfStream);
}

// Shows the buffer's size, which the stream keeps to itself.
struct InspectedOutput : ArrayOutputStream {
  // Counts the allocated bytes, including those not yet handed out by advance().
  size_t bufferSize() const { return bytes.size(); }
};

// Each step is the old size times 7/5, rounded down, plus 32: 0 gives 32, 32 gives 44 + 32 = 76,
// and 76 gives 106 + 32 = 138.
TEST(ArrayOutputStream, GrowsBySevenFifthsPlus32AndHandsOverExactlyWhatWasWritten) {
  InspectedOutput out;
  std::vector<size_t> sizes;
  for (int i = 0; i < 1100; ++i) {
    *out.advance(1) = static_cast<uint8_t>(i);
    if (sizes.empty() || sizes.back() != out.bufferSize()) sizes.push_back(out.bufferSize());
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{32, 76, 138, 225, 347, 517, 755, 1089, 1556}));
  Bytes bytes = out.getBytes();
  ASSERT_EQ(bytes.size(), 1100u);
  EXPECT_EQ(bytes[1099], static_cast<uint8_t>(1099));

  // A request larger than the growth step sets the size itself: 100 bytes on an empty buffer give
  // 100, not 32.
  InspectedOutput big;
  big.advance(100);
  EXPECT_EQ(big.bufferSize(), 100u);
  EXPECT_TRUE(big.canExtendBuffer(1));
}

TEST(OutputStream, RefusesToWritePastABufferThatDidNotGrow) {
  // Has room for one byte and an extendBuffer that does nothing, so the second advance must be
  // stopped by the check made after the attempt to grow.
  struct Stuck : Serialization::OutputStream {
    uint8_t byte = 0;
    Stuck() { next = &byte, end = &byte + 1; }
    void extendBuffer(size_t) override {}
  } out;
  EXPECT_NE(out.advance(1), nullptr);
  try {
    out.advance(1);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "quarn assert: next + numBytes <= end");
  }
}

}  // namespace
