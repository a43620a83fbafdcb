// OrtzenCmd: the module behind ortzen-cmd. Ortzen starts it ("Module
// OrtzenCmd"); it listens on a per-user, per-display socket in a private
// directory that it names on the display's root window, runs the command
// lines ortzen-cmd sends through Ortzen and answers with what Ortzen
// reported.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "cmd_channel.h"
#include "ortzen/module.h"

namespace {

constexpr uint32_t kMask = ortzen::ErrorText | ortzen::ModuleString | ortzen::CommandDone |
                           ortzen::WindowListEnd | ortzen::WindowConfigured | ortzen::WindowTitle |
                           ortzen::ResourceClass | ortzen::ResourceName;
// A client gets this long to send its request.
constexpr int kRequestTimeoutMs = 5000;

const char* program = "OrtzenCmd";

void Reply(int fd, const char* tag, const std::string& text)
{
    std::string line = std::string(tag) + " ";
    // One reply line per line of text.
    for (char c : text)
        line += c == '\n' ? ' ' : c;
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    line += '\n';
    // A client that went away loses its answer, nothing else.
    ortzen::WriteAll(fd, line.data(), line.size());
}

bool ReadRequest(int fd, std::string& request)
{
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    char buf[4096];
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (spent >= kRequestTimeoutMs)
            return false;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(kRequestTimeoutMs - spent));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        request.append(buf, static_cast<size_t>(n));
        if (request.size() > ortzen_cmd::kMaxRequest)
            return false;
    }
}

bool StartsWithWord(const std::string& line, const char* word)
{
    size_t n = strlen(word);
    if (line.size() < n || strncasecmp(line.c_str(), word, n) != 0)
        return false;
    return line.size() == n || isspace(static_cast<unsigned char>(line[n]));
}

// Commands after which Ortzen closes the channel instead of answering.
bool EndsOrtzen(const std::string& line)
{
    return StartsWithWord(line, "Quit") || StartsWithWord(line, "QuitScreen") ||
           StartsWithWord(line, "Restart");
}

// Runs one command line; false when the channel to Ortzen is gone. `ended`
// tells that it went because the command made Ortzen quit or restart.
bool RunCommand(ortzen::Module& m, int client, std::string line, uint32_t window, int& status,
                bool& ended)
{
    while (!line.empty() && isspace(static_cast<unsigned char>(line.back())))
        line.pop_back();
    size_t start = 0;
    while (start < line.size() && isspace(static_cast<unsigned char>(line[start])))
        ++start;
    line.erase(0, start);
    if (line.empty())
        return true;
    // These would act on this module rather than for the user.
    if (StartsWithWord(line, "set_mask") || strncasecmp(line.c_str(), "KillMe", 6) == 0) {
        Reply(client, "err",
              "ortzen-cmd: '" + line + "' would only act on the command server; not sent");
        status = 1;
        return true;
    }
    if (line.size() > static_cast<size_t>(ortzen::MAX_COMMAND_LENGTH)) {
        Reply(client, "err", "ortzen-cmd: command line longer than 255 bytes; not sent");
        status = 1;
        return true;
    }
    if (line[0] == '*')  // stored as module configuration; no answer comes
        return m.Send(line, window);

    std::vector<ortzen::Packet> seen;
    if (EndsOrtzen(line)) {
        // Once sent, the command was accepted: the hang-up is its answer.
        if (!m.Send(line, window))
            return false;
        for (;;) {
            std::optional<ortzen::Packet> p = m.Read();
            if (!p) {
                ended = true;
                return false;
            }
            if (p->type == ortzen::CommandDone)
                break;
            seen.push_back(std::move(*p));
        }
    } else if (!m.Run(line, &seen, window)) {
        return false;
    }
    for (const ortzen::Packet& p : seen) {
        const auto* t = std::get_if<ortzen::Text>(&p.record);
        if (!t)
            continue;
        if (p.type == ortzen::ErrorText) {
            Reply(client, "err", t->text);
            status = 1;
        } else if (p.type == ortzen::ModuleString) {
            Reply(client, "out", t->text);
        }
    }
    return true;
}

// A name as one field of a tab-separated line.
std::string Field(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\n')
            c = ' ';
    return text;
}

bool ListWindows(ortzen::Module& m, int client)
{
    struct Entry {
        ortzen::WindowConfig c{};
        std::string title, res_class, res_name;
    };
    std::vector<ortzen::Packet> seen;
    if (!m.Run("Send_WindowList", &seen))
        return false;
    std::vector<uint32_t> order;
    std::map<uint32_t, Entry> windows;
    for (const ortzen::Packet& p : seen) {
        if (const auto* c = std::get_if<ortzen::WindowConfig>(&p.record)) {
            if (!windows.count(c->window))
                order.push_back(c->window);
            windows[c->window].c = *c;
        } else if (const auto* t = std::get_if<ortzen::Text>(&p.record)) {
            auto it = windows.find(t->window);
            if (it == windows.end())
                continue;
            if (p.type == ortzen::WindowTitle)
                it->second.title = t->text;
            else if (p.type == ortzen::ResourceClass)
                it->second.res_class = t->text;
            else if (p.type == ortzen::ResourceName)
                it->second.res_name = t->text;
        }
    }
    for (uint32_t w : order) {
        const Entry& e = windows[w];
        char head[128];
        snprintf(head, sizeof head, "0x%08x\t%ux%u%+d%+d\t%d\t", e.c.window, e.c.width, e.c.height,
                 e.c.x, e.c.y, e.c.desk);
        Reply(client, "out",
              head + Field(e.res_class) + "\t" + Field(e.res_name) + "\t" + Field(e.title));
    }
    return true;
}

