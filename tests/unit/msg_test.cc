// Diagnostics: exact formats, levels, and messages longer than any buffer.
#include <gtest/gtest.h>

#include <string>

#include "lib/msg.h"
#include "lib/safemalloc.h"

#ifdef __SANITIZE_ADDRESS__
// Let the failing allocation return null, as a plain malloc does, so the
// exit path is what gets tested.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

// Written by Capture and read by the tests. Neither is reset between tests, so a test that counts
// must zero copies itself.
std::string last_copy;
int copies = 0;
void Capture(const std::string& text)
{
    last_copy = text;
    ++copies;
}

// The level passed in, the complete stderr output it must give, and whether the sink also gets a
// copy.
struct LevelCase {
    int level;
    const char* stderr_text;
    bool copied;
};

TEST(OrtzMsg, LevelsAndFormats)
{
    // The sink is a global pointer; each test that sets it puts null back at its end, so later
    // tests do not write here.
    ErrorTextSink = Capture;
    const LevelCase cases[] = {
        {DBG, "Ortzen: in function F: <<DEBUG>> hello 7\n", false},
        {WARN, "Ortzen: in function F: <<WARNING>> hello 7\n", false},
        {ERR, "Ortzen: in function F: <<ERROR>> hello 7\n", true},
        {INFO, "Ortzen: in function F: hello 7\n", false},
        {5, "Ortzen: in function F: hello 7\n", false},
    };
    for (const auto& c : cases) {
        copies = 0;
        testing::internal::CaptureStderr();
        ortz_msg(c.level, "F", "hello %d", 7);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderr_text);
        EXPECT_EQ(copies, c.copied ? 1 : 0);
    }
    // Only the ERR case reached the sink, so its text is still here after the later levels ran.
    // The copy has its own prefix and two spaces after the tag.
    EXPECT_EQ(last_copy, "[ORTZEN][F]: <<ERROR>>  hello 7\n");
    ErrorTextSink = nullptr;
}

TEST(OrtzMsg, OutsideTextIsNeverAFormat)
{
    testing::internal::CaptureStderr();
    // The conversions arrive as an argument and must come out letter for letter; used as a format,
    // %n would write to memory.
    ortz_msg(ERR, "Read", "file '%s' not found", "%s%n%x");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Ortzen: in function Read: <<ERROR>> file '%s%n%x' not found\n");
}

TEST(OrtzMsg, LongMessageIsWholeOnStderrAndCutCleanlyForModules)
{
    ErrorTextSink = Capture;
    // 5003 characters in all; the END shows that the tail reached stderr too.
    std::string big(5000, 'x');
    big += "END";
    testing::internal::CaptureStderr();
    ortz_msg(ERR, "Long", "%s", big.c_str());
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find(big + "\n"), std::string::npos);
    // The sink's copy stops at 1023 characters, and the last of them is still the newline, so a
    // reader of lines sees a finished one.
    ASSERT_EQ(last_copy.size(), 1023u);
    EXPECT_EQ(last_copy.back(), '\n');
    EXPECT_EQ(last_copy.rfind("[ORTZEN][Long]: <<ERROR>>  xxx", 0), 0u);
    ErrorTextSink = nullptr;
}

TEST(SafeMalloc, FailureEndsTheProcessWithItsMessage)
{
    // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run,
    // and matches the pattern against the child's stderr.
    EXPECT_EXIT(safemalloc(static_cast<size_t>(1) << 62), testing::ExitedWithCode(1),
                "malloc of -?[0-9]+ bytes failed. Exiting");
    void* p = safemalloc(0);  // taken as one byte
    EXPECT_NE(p, nullptr);
    free(p);
}

}  // namespace
