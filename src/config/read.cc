// Read and PipeRead, and the store of module configuration lines.
#include "config/read.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/settings.h"
#include "core/events.h"
#include "core/ortz.h"
#include "lib/installdirs.h"
#include "lib/msg.h"
#include "lib/sleep.h"
#include "lib/strutils.h"
#include "lib/wild.h"
#include "modules/module.h"

int numfilesread = 0;
bool last_read_failed = false;
std::string ortz_file;
std::vector<std::string> modlistroot;

namespace {

// A file that reads itself (directly or through others) would otherwise
// recurse until the stack or the descriptors run out.
// See HACKING.md, 'Rules of the speed-ups'.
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

// Whether the directory holding path leaves the file to its owner: owned by
// us or root, and writable by nobody else unless sticky (as /tmp is).
bool SafeDirectory(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0)
        return false;
    if (st.st_uid != geteuid() && st.st_uid != 0)
        return false;
    return !(st.st_mode & (S_IWGRP | S_IWOTH)) || (st.st_mode & S_ISVTX);
}

// A file found through the current directory is only read when nobody but
// us (or root) could have written it: it may run any program. The file in
// $HOME that the same name reaches is ours whatever its mode.
bool TrustedHere(FILE* f, const std::string& path, const std::string& home_path)
{
    struct stat st {
    }, home_st{};
    if (fstat(fileno(f), &st) != 0)
        return false;
    if (!home_path.empty() && stat(home_path.c_str(), &home_st) == 0 &&
        home_st.st_dev == st.st_dev && home_st.st_ino == st.st_ino)
        return true;
    return (st.st_uid == geteuid() || st.st_uid == 0) && !(st.st_mode & (S_IWGRP | S_IWOTH)) &&
           SafeDirectory(path);
}

// The name as given, then under $HOME, then under the install directory;
// the two last only for a relative name. A relative name found in the
// current directory must pass TrustedHere, else it is skipped with a
// warning; a name the user spells from / is taken as it is.
FILE* OpenConfigFile(const char* who, const std::string& name, std::string& opened)
{
    std::vector<std::string> candidates{name};
    const bool relative = name[0] != '/';
    std::string home_path;
    if (relative) {
        const char* home = getenv("HOME");
        candidates.push_back(std::string(home ? home : "") + "/" + name);
        if (home && *home)
            home_path = candidates.back();
        candidates.push_back(DataDir() + "/" + name);
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string& path = candidates[i];
        FILE* f = OpenRegular(path);
        if (!f)
            continue;
        if (relative && i == 0 && !TrustedHere(f, path, home_path)) {
            ortz_msg(WARN, who,
                     "'%s' in the current directory not read: it is not yours or others may "
                     "write it",
                     path.c_str());
            fclose(f);
            continue;
        }
        opened = path;
        return f;
    }
    return nullptr;
}

// Reads one logical line into buf: a physical line, joined with the lines
// that follow while it ends in backslash and line feed. False at the end of
// the input. gets(buf, size) reads one physical line as fgets does.
template <class Gets>
bool ReadLogicalLineFrom(Gets&& gets, char* buf)
{
    if (!gets(buf, kLineBuffer))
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
        if (!gets(buf + len - 2, room))
            break;  // the input ended: the line stays as it was
        DropCarriageReturns(buf + len - 2);
    }
    return true;
}

// A PipeRead command: "/bin/sh -c command" in a process group of its own,
// so that it can be ended with everything it started. Ortzen waits for it
// at most kPipeSeconds in all (time spent running its lines not counted)
// and takes at most kPipeBytes of its output; past either limit the group
// is killed, and the lines read so far have run.
// See HACKING.md, 'Rules of the speed-ups'.
class PipeCommand {
public:
    static constexpr int kPipeSeconds = 5;
    static constexpr size_t kPipeBytes = 4 << 20;

    PipeCommand() = default;
    PipeCommand(const PipeCommand&) = delete;
    PipeCommand& operator=(const PipeCommand&) = delete;
    ~PipeCommand() { Finish(nullptr, true); }

    bool Start(const std::string& command);

    // One physical line, as fgets reads one.
    bool Gets(char* buf, int size)
    {
        int n = 0;
        while (n < size - 1) {
            if (pos_ == pending_.size() && !Fill())
                break;
            char c = pending_[pos_++];
            buf[n++] = c;
            if (c == '\n')
                break;
        }
        buf[n] = '\0';
        return n > 0;
    }

    // Waits for the command's end within what is left of the time limit;
    // kills the group when a limit was passed or `abandon` is set, and
    // reaps it. Reports a passed limit under `who` (when not null).
    void Finish(const char* who, bool abandon);

private:
    bool Fill();
    int RemainingMs() const
    {
        using namespace std::chrono;
        auto left = milliseconds(kPipeSeconds * 1000) - duration_cast<milliseconds>(waited_);
        return static_cast<int>(std::max<long long>(0, left.count()));
    }

    std::string command_;
    int fd_ = -1;
    pid_t pid_ = -1;
    std::string pending_;
    size_t pos_ = 0;
    size_t total_ = 0;
    std::chrono::steady_clock::duration waited_{};
    enum class Stop { Running, Time, Output } stop_ = Stop::Running;
};

