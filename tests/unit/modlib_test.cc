// Decoding packet bodies into the module library's typed records.
#include <gtest/gtest.h>

#include <cstring>

#include "cmd_channel.h"
#include "ortzen/module.h"

using namespace ortzen;

TEST(ModlibDecode, TextPacketsStopAtTheNul)
{
    // Three words, then "abcd" and its NUL padded to two words.
    std::vector<uint32_t> body{1, 2, 3, 0, 0};
    memcpy(&body[3], "abcd", 4);
    for (uint32_t type : {WindowTitle, ErrorText, ModuleString, ConfigLine}) {
        Record r = Decode(type, body);
        const Text* t = std::get_if<Text>(&r);
        ASSERT_NE(t, nullptr) << type;
        EXPECT_EQ(t->text, "abcd");
        EXPECT_EQ(t->window, 1u);
        EXPECT_EQ(t->id, 3u);
    }
    // A text without any NUL is bounded by the body.
    std::vector<uint32_t> full{0, 0, 0, 0};
    memcpy(&full[3], "wxyz", 4);
    EXPECT_EQ(std::get<Text>(Decode(IconFile, full)).text, "wxyz");
}

TEST(ModlibDecode, PlainAndConfigurationBodies)
{
    std::vector<uint32_t> config(24);
    for (uint32_t i = 0; i < 24; ++i)
        config[i] = i + 1;
    config[3] = static_cast<uint32_t>(-10000);  // x on a page to the left
    WindowConfig c = std::get<WindowConfig>(Decode(WindowConfigured, config));
    EXPECT_EQ(c.window, 1u);
    EXPECT_EQ(c.x, -10000);
    EXPECT_EQ(c.desk, 8);
    EXPECT_EQ(c.gravity, 22);
    EXPECT_EQ(c.back_pixel, 24u);

    IconPlace icon = std::get<IconPlace>(
        Decode(WindowIconified, {7, 8, 9, static_cast<uint32_t>(-10000), 5, 64, 80}));
    EXPECT_EQ(icon.x, -10000);
    EXPECT_EQ(icon.height, 80u);

    // Missing words read as zero; unknown types are markers.
    Page p = std::get<Page>(Decode(PageChanged, {100}));
    EXPECT_EQ(p.x, 100);
    EXPECT_EQ(p.max_y, 0);
    EXPECT_TRUE(std::holds_alternative<Marker>(Decode(CommandDone, {0})));
    EXPECT_TRUE(std::holds_alternative<Marker>(Decode(0x40000000, {})));
}

TEST(CommandSocket, SameDisplaySameSocket)
{
    using ortzen_cmd::SocketName;
    std::string a = SocketName(":3");
    EXPECT_EQ(a, "display-3");
    EXPECT_EQ(a, SocketName(":3.0"));
    EXPECT_EQ(a, SocketName("unix:3"));
    EXPECT_EQ(a, SocketName("localhost:3.1"));
    EXPECT_NE(a, SocketName(":4"));
    EXPECT_NE(a, SocketName("otherhost:3"));
    // Nothing in a display name can leave the directory.
    EXPECT_EQ(SocketName("../../etc:1"), "display-.._.._etc-1");
}
