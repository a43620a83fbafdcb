// Decoding packet bodies into the module library's typed records.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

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

namespace {

// Ortzen's end of one module channel: a listening socket where a module of
// serial 1 connects, in a private directory.
class FakeOrtzenEnd {
public:
    FakeOrtzenEnd()
    {
        char tmpl[] = "/tmp/modlib-test-XXXXXX";
        dir_ = mkdtemp(tmpl);
        setenv("ORTZ_PIPE_DIR", dir_.c_str(), 1);
        path_ = dir_ + "/00000001.pip";
        listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        memcpy(a.sun_path, path_.c_str(), path_.size() + 1);
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(listen(listener_, 1), 0);
    }
    ~FakeOrtzenEnd()
    {
        if (peer_ >= 0)
            close(peer_);
        close(listener_);
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    ortzen::Module Connect()
    {
        char prog[] = "module", serial[] = "1";
        char* argv[] = {prog, serial, serial, nullptr};
        std::optional<ortzen::Module> m = ortzen::Module::Open(3, argv);
        EXPECT_TRUE(m.has_value());
        peer_ = accept(listener_, nullptr, nullptr);
        return std::move(*m);
    }
    void Write(const std::vector<uint32_t>& words)
    {
        ASSERT_TRUE(ortzen::WriteAll(peer_, words.data(), words.size() * 4));
    }
    void Hangup()
    {
        close(peer_);
        peer_ = -1;
    }

private:
    std::string dir_, path_;
    int listener_ = -1, peer_ = -1;
};

std::vector<uint32_t> PacketWords(uint32_t type, std::vector<uint32_t> body)
{
    std::vector<uint32_t> w{ortzen::START_FLAG, type, static_cast<uint32_t>(4 + body.size()), 7};
    w.insert(w.end(), body.begin(), body.end());
    return w;
}

}  // namespace

TEST(ModlibRead, PacketsReadTogetherWaitAsPending)
{
    FakeOrtzenEnd ortzen_end;
    ortzen::Module m = ortzen_end.Connect();
    EXPECT_FALSE(m.Pending());
    // Three packets in one write, the third cut short.
    std::vector<uint32_t> all = PacketWords(ortzen::DeskChanged, {3});
    for (uint32_t w : PacketWords(ortzen::PageChanged, {1, 2, 3, 4, 5}))
        all.push_back(w);
    std::vector<uint32_t> third = PacketWords(ortzen::WindowRaised, {9, 8, 7});
    all.insert(all.end(), third.begin(), third.begin() + 5);
    ortzen_end.Write(all);

    std::optional<ortzen::Packet> p = m.Read();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->type, ortzen::DeskChanged);
    EXPECT_EQ(p->time, 7u);
    EXPECT_TRUE(m.Pending());
    p = m.Read();
    ASSERT_TRUE(p);
    EXPECT_EQ(std::get<ortzen::Page>(p->record).max_y, 5);
    EXPECT_FALSE(m.Pending());  // only part of the third is there
    ortzen_end.Write({third.begin() + 5, third.end()});
    p = m.Read();
    ASSERT_TRUE(p);
    EXPECT_EQ(std::get<ortzen::WindowRef>(p->record).id, 7u);

    // Something that is no packet, read along with a packet, is reported
    // at once; then the channel counts as closed.
    std::vector<uint32_t> bad = PacketWords(ortzen::DeskChanged, {4});
    bad.insert(bad.end(), {0x12345678, 1, 4, 0});
    ortzen_end.Write(bad);
    ASSERT_TRUE(m.Read());
    EXPECT_TRUE(m.Pending());
    EXPECT_FALSE(m.Read());
    EXPECT_FALSE(m.Pending());
    EXPECT_EQ(m.fd(), -1);
}

TEST(ModlibRead, NothingOnceOrtzenHangsUp)
{
    FakeOrtzenEnd ortzen_end;
    ortzen::Module m = ortzen_end.Connect();
    std::vector<uint32_t> big = PacketWords(ortzen::WindowTitle,
                                            std::vector<uint32_t>(40000, 0x61616161));
    big.back() = 0;
    ortzen_end.Write(big);
    ortzen_end.Hangup();
    std::optional<ortzen::Packet> p = m.Read();  // larger than one read
    ASSERT_TRUE(p);
    EXPECT_EQ(std::get<ortzen::Text>(p->record).text.size(), (40000 - 4) * 4u);
    EXPECT_FALSE(m.Read());
}
