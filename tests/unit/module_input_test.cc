// Messages from a module as Ortzen reads them from its non-blocking socket,
// and what their text asks for.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "modules/module.h"

namespace {

// Checks how a module's byte stream is split into messages and how a message's text is sorted into
// a use. Message builds the bytes: a 4-byte length, the text, a 4-byte continue word. ReadAll
// pushes them through a socket pair and collects results up to and including the first that is not
// Complete, so that final entry tells why reading ended.
std::string Message(const std::string& text, int32_t length, uint32_t cont)
{
    std::string m(reinterpret_cast<const char*>(&length), 4);
    m += text;
    m.append(reinterpret_cast<const char*>(&cont), 4);
    return m;
}

// Feeds bytes (the window word already taken) and reads messages until one
// is not complete.
std::vector<ModuleMessage> ReadAll(const std::string& bytes)
{
    int sv[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    EXPECT_EQ(write(sv[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The writing end stays open until the loop is done, so running out of data is no end of file;
    // a blocking read would wait here for good.
    fcntl(sv[0], F_SETFL, O_NONBLOCK);
    std::vector<ModuleMessage> out;
    do
        out.push_back(ReadModuleMessage(sv[0]));
    while (out.back().result == ModuleMessage::Complete);
    close(sv[0]);
    close(sv[1]);
    return out;
}

TEST(ReadModuleMessage, CompleteCutNegativeAndTooLong)
{
    const std::string big(300, 'x');
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> texts;  // of the complete messages
        ModuleMessage::Result end;
        int32_t end_length;
    } cases[] = {
        {"two messages",
         Message("Beep", 4, 1) + Message("Nop", 3, 0),
         {"Beep", "Nop"},
         ModuleMessage::Cut,
         0},
        {"a length cut off",
         Message("Beep", 4, 1) + std::string("\x05\x01", 2),
         {"Beep"},
         ModuleMessage::Cut,
         0},
        {"text cut off", Message("Beep", 4, 1).substr(0, 6), {}, ModuleMessage::Cut, 4},
        {"no continue word", Message("Beep", 4, 1).substr(0, 8), {}, ModuleMessage::Cut, 4},
        {"negative length",
         Message("", -7, 1) + Message("Beep", 4, 1),
         {},
         ModuleMessage::NegativeLength,
         -7},
        // The rest of a long text is skipped: the next message reads right.
        {"too long",
         Message(big, 300, 1) + Message("Beep", 4, 1),
         {big.substr(0, kMaxModuleCommand), "Beep"},
         ModuleMessage::Cut,
         0},
    };
    for (const Case& c : cases) {
        std::vector<ModuleMessage> got = ReadAll(c.bytes);
        std::vector<std::string> texts;
        // The last entry is the one that ended the loop, so its text is left out.
        for (size_t i = 0; i + 1 < got.size(); ++i)
            texts.push_back(got[i].text);
        EXPECT_EQ(texts, c.texts) << c.what;
        EXPECT_EQ(got.back().result, c.end) << c.what;
        // The length is 0 when the length word itself was incomplete, and 4 when "Beep" announced
        // its length but lost part of its text or its continue word.
        EXPECT_EQ(got.back().length, c.end_length) << c.what;
    }
    // A continue word of 0 marks the final message; 2 does not.
    std::vector<ModuleMessage> last = ReadAll(Message("Beep", 4, 0));
    EXPECT_TRUE(last[0].last);
    EXPECT_FALSE(ReadAll(Message("Beep", 4, 2))[0].last);
}

TEST(ClassifyModuleText, WhatTheTextAsksFor)
{
    // The command word is matched whole and without case: "killme now" is KillMe, but "Kill" is an
    // ordinary command run as on a release.
    const std::pair<const char*, ModuleTextUse> cases[] = {
        {"", ModuleTextUse::Ignore},
        {"*Pager: Rows 2", ModuleTextUse::Store},
        {"KillMe", ModuleTextUse::KillMe},
        {"killme now", ModuleTextUse::KillMe},
        {"popup Menu1", ModuleTextUse::RunAsPress},
        {"Popup Menu1", ModuleTextUse::RunAsPress},
        {"Menu Menu1", ModuleTextUse::RunAsRelease},
        {"Kill", ModuleTextUse::RunAsRelease},
    };
    for (const auto& [text, use] : cases)
        EXPECT_EQ(ClassifyModuleText(text), use) << text;
}

}  // namespace
