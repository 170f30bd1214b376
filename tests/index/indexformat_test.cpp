// The index format's number encodings: what the writers put, the reader
// gets back, at every length boundary.
#include "index/indexformat.h"

#include <cstdint>

#include <gtest/gtest.h>

// Each case sits on one side of a length boundary: 127 and 16383 are the largest one- and two-byte
// values, and 128 and 16384 the smallest two- and three-byte ones.
TEST(IndexFormat, VariableNumbersReadBackAtEveryLengthBoundary) {
  const struct {
    uint32_t value;
    size_t length;
  } cases[] = {{0, 1}, {127, 1}, {128, 2}, {16383, 2}, {16384, 3}, {kMaxVariableNumber, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The 0xEE fill lets the last check catch a writer that touches the byte just past the
    // number's length.
    uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    const uint8_t* end = PutVariableNumber(bytes, c.value);
    EXPECT_EQ(static_cast<size_t>(end - bytes), c.length);
    EXPECT_EQ(VariableNumberLength(c.value), c.length);
    // The length is read from the first byte alone, then handed to GetVariableNumber.
    const int length = VariableNumberLengthOf(bytes[0]);
    EXPECT_EQ(static_cast<size_t>(length), c.length);
    EXPECT_EQ(GetVariableNumber(bytes, static_cast<uint32_t>(length)), c.value);
    EXPECT_EQ(bytes[c.length], 0xEE);  // nothing written past the number
  }
}

TEST(IndexFormat, LittleEndianNumbersStoreTheLowByteFirst) {
  // Eight bytes, so one buffer serves both the 32-bit and the 64-bit round trip.
  uint8_t bytes[8];
  PutLittleEndian32(bytes, 0x11223344u);
  EXPECT_EQ(bytes[0], 0x44);
  EXPECT_EQ(bytes[3], 0x11);
  EXPECT_EQ(GetLittleEndian32(bytes), 0x11223344u);
  PutLittleEndian64(bytes, 0x0102030405060708ull);
  EXPECT_EQ(bytes[0], 0x08);
  EXPECT_EQ(bytes[7], 0x01);
  EXPECT_EQ(GetLittleEndian64(bytes), 0x0102030405060708ull);
}
