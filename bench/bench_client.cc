// The client side of the capture benchmark. Times, from one X client, how
// long a window manager takes to frame N windows mapped at once, and to
// release them when they are unmapped and destroyed; or how long it takes
// from its start to capture N windows that already exist.
//
//   bench_client map N WM_PID     prints "map SECONDS", "release SECONDS",
//                                 "rss KIB" (peak of WM_PID while managing N)
//   bench_client startup N CMD..  maps N windows, starts CMD, prints
//                                 "startup SECONDS" once all are reparented
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

static Display* dpy;
static Window root;

static double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A window with the properties a real client sets, at a user-given
// position so that no window manager asks where to put it.
static Window MakeWindow(int i)
{
    Window w = XCreateSimpleWindow(dpy, root, 10 + (i * 7) % 600, 10 + (i * 5) % 400, 200, 120, 1,
                                   0, 0xffffff);
    XSelectInput(dpy, w, StructureNotifyMask);
    char name[32];
    snprintf(name, sizeof name, "bench %d", i);
    XStoreName(dpy, w, name);
    XClassHint ch{const_cast<char*>("bench"), const_cast<char*>("Bench")};
    XSetClassHint(dpy, w, &ch);
    XSizeHints sh{};
    sh.flags = USPosition | USSize | PMinSize;
    sh.min_width = sh.min_height = 10;
    XSetWMNormalHints(dpy, w, &sh);
    XWMHints wmh{};
    wmh.flags = InputHint | StateHint;
    wmh.input = True;
    wmh.initial_state = NormalState;
    XSetWMHints(dpy, w, &wmh);
    Atom del = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(dpy, w, &del, 1);
    return w;
}

// Waits until every window has been reparented (and, with mapped, mapped
// again inside its frame).
static void WaitFramed(const std::vector<Window>& ws, bool mapped)
{
    std::unordered_set<Window> reparented, shown;
    std::unordered_set<Window> mine(ws.begin(), ws.end());
    while (reparented.size() < ws.size() || (mapped && shown.size() < ws.size())) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == ReparentNotify && mine.count(ev.xreparent.window) &&
            ev.xreparent.parent != root)
            reparented.insert(ev.xreparent.window);
        else if (ev.type == MapNotify && mine.count(ev.xmap.window) &&
                 reparented.count(ev.xmap.window))
            shown.insert(ev.xmap.window);
    }
}

static long PeakRssKiB(int pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return atol(line.c_str() + 6);
    return -1;
}

// The window manager must be running: a probe window gets framed.
static void WaitForManager()
{
    Window probe = MakeWindow(0);
    XMapWindow(dpy, probe);
    WaitFramed({probe}, true);
    XDestroyWindow(dpy, probe);
    XSync(dpy, False);
}

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return 1;
    root = DefaultRootWindow(dpy);
    const int n = atoi(argv[2]);
    std::vector<Window> ws;

    if (strcmp(argv[1], "map") == 0) {
        WaitForManager();
        for (int i = 0; i < n; ++i)
            ws.push_back(MakeWindow(i));
        XSync(dpy, False);
        double t0 = Now();
        for (Window w : ws)
            XMapWindow(dpy, w);
        XFlush(dpy);
        WaitFramed(ws, true);
        double t1 = Now();
        printf("map %.6f\n", t1 - t0);
        printf("rss %ld\n", PeakRssKiB(atoi(argv[3])));

        double t2 = Now();
        for (Window w : ws)
            XUnmapWindow(dpy, w);
        for (Window w : ws)
            XDestroyWindow(dpy, w);
        // Managers handle events in order: once a window mapped after the
        // destructions is framed, every release before it is done.
        Window sentinel = MakeWindow(n);
        XMapWindow(dpy, sentinel);
        WaitFramed({sentinel}, false);
        printf("release %.6f\n", Now() - t2);
        return 0;
    }

    if (strcmp(argv[1], "startup") == 0) {
        for (int i = 0; i < n; ++i) {
            ws.push_back(MakeWindow(i));
            XMapWindow(dpy, ws.back());
        }
        XSync(dpy, False);
        double t0 = Now();
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            execvp(argv[3], argv + 3);
            _exit(127);
        }
        WaitFramed(ws, false);
        printf("startup %.6f\n", Now() - t0);
        printf("pid %d\n", pid);
        fflush(stdout);
        // Keep the windows until the driver has stopped the manager.
        char c;
        while (read(0, &c, 1) > 0) {
        }
        return 0;
    }
    return 2;
}
