// Configuration files: the logical lines Read takes and what it does with
// them, and the module configuration store: lines kept as given, removed by
// pattern.
#include <gtest/gtest.h>

#include "config/read.h"

namespace {

TEST(ModuleConfigStore, KeepsLinesAsGivenAndRemovesEveryMatch)
{
    // The store is a global, so lines left by another test would upset the count.
    modlistroot.clear();
    int origin = -1;
    AddToModList("*PagerBack grey\n");
    // Both ways of adding append to the same list and keep the newline if there is one.
    AddModConfig(nullptr, None, nullptr, 0, "*IconBoxGeometry 200x100\n", &origin);
    AddToModList("*PagerFore black");
    AddToModList("*");
    AddToModList("*Pager");
    ASSERT_EQ(modlistroot.size(), 5u);
    EXPECT_EQ(modlistroot[0], "*PagerBack grey\n");
    EXPECT_EQ(modlistroot[1], "*IconBoxGeometry 200x100\n");

    // The pattern is given without the star that starts each line, and its newline is not part of
    // it. It takes PagerBack, PagerFore and the bare Pager, since * may match nothing; the lone
    // star has an empty name and stays.
    DestroyModConfig(nullptr, None, nullptr, 0, "Pager*\n", &origin);
    const std::vector<std::string> kept{"*IconBoxGeometry 200x100\n", "*"};
    EXPECT_EQ(modlistroot, kept);

    // Without a pattern nothing goes.
    DestroyModConfig(nullptr, None, nullptr, 0, "  \n", &origin);
    EXPECT_EQ(modlistroot, kept);

    // "*" matches the empty name of a lone star too.
    DestroyModConfig(nullptr, None, nullptr, 0, "*", &origin);
    EXPECT_TRUE(modlistroot.empty());
}

TEST(ReadLines, LogicalLinesAndTheirUse)
{
    // An input and the logical lines it must give. Leading blanks go and a continued line is
    // joined without its backslash and line end, but a backslash with nothing after it stays. A
    // line of kLineBuffer + 10 characters gives kLineBuffer - 1 first, leaving 11 for the next
    // read.
    struct Case {
        const char* what;
        std::string input;
        std::vector<std::pair<LineUse, std::string>> lines;
    } cases[] = {
        {"run, store and skip",
         "Beep\n  *Pager: Rows 2\n# comment\n\n  \n*\nx\n",
         {{LineUse::Run, "Beep\n"},
          {LineUse::Store, "*Pager: Rows 2\n"},
          {LineUse::Skip, ""},
          {LineUse::Skip, ""},
          {LineUse::Skip, ""},
          {LineUse::Store, "*\n"},
          {LineUse::Run, "x\n"}}},
        {"a lone star at the end", "*", {{LineUse::Store, "*"}}},
        {"continuations and carriage returns",
         "Style \"a\" \\\r\n  NoTitle\r\nBeep",
         {{LineUse::Run, "Style \"a\"   NoTitle\n"}, {LineUse::Run, "Beep"}}},
        {"a continuation at the end", "Beep \\\n", {{LineUse::Run, "Beep \\\n"}}},
        {"a line longer than the buffer is cut",
         std::string(kLineBuffer + 10, 'a') + "\n",
         {{LineUse::Run, std::string(kLineBuffer - 1, 'a')},
          {LineUse::Run, std::string(11, 'a') + "\n"}}},
    };
    for (Case& c : cases) {
        // Reads straight from the string's bytes, so the input must outlive the stream; the size
        // leaves out the closing null.
        FILE* f = fmemopen(c.input.data(), c.input.size(), "r");
        ASSERT_TRUE(f);
        char buf[kLineBuffer];
        std::vector<std::pair<LineUse, std::string>> got;
        while (ReadLogicalLine(f, buf)) {
            const char* text = nullptr;
            LineUse use = ClassifyLine(buf, &text);
            // Each line is copied before the next read reuses buf. A skipped line's text is not
            // looked at, as it may be null.
            got.emplace_back(use, use == LineUse::Skip ? "" : text);
        }
        fclose(f);
        EXPECT_EQ(got, c.lines) << c.what;
    }
}

}  // namespace
