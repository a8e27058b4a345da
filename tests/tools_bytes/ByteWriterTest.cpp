// The tools' byte writer: field order and width, both buffer types, and
// counted texts.
#include "tools/bytes/ByteWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace VelkorTools;

TEST(ByteWriter, FieldsAreLittleEndianExceptTheBigEndianOnes)
{
    std::string out;
    PutU8(out, 0xAB);
    PutU16(out, 0x1234);
    PutU32(out, 0x89ABCDEFu);
    PutI32(out, -2);
    PutF32(out, 1.0f); // 0x3F800000
    PutU64(out, 0x0102030405060708ull);
    PutF64(out, -2.0); // 0xC000000000000000
    PutBigU16(out, 0x1234);
    PutBigU32(out, 0x89ABCDEFu);
    const std::string expected("\xAB"
                               "\x34\x12"
                               "\xEF\xCD\xAB\x89"
                               "\xFE\xFF\xFF\xFF"
                               "\x00\x00\x80\x3F"
                               "\x08\x07\x06\x05\x04\x03\x02\x01"
                               "\x00\x00\x00\x00\x00\x00\x00\xC0"
                               "\x12\x34"
                               "\x89\xAB\xCD\xEF",
                               1 + 2 + 4 + 4 + 4 + 8 + 8 + 2 + 4);
    EXPECT_EQ(out, expected);

    // A size reserved first and written over once known; never past the end.
    std::string sized;
    PutU32(sized, 0);
    sized += "body";
    PatchU32(sized, 0, uint32_t(sized.size()));
    EXPECT_EQ(sized, std::string("\x08\0\0\0body", 8));
    EXPECT_THROW(PatchU32(sized, 5, 1), std::out_of_range);

    // A byte vector receives the same bytes.
    std::vector<uint8_t> bytes;
    PutU32(bytes, 0x89ABCDEFu);
    PutF32(bytes, 1.0f);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xEF, 0xCD, 0xAB, 0x89, 0x00, 0x00, 0x80, 0x3F}));
}

TEST(ByteWriter, CountedTextsHoldLengthPlusOneTheBytesAndAZero)
{
    std::string out;
    PutCountedText(out, "abc");
    PutCountedText(out, "");
    EXPECT_EQ(out, std::string("\x04"
                               "abc\0"
                               "\x01\0",
                               7));

    const struct {
        std::string text;
        bool fits;
    } cases[] = {
        {"", true},
        {std::string(254, 'x'), true},
        {std::string(255, 'x'), false},  // the count byte would wrap
        {std::string("a\0b", 3), false}, // a reader would stop at the zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitsCountedText(c.text), c.fits) << c.text.size();
}

} // namespace