bool PipeCommand::Start(const std::string& command)
{
    command_ = command;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGUSR1})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);
    char sh[] = "sh", dash_c[] = "-c";
    char* argv[] = {sh, dash_c, const_cast<char*>(command.c_str()), nullptr};
    const int rc = posix_spawn(&pid_, "/bin/sh", &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        pid_ = -1;
        return false;
    }
    fd_ = fds[0];
    return true;
}

bool PipeCommand::Fill()
{
    if (fd_ < 0 || stop_ != Stop::Running)
        return false;
    for (;;) {
        const int timeout = RemainingMs();
        if (timeout == 0) {
            stop_ = Stop::Time;
            return false;
        }
        pollfd p{fd_, POLLIN, 0};
        const auto t0 = std::chrono::steady_clock::now();
        const int ready = poll(&p, 1, timeout);
        waited_ += std::chrono::steady_clock::now() - t0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            continue;  // the next round sees the time used up
        char chunk[65536];
        const ssize_t n = ready > 0 ? read(fd_, chunk, sizeof chunk) : -1;
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd_);
            fd_ = -1;
            return false;
        }
        size_t take = std::min(static_cast<size_t>(n), kPipeBytes - total_);
        total_ += take;
        pending_.erase(0, pos_);
        pos_ = 0;
        pending_.append(chunk, take);
        if (take < static_cast<size_t>(n))
            stop_ = Stop::Output;
        if (take > 0)
            return true;
        return false;
    }
}

void PipeCommand::Finish(const char* who, bool abandon)
{
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (pid_ < 0)
        return;
    // The output has ended; the command may still be running.
    while (stop_ == Stop::Running && !abandon) {
        const pid_t r = waitpid(pid_, nullptr, WNOHANG);
        if (r == pid_ || (r < 0 && errno != EINTR)) {
            pid_ = -1;  // ended (or reaped by the event loop during a line)
            return;
        }
        if (RemainingMs() == 0)
            stop_ = Stop::Time;
        else {
            const auto t0 = std::chrono::steady_clock::now();
            sleep_a_little(10000);
            waited_ += std::chrono::steady_clock::now() - t0;
        }
    }
    kill(-pid_, SIGKILL);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    if (who && stop_ == Stop::Time)
        ortz_msg(ERR, who, "command '%s' killed: still running after %d seconds", command_.c_str(),
                 kPipeSeconds);
    else if (who && stop_ == Stop::Output)
        ortz_msg(ERR, who, "command '%s' killed: more than %zu bytes of output", command_.c_str(),
                 kPipeBytes);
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

// Runs the logical lines of one source, nested one level deeper, until it
// ends or the command line's budget of work is spent.
template <class Gets>
void RunLines(const std::string& where, Gets&& gets, XEvent* eventp, ManagedWindow* tmp_win,
              int context, int origin)
{
    ++nesting;
    // Physical lines seen, so that diagnostics can say where a line began.
    int ended = 0;
    auto counting = [&gets, &ended](char* buf, int size) {
        if (!gets(buf, size))
            return false;
        if (strchr(buf, '\n'))
            ++ended;
        return true;
    };
    char line[kLineBuffer];
    for (;;) {
        const int first = ended + 1;
        if (WorkBudgetExceeded() || !ReadLogicalLineFrom(counting, line))
            break;
        MsgLineScope at(where, first);
        HandleLine(line, eventp, tmp_win, context, origin);
    }
    --nesting;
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
    if (!ChargeNestedCall(name.c_str())) {
        last_read_failed = true;
        return;
    }
    if (nesting >= kMaxNesting) {
        ortz_msg(ERR, who, "'%s' not read: reads nested more than %d deep", name.c_str(),
                 kMaxNesting);
        last_read_failed = true;
        return;
    }

    if (from_pipe) {
        PipeCommand command;
        if (!command.Start(name)) {
            ortz_msg(ERR, who, "command '%s' not run", name.c_str());
            last_read_failed = true;
            return;
        }
        ortz_file = name;
        RunLines(
            "output of '" + name + "'",
            [&command](char* buf, int size) { return command.Gets(buf, size); }, eventp, tmp_win,
            context, origin);
        command.Finish(who, WorkBudgetExceeded());
        last_read_failed = false;
        return;
    }

    std::string opened;
    FILE* f = OpenConfigFile(who, name, opened);
    if (!f) {
        ortz_msg(ERR, who, "file '%s' not found in $HOME or %s", name.c_str(), DataDir().c_str());
        last_read_failed = true;
        return;
    }
    ortz_file = opened;
    RunLines(
        "file " + opened, [f](char* buf, int size) { return fgets(buf, size, f) != nullptr; },
        eventp, tmp_win, context, origin);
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
    if (before == 0) {
        // InitFunction starts afresh, whatever the file spent.
        FreshWorkBudget fresh;
        StartupStuff();
    }
}

}  // namespace

bool ReadLogicalLine(FILE* f, char* buf)
{
    return ReadLogicalLineFrom([f](char* b, int size) { return fgets(b, size, f) != nullptr; },
                               buf);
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
