// ortzen-cmd: runs command lines in the Ortzen of a display and prints what
// they answer, or lists the managed windows. It talks to the OrtzenCmd
// module over the user's private per-display socket.
#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "cmd_channel.h"
#include "ortzen/module.h"

namespace {

// Turns the command line or stdin into one request, sends it to the command server's socket and
// replays the answer on stdout and stderr. The socket path comes from the runtime directory or,
// failing that, from a property on the display. Ownership of the socket and of the process behind
// it is checked before anything is sent. The exit status is the server's own, or 64 for wrong
// usage and 2 when no usable server answers.
void Usage(FILE* to)
{
    fputs("usage: ortzen-cmd [-d DISPLAY] [-w WINDOW] COMMAND...   run one command line (the\n"
          "                                                       words joined) for WINDOW\n"
          "       ortzen-cmd [-d DISPLAY] [-w WINDOW]   run the command lines read from stdin\n"
          "       ortzen-cmd [-d DISPLAY] --windows    list the managed windows:\n"
          "           window-id  WxH+X+Y  desk  class  resource  title   (tab-separated)\n",
          to);
}

// Returns the exit status so that main can report and leave in one statement. The display must not
// be null, which main has checked by then.
int NoOrtzen(const char* display, const std::string& why)
{
    fprintf(stderr,
            "ortzen-cmd: no Ortzen is running on display %s, or it does not run the command "
            "server (the line \"Module OrtzenCmd\" of the system configuration): %s\n",
            display, why.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const char* display = getenv("DISPLAY");
    bool windows = false;
    const char* window = nullptr;
    std::string command;
    int i = 1;
    // Options end at the first word that is not one, so a dash word after that belongs to the
    // command.
    for (; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "-d" && i + 1 < argc) {
            display = argv[++i];
        } else if (a == "-w" && i + 1 < argc) {
            window = argv[++i];
            char* end = nullptr;
            // Only checks the form: base 0 takes decimal, 0x hex and octal. The text is sent on as
            // typed.
            strtoul(window, &end, 0);
            if (!*window || *end) {
                fprintf(stderr, "ortzen-cmd: '%s' is not a window id\n", window);
                return 64;
            }
        } else if (a == "--windows") {
            windows = true;
        } else if (a == "-h" || a == "--help") {
            Usage(stdout);
            return 0;
        } else if (a == "--") {
            // Skips the "--" itself, so a command may begin with a dash.
            ++i;
            break;
        } else {
            break;
        }
    }
    for (; i < argc; ++i) {
        if (!command.empty())
            command += ' ';
        command += argv[i];
    }
    if (windows && !command.empty()) {
        Usage(stderr);
        return 64;
    }
    // Comes after the options because -d can stand in for the variable.
    if (!display || !*display) {
        fputs("ortzen-cmd: DISPLAY is not set (or give -d DISPLAY)\n", stderr);
        return 2;
    }

    std::string run = window ? std::string("run ") + window + "\n" : std::string("run\n");
    std::string request;
    if (windows) {
        request = "windows\n";
    } else if (!command.empty()) {
        // The protocol has one command per line, so a line feed inside would turn one command into
        // two.
        if (command.find('\n') != std::string::npos) {
            fputs("ortzen-cmd: a command line cannot hold a line feed\n", stderr);
            return 64;
        }
        request = run + command + "\n";
    } else {
        request = run;
        std::string line;
        // getline removes the line feed and one is put back, so a last line without one is still
        // complete.
        while (std::getline(std::cin, line))
            request += line + "\n";
    }
    // The size includes the leading "run" line.
    if (request.size() > ortzen_cmd::kMaxRequest) {
        fputs("ortzen-cmd: too many command lines at once\n", stderr);
        return 64;
    }

    // The user's runtime directory holds the socket at a fixed name; else
    // the server names its private directory on the display.
    std::string path = ortzen_cmd::RuntimeSocketPath(display);
    // Asks the display only when the fixed path is unset or absent, so the usual case needs no X
    // connection.
    if (path.empty() || access(path.c_str(), F_OK) != 0) {
        Display* x = XOpenDisplay(display);
        if (!x)
            return NoOrtzen(display, "cannot open the display");
        std::string published = ortzen_cmd::PublishedSocketPath(x);
        XCloseDisplay(x);
        if (published.empty())
            return NoOrtzen(display, path.empty() ? "the display names no command socket"
                                                  : "nothing listens at " + path);
        path = published;
    }
    std::string why;
    // Tests again because the path may now be the published one, whose socket may be gone.
    if (access(path.c_str(), F_OK) != 0)
        return NoOrtzen(display, "nothing listens at " + path);
    // Must come before connect, so that a socket in a directory open to others is never used.
    if (!ortzen_cmd::CheckSocket(path, &why)) {
        fprintf(stderr, "ortzen-cmd: %s\n", why.c_str());
        return 2;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The >= leaves room for the closing zero byte that memcpy copies along.
    if (path.size() >= sizeof addr.sun_path)
        return NoOrtzen(display, "socket path too long");
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return NoOrtzen(display, path + ": " + strerror(errno));
    ucred cred{};
    socklen_t len = sizeof cred;
    // The file's owner need not be the process that answers, so the kernel is asked for the peer's
    // user id as well.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid()) {
        fprintf(stderr, "ortzen-cmd: %s is served by another user; not used\n", path.c_str());
        return 2;
    }
    // Closing the writing side marks the end of the request, and the reading side stays open for
    // the answer.
    if (!ortzen::WriteAll(fd, request.data(), request.size()) || shutdown(fd, SHUT_WR) != 0)
        return NoOrtzen(display, "the command server hung up");

    // The answer: "out", "err" and finally "status" lines.
    std::string pending;
    char buf[4096];
    // Stays negative until a status line arrives, which is how a server that quit early is
    // noticed.
    int status = -1;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        pending.append(buf, static_cast<size_t>(n));
        size_t nl;
        // A read may end in the middle of a line or bring several, so only complete lines are
        // taken and the rest waits in pending.
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            size_t sp = line.find(' ');
            // Without a blank the whole line is the tag and the text is empty. Lines with an
            // unknown tag are ignored.
            std::string tag = line.substr(0, sp);
            std::string text = sp == std::string::npos ? "" : line.substr(sp + 1);
            if (tag == "out")
                printf("%s\n", text.c_str());
            else if (tag == "err")
                fprintf(stderr, "%s\n", text.c_str());
            else if (tag == "status")
                status = atoi(text.c_str());
        }
    }
    close(fd);
    if (status < 0) {
        fputs("ortzen-cmd: the command server ended before answering\n", stderr);
        return 2;
    }
    return status;
}
