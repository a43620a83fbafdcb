// Cleaning, cutting and decoding of UTF-8 names.
#include <gtest/gtest.h>

#include "lib/utf8.h"

namespace {

// Checks the UTF-8 helpers on byte strings written as hex escapes. CleanUtf8 turns each bad byte
// into U+FFFD and each control into a space, while DecodeUtf8 reads a bad byte as Latin-1.
// Literals are split where a following letter could be taken as another hex digit.
TEST(CleanUtf8, BadBytesAndControls)
{
    struct Case {
        std::string in, out;
    } const cases[] = {
        {"Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x9c\x93",
         "Gr\xc3\xbc\xc3\x9f"
         "e \xe2\x9c\x93"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // beyond the BMP
        {"a\xff"
         "b",
         "a\xef\xbf\xbd"
         "b"},                                     // no lead byte
        {"\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd"},  // lone continuations
        {"\xc3", "\xef\xbf\xbd"},                  // cut short at the end
        {"\xe2\x9c"
         "x",
         "\xef\xbf\xbd\xef\xbf\xbd"
         "x"},                                                     // cut short inside
        {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong slash
        {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
        {"\xf4\x90\x80\x80",
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // above U+10FFFF
        {"tab\there\nnl\x7f", "tab here nl "},
        {"c1\xc2\x85"
         "x",
         "c1 x"},  // NEL, a C1 control
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CleanUtf8(c.in), c.out) << "input: " << c.in;
    }
}

TEST(Latin1ToUtf8, EveryByte)
{
    EXPECT_EQ(Latin1ToUtf8("Gr\xfc\xdf"
                           "e"),
              "Gr\xc3\xbc\xc3\x9f"
              "e");
    // Zero is left out, so byte b is found at index b - 1.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    std::u32string decoded = DecodeUtf8(Latin1ToUtf8(all));
    // Stops here on a wrong length, as the loop below indexes up to 254.
    ASSERT_EQ(decoded.size(), 255u);
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(decoded[static_cast<size_t>(b - 1)], static_cast<char32_t>(b));
}

TEST(AppendUtf8, EachLength)
{
    std::string out;
    // One character for each encoded length, from one byte to four.
    for (char32_t c : {U'a', char32_t{0xFC}, char32_t{0x2713}, char32_t{0x1F600}})
        AppendUtf8(out, c);
    EXPECT_EQ(out, "a\xc3\xbc\xe2\x9c\x93\xf0\x9f\x98\x80");
    EXPECT_EQ(DecodeUtf8(out), (std::u32string{'a', 0xFC, 0x2713, 0x1F600}));
}

TEST(CutUtf8, NeverInsideACharacter)
{
    const std::string s = "a\xc3\xbc\xe2\x9c\x93";  // a, u-umlaut, check mark
    // Indexed by the limit: 2 falls inside the umlaut and cuts back to 1, 4 and 5 fall inside the
    // check mark and give 3, and 7 exceeds the six bytes and keeps them all.
    const size_t expect[] = {0, 1, 1, 3, 3, 3, 6, 6};
    for (size_t max = 0; max < std::size(expect); ++max)
        EXPECT_EQ(CutUtf8(s, max).size(), expect[max]) << "max " << max;
}

TEST(DecodeUtf8, BadBytesStandForLatin1)
{
    // The last byte is a lead byte with nothing after it, so it stands for U+00E9 while the valid
    // character before it decodes normally.
    EXPECT_EQ(DecodeUtf8("\xe6\x97\xa5"
                         "x\xe9"),
              (std::u32string{0x65E5, 'x', 0xE9}));
    EXPECT_EQ(DecodeUtf8("\xc3"), std::u32string{0xC3});
}

}  // namespace
