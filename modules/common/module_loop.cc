// The start-up and the main loop shared by the bundled module programs.
#include "module_loop.h"

#include <poll.h>
#include <sys/select.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace ortzmods {

namespace {

// Packets taken in one go before the X side gets a turn.
constexpr int kPacketBurst = 20000;

// Lives as long as the program: the X error handlers print it.
std::string program_name = "module";

void ChannelClosed()
{
    fprintf(stderr, "%s: Ortzen closed the channel; exiting\n", program_name.c_str());
}

// Returning lets the program go on after a failed request, where Xlib's default handler would
// exit.
int ReportXError(Display* d, XErrorEvent* e)
{
    char text[128];
    XGetErrorText(d, e->error_code, text, sizeof text);
    fprintf(stderr, "%s: X error: %s (request %d)\n", program_name.c_str(), text, e->request_code);
    return 0;
}

}  // namespace

void ModuleProgram::Send(const std::string& command, uint32_t window)
{
    if (!m_.Send(command, window))
        alive_ = false;
}

void ModuleProgram::CatchUp()
{
    // Packets already buffered don't show on the descriptor, so both are asked. The zero timeout
    // keeps poll from waiting.
    pollfd p{m_.fd(), POLLIN, 0};
    if ((m_.Pending() || poll(&p, 1, 0) > 0) && !TakePackets())
        alive_ = false;
}

// Reads before it asks whether more is pending, so callers make sure that something has come. It
// returns false once Read gives no packet, and otherwise stops after at most 20000 even if more
// are waiting.
bool ModuleProgram::TakePackets()
{
    int n = 0;
    do {
        std::optional<ortzen::Packet> p = m_.Read();
        if (!p)
            return false;
        Apply(*p);
    } while (m_.Pending() && ++n < kPacketBurst);
    return true;
}

int ModuleProgram::Run()
{
    Display* d = dpy_.get();
    // If this fails, alive_ is already false and the loop body never runs.
    Send("Send_WindowList");
    int xfd = ConnectionNumber(d);
    while (alive_) {
        if (m_.Pending() && !TakePackets())
            break;
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            HandleX(e);
        }
        Sync();
        // A full burst can leave packets in the buffer. select sees only the descriptor and could
        // sleep on them, so the round starts again instead.
        if (m_.Pending())
            continue;
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(m_.fd(), &fds);
        FD_SET(xfd, &fds);
        timeval tv{}, *timeout = nullptr;
        if (std::optional<Clock::time_point> at = WakeAt()) {
            auto left = std::chrono::duration_cast<std::chrono::microseconds>(*at - Clock::now());
            // A time already past becomes 0, making select return at once; 1500000 microseconds
            // become 1 s and 500000 us.
            long us = std::max<long>(0, left.count());
            tv.tv_sec = us / 1000000;
            tv.tv_usec = us % 1000000;
            timeout = &tv;
        }
        int n = select(std::max(m_.fd(), xfd) + 1, &fds, nullptr, nullptr, timeout);
        // A signal only ends the wait: n is negative, so the set is not looked at, and the wake
        // time is still checked.
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0 && FD_ISSET(m_.fd(), &fds) && !TakePackets())
            break;
        // Asked again: the packets just taken may have changed it.
        if (std::optional<Clock::time_point> at = WakeAt(); at && Clock::now() >= *at)
            Wake();
    }
    ChannelClosed();
    return 0;
}

int ModuleMain(int argc, char** argv, const char* default_name, uint32_t mask,
               const MakeProgram& make)
{
    // Writing to a closed channel then fails with an error that Send can report, instead of
    // killing the process.
    signal(SIGPIPE, SIG_IGN);
    ortzen::Module m = ortzen::Module::OpenOrExit(argc, argv);
    // Set before the X handlers go in and left alone afterwards, because the I/O error handler
    // keeps a pointer into this string.
    program_name = ModuleName(argc > 0 ? argv[0] : nullptr, default_name);
    DisplayPtr dpy(XOpenDisplay(nullptr));
    if (!dpy) {
        fprintf(stderr, "%s: cannot open display %s\n", program_name.c_str(),
                getenv("DISPLAY") ? getenv("DISPLAY") : "");
        return 1;
    }
    ExitQuietlyOnXIOError(program_name.c_str());
    XSetErrorHandler(ReportXError);
    Settings settings(program_name);
    // Failure of either request is taken as a closed channel, which is a normal end with status 0.
    if (!m.Run("set_mask " + std::to_string(mask)) || !settings.Load(m)) {
        ChannelClosed();
        return 0;
    }
    return make(m, std::move(dpy), settings)->Run();
}

}  // namespace ortzmods
