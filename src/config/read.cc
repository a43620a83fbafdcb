// Read and PipeRead, and the store of module configuration lines.
#include "config/read.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/settings.h"
#include "core/events.h"
#include "core/ortz.h"
#include "lib/msg.h"
#include "lib/strutils.h"
#include "lib/wild.h"
#include "modules/module.h"

#ifndef ORTZ_DATADIR
#define ORTZ_DATADIR "/usr/local/share/ortzen"
#endif

int numfilesread = 0;
bool last_read_failed = false;
std::string ortz_file;
std::vector<std::string> modlistroot;

namespace {

// A file that reads itself (directly or through others) would otherwise
// recurse until the stack or the descriptors run out.
constexpr int kMaxNesting = 16;
int nesting = 0;

const char kSystemFallback[] = "Read system.ortzOS2rc";

// The text-mode rule: a carriage return before a line feed is dropped.
void DropCarriageReturns(char* s)
{
    char* w = s;
    for (const char* r = s; *r; ++r) {
        if (*r == '\r' && r[1] == '\n')
            continue;
        *w++ = *r;
    }
    *w = '\0';
}

// Opens path for reading unless it is a directory (which opens on this
// platform but holds no lines). The descriptor is close-on-exec from the
// start, so programs started later never inherit it.
FILE* OpenRegular(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "re");
    if (!f)
        return nullptr;
    struct stat st {};
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        fclose(f);
        return nullptr;
    }
    return f;
}

// The name as given, then under $HOME, then under the install directory;
// the two last only for a relative name.
FILE* OpenConfigFile(const std::string& name, std::string& opened)
{
    std::vector<std::string> candidates{name};
    if (name[0] != '/') {
        const char* home = getenv("HOME");
        candidates.push_back(std::string(home ? home : "") + "/" + name);
        candidates.push_back(std::string(ORTZ_DATADIR) + "/" + name);
    }
    for (const std::string& path : candidates) {
        if (FILE* f = OpenRegular(path)) {
            opened = path;
            return f;
        }
    }
    return nullptr;
}

// Runs or stores one logical line.
void HandleLine(const char* line, XEvent* eventp, ManagedWindow* tmp_win, int context, int origin)
{
    const char* text = nullptr;
    switch (ClassifyLine(line, &text)) {
    case LineUse::Skip: break;
    case LineUse::Store: AddToModList(text); break;
    case LineUse::Run: ExecuteFunction(text, tmp_win, eventp, context, origin); break;
    }
}

void ReadSubFunc(XEvent* eventp, ManagedWindow* tmp_win, int context, const char* action,
                 int origin, bool from_pipe)
{
    const char* who = from_pipe ? "PipeRead" : "Read";
    ++numfilesread;

    std::string name;
    GetNextToken(action, name);
    if (name.empty()) {
        ortz_msg(ERR, who, "missing parameter");
        last_read_failed = true;
        return;
    }
    if (nesting >= kMaxNesting) {
        ortz_msg(ERR, who, "'%s' not read: reads nested more than %d deep", name.c_str(),
                 kMaxNesting);
        last_read_failed = true;
        return;
    }

    FILE* f = nullptr;
    std::string opened;
    if (from_pipe) {
        fflush(nullptr);  // the child must not repeat our buffered output
        f = popen(name.c_str(), "re");
        opened = name;
    } else {
        f = OpenConfigFile(name, opened);
    }
    if (!f) {
        if (from_pipe)
            ortz_msg(ERR, who, "command '%s' not run", name.c_str());
        else
            ortz_msg(ERR, who, "file '%s' not found in $HOME or %s", name.c_str(), ORTZ_DATADIR);
        last_read_failed = true;
        return;
    }
    ortz_file = opened;

    ++nesting;
    char line[kLineBuffer];
    while (ReadLogicalLine(f, line))
        HandleLine(line, eventp, tmp_win, context, origin);
    --nesting;

    if (from_pipe)
        pclose(f);
    else
        fclose(f);
    last_read_failed = false;
}

// The common tail of Read and PipeRead: the first read falls back to the
// system file when it fails, and ends start-up either way.
void ReadAndStart(XEvent* eventp, ManagedWindow* tmp_win, int context, const char* action,
                  int* Module, bool from_pipe)
{
    int before = numfilesread;
    ReadSubFunc(eventp, tmp_win, context, action, *Module, from_pipe);
    if (last_read_failed && before == 0) {
        ortz_msg(INFO, from_pipe ? "PipeRead" : "Read", "trying to read system rc file");
        ExecuteFunction(kSystemFallback, nullptr, &Event, C_ROOT, -1);
    }
    if (before == 0)
        StartupStuff();
}

}  // namespace

bool ReadLogicalLine(FILE* f, char* buf)
{
    if (!fgets(buf, kLineBuffer, f))
        return false;
    DropCarriageReturns(buf);
    for (;;) {
        size_t len = strlen(buf);
        if (len < 2 || buf[len - 1] != '\n' || buf[len - 2] != '\\')
            break;
        // The next part overwrites the backslash and the line feed.
        int room = kLineBuffer - static_cast<int>(len);
        if (room < 2)
            break;
        if (!fgets(buf + len - 2, room, f))
            break;  // the input ended: the line stays as it was
        DropCarriageReturns(buf + len - 2);
    }
    return true;
}

LineUse ClassifyLine(const char* line, const char** text)
{
    const char* p = line;
    while (*p && IsSpace(*p))
        ++p;
    *text = p;
    size_t n = strlen(p);
    if (n <= 1)
        return n == 1 && *p == '*' ? LineUse::Store : LineUse::Skip;
    if (*p == '#')
        return LineUse::Skip;
    return *p == '*' ? LineUse::Store : LineUse::Run;
}

void ReadFile(XEvent* eventp, Window, ManagedWindow* tmp_win, int context, const char* action,
              int* Module)
{
    ReadAndStart(eventp, tmp_win, context, action, Module, false);
}

void PipeRead(XEvent* eventp, Window, ManagedWindow* tmp_win, int context, const char* action,
              int* Module)
{
    ReadAndStart(eventp, tmp_win, context, action, Module, true);
}

void AddToModList(const char* text) { modlistroot.emplace_back(text ? text : ""); }

void AddModConfig(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    AddToModList(action);
}

void DestroyModConfig(XEvent*, Window, ManagedWindow*, int, const char* action, int*)
{
    std::string pattern;
    GetNextToken(action, pattern);
    if (pattern.empty())
        return;
    std::erase_if(modlistroot, [&pattern](const std::string& stored) {
        std::string word;
        GetNextToken(stored.c_str(), word);
        // The first word is "*Module...": the module name follows the star.
        const char* module = word.empty() ? "" : word.c_str() + 1;
        return matchWildcards(pattern.c_str(), module);
    });
}

void SendConfigInfo(XEvent*, Window, ManagedWindow*, int, const char*, int* Module)
{
    if (!Module || *Module < 0 || *Module >= npipes)
        return;
    int slot = *Module;
    const std::string settings[] = {
        "IconPath " + IconPath + "\n",
        "PixmapPath " + PixmapPath + "\n",
        "ClickTime " + std::to_string(Scr.ClickTime) + "\n",
    };
    for (const std::string& line : settings)
        SendName(slot, ConfigLine, 0, 0, 0, line.c_str());
    for (const std::string& line : modlistroot)
        SendName(slot, ConfigLine, 0, 0, 0, line.c_str());
    SendPacket(slot, ConfigEnd, {});
}
