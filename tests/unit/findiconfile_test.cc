// The path search over directory lists.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "lib/findiconfile.h"

namespace {

class FindIconFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/ortz-find-XXXXXX";
        root = mkdtemp(templ);
        for (const char* d : {"a", "b", "c"})
            mkdir((root + "/" + d).c_str(), 0700);
        Make("a/plain", 0600);  // readable, not executable
        Make("b/plain", 0700);
        Make("b/prog.exe", 0700);
        Make("c/only-c", 0700);
    }
    void TearDown() override { std::system(("rm -rf " + root).c_str()); }
    void Make(const std::string& rel, mode_t mode)
    {
        std::ofstream(root + "/" + rel) << "x";
        chmod((root + "/" + rel).c_str(), mode);
    }
    std::string root;
};

TEST_F(FindIconFile, SearchesInOrderWithTheAccessMode)
{
    std::string list = root + "/a:" + root + "/b;" + root + "/c";
    struct Case {
        const char* name;
        int mode;
        std::string expected;
    } cases[] = {
        {"plain", R_OK, root + "/a/plain"},    // the first directory that has it
        {"plain", X_OK, root + "/b/plain"},    // the first where the mode holds
        {"prog", X_OK, root + "/b/prog.exe"},  // found only with the suffix
        {"only-c", X_OK, root + "/c/only-c"},  // ';' separates too
        {"missing", R_OK, ""},
        {"/abs/not/checked", X_OK, "/abs/not/checked"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findIconFile(c.name, list.c_str(), c.mode), c.expected) << c.name;
}

TEST_F(FindIconFile, EmptyListsAndEntries)
{
    EXPECT_EQ(findIconFile("plain", "", R_OK), "plain");
    EXPECT_EQ(findIconFile("plain", nullptr, R_OK), "plain");
    EXPECT_EQ(findIconFile(nullptr, "/tmp", R_OK), "");
    // An empty entry ends the search: c is never tried.
    std::string list = root + "/a::" + root + "/c";
    EXPECT_EQ(findIconFile("only-c", list.c_str(), R_OK), "");
}

}  // namespace