// Serves one client; false when the channel to Ortzen is gone.
bool Serve(ortzen::Module& m, int client)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid())
        return true;  // not ours to serve
    std::string request;
    if (!ReadRequest(client, request)) {
        Reply(client, "err", "ortzen-cmd: request too large or incomplete");
        Reply(client, "status", "2");
        return true;
    }
    size_t nl = request.find('\n');
    std::string kind = request.substr(0, nl);
    std::string rest = nl == std::string::npos ? "" : request.substr(nl + 1);
    int status = 0;
    bool alive = true, ended = false;
    if (kind == "windows") {
        alive = ListWindows(m, client);
    } else if (kind == "run" || kind.rfind("run ", 0) == 0) {
        // "run WINDOW": the commands are about that window.
        uint32_t window = static_cast<uint32_t>(strtoul(kind.c_str() + 3, nullptr, 0));
        size_t pos = 0;
        while (alive && pos < rest.size()) {
            size_t end = rest.find('\n', pos);
            if (end == std::string::npos)
                end = rest.size();
            alive = RunCommand(m, client, rest.substr(pos, end - pos), window, status, ended);
            pos = end + 1;
        }
    } else {
        Reply(client, "err", "ortzen-cmd: unknown request");
        status = 2;
    }
    if (!alive && !ended) {
        Reply(client, "err", "ortzen-cmd: Ortzen closed the connection");
        status = 2;
    }
    Reply(client, "status", std::to_string(status));
    return alive;
}

// The lock keeps a second server for the same display away; a server that
// is ending (Ortzen restarting) lets go of it within moments.
int TakeLock(const std::string& path)
{
    int fd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    for (int i = 0; i < 50; ++i) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return fd;
        usleep(100 * 1000);
    }
    close(fd);
    return -1;
}

int Listen(const std::string& path)
{
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return -1;
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    unlink(path.c_str());  // left behind by a server that was killed
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

volatile sig_atomic_t stopping = 0;

void Stop(int) { stopping = 1; }

}  // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);
    ortzen::Module m = ortzen::Module::OpenOrExit(argc, argv);
    if (argc > 0 && argv[0])
        program = argv[0];
    // Ended by a signal, the server still takes its socket away.
    struct sigaction stop {};
    stop.sa_handler = Stop;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &stop, nullptr);

    const char* display = getenv("DISPLAY");
    std::string error;
    // A directory at a fixed name in the runtime directory, else one of
    // our own that nobody can have planted, removed again when we end.
    std::string path = ortzen_cmd::RuntimeSocketPath(display);
    std::string own_dir;
    if (path.empty()) {
        own_dir = ortzen_cmd::MakePrivateDir(&error);
        if (own_dir.empty()) {
            fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 1;
        }
        path = own_dir + "/" + ortzen_cmd::SocketName(display);
    } else if (!ortzen_cmd::PrepareSocketDir(path, true, &error)) {
        fprintf(stderr, "%s: %s\n", program, error.c_str());
        return 1;
    }
    auto remove_own_dir = [&] {
        if (own_dir.empty())
            return;
        unlink(path.c_str());
        unlink((path + ".lock").c_str());
        rmdir(own_dir.c_str());
    };
    Display* x = XOpenDisplay(display);
    if (!x && !own_dir.empty()) {
        fprintf(stderr, "%s: cannot open display %s to name the socket\n", program,
                display ? display : "");
        remove_own_dir();
        return 1;
    }
    int lock = TakeLock(path);
    if (lock < 0) {
        fprintf(stderr, "%s: another command server runs for display %s\n", program,
                display ? display : "");
        remove_own_dir();
        return 1;
    }
    int listener = Listen(path);
    if (listener < 0) {
        fprintf(stderr, "%s: cannot listen at %s: %s\n", program, path.c_str(), strerror(errno));
        remove_own_dir();
        return 1;
    }
    // Published in either case: a shell without the runtime directory in
    // its environment still finds the socket.
    if (x)
        ortzen_cmd::PublishSocketPath(x, path);
    std::string mask = "set_mask " + std::to_string(kMask);
    bool alive = m.Run(mask);

    while (alive && !stopping) {
        // Packets read along with an answer must not wait for the next one.
        while (alive && m.Pending())
            alive = m.Read().has_value();
        if (!alive)
            break;
        pollfd fds[2] = {{m.fd(), POLLIN, 0}, {listener, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Packets nobody asked for are read and dropped, so Ortzen never
        // holds a queue for us.
        if (fds[0].revents)
            alive = m.Read().has_value();
        if (alive && (fds[1].revents & POLLIN)) {
            int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                alive = Serve(m, client);
                close(client);
            }
        }
    }
    if (x) {
        ortzen_cmd::WithdrawSocketPath(x, path);
        XCloseDisplay(x);
    }
    unlink(path.c_str());
    close(listener);
    close(lock);
    remove_own_dir();
    return 0;
}
