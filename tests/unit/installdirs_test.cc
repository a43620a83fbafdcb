// Finding the install's directories beside the binary.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "lib/installdirs.h"

namespace {

// Checks path clean-up done purely on text, then the search for a directory named relative to the
// binary's own. The first test needs no file system; the second builds a small tree under /tmp and
// expects a normalized path for a directory that exists and an empty string otherwise.
TEST(LexicallyNormal, ResolvesDotsAndSlashesByText)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"/usr/bin/../share/ortzen", "/usr/share/ortzen"},
        {"/usr/bin/./../libexec//ortzen/", "/usr/libexec/ortzen"},
        {"/opt/x/bin/../../share", "/opt/share"},
        {"/../..", "/"},  // nothing above the root
        {"/a/../../b", "/b"},
        {"a/../../b", "../b"},  // a relative path keeps what it cannot resolve
        {"../../x", "../../x"},
        {"a/b/..", "a"},
        {"a/..", "."},
        {"", "."},
        {"/", "/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LexicallyNormal(c.in), c.out) << c.in;
}

TEST(DirBesideBinary, FindsOnlyExistingDirectories)
{
    char templ[] = "/tmp/ortz-install-XXXXXX";
    // mkdtemp fills in the X's in place, so templ has to be a writable array and not a literal.
    const std::string root = mkdtemp(templ);
    mkdir((root + "/bin").c_str(), 0700);
    mkdir((root + "/share").c_str(), 0700);
    mkdir((root + "/share/ortzen").c_str(), 0700);
    // No file is created here, only its directory: the expected results follow from the path's
    // text and the tree.
    const std::string exe = root + "/bin/ortzen";

    EXPECT_EQ(DirBesideBinary(exe, "../share/ortzen"), root + "/share/ortzen");
    EXPECT_EQ(DirBesideBinary(exe, "../share/ortzen/"), root + "/share/ortzen");
    EXPECT_EQ(DirBesideBinary(exe, "../libexec/ortzen"), "");  // not there
    EXPECT_EQ(DirBesideBinary(exe, "ortzen"), "");             // the binary is no directory
    EXPECT_EQ(DirBesideBinary(exe, root + "/share"), root + "/share");  // absolute wins
    EXPECT_EQ(DirBesideBinary("", "../share/ortzen"), "");
    EXPECT_EQ(DirBesideBinary(exe, ""), "");
    std::system(("rm -rf " + root).c_str());
}

}  // namespace
