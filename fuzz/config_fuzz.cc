// Fuzz target: configuration text as Read takes it, through everything that
// runs without an X server: the logical lines, their use, $ expansion, the
// token reader, the command lookup, the argument readers and the wildcard
// matcher that Style patterns meet window names with.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "config/functions.h"
#include "config/read.h"
#include "core/ortz.h"
#include "lib/strutils.h"
#include "lib/wild.h"

namespace {

void Line(const char* text)
{
    const char* const no_args[10] = {};
    const std::string line = expand(text, no_args, nullptr);
    std::string keyword;
    const char* rest = GetNextToken(line.c_str(), keyword);
    FindCommand(keyword.c_str());
    find_func_type(line.c_str());
    if (!rest)
        return;
    int v1, v2, u1, u2;
    GetTwoArguments(rest, &v1, &v2, &u1, &u2);
    long one;
    GetOneArgument(rest, &one);
    stripcpy(rest);
    CopyString(rest);
    // The first word as a pattern, the rest as a name a client gave.
    matchWildcards(keyword.c_str(), rest);
    // Every token of the line, as the commands that take lists read them.
    std::string token;
    for (const char* p = rest; p && *p;) {
        const char* next = GetNextToken(p, token);
        if (next && next <= p)
            __builtin_trap();  // no progress: a command reading a list would never end
        p = next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Scr.MyDisplayWidth = 1024;
    Scr.MyDisplayHeight = 768;
    std::string copy(reinterpret_cast<const char*>(data), size);
    FILE* f = fmemopen(copy.data(), copy.size(), "r");
    if (!f)
        return 0;
    char buf[kLineBuffer];
    while (ReadLogicalLine(f, buf)) {
        const char* text = nullptr;
        if (ClassifyLine(buf, &text) == LineUse::Run)
            Line(text);
    }
    fclose(f);
    return 0;
}
