// Where the command server's socket lives and how ortzen-cmd finds it: a
// fixed name in the user's runtime directory, or a private directory of
// unpredictable name that the server names in a root-window property. A
// planted directory at a predictable place in /tmp can then stop nothing.
#include "cmd_channel.h"

#include <X11/Xatom.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace ortzen_cmd {

namespace {

const char* EnvDir(const char* name)
{
    const char* v = getenv(name);
    return v && *v ? v : nullptr;
}

// A private directory: a real directory (no link), ours, reachable by us alone.
bool Private(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string SocketName(const char* display)
{
    std::string d = display ? display : "";
    std::string host, number;
    size_t colon = d.rfind(':');
    if (colon == std::string::npos) {
        number = d;
    } else {
        host = d.substr(0, colon);
        number = d.substr(colon + 1);
        size_t dot = number.find('.');
        if (dot != std::string::npos)
            number.resize(dot);
    }
    if (host == "unix" || host == "localhost")
        host.clear();
    std::string name = host.empty() ? number : host + "-" + number;
    // Nothing in a display name can leave the directory.
    for (char& c : name)
        if (!(isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_'))
            c = '_';
    return "display-" + name;
}

std::string RuntimeSocketPath(const char* display)
{
    const char* base = EnvDir("XDG_RUNTIME_DIR");
    if (!base)
        return "";
    return std::string(base) + "/ortzen-cmd-" + std::to_string(getuid()) + "/" +
           SocketName(display);
}

std::string MakePrivateDir(std::string* error)
{
    const char* base = EnvDir("TMPDIR");
    std::string templ = std::string(base ? base : "/tmp") + "/ortzen-cmd-XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) {
        if (error)
            *error = "cannot create a directory like " + templ + ": " + strerror(errno);
        return "";
    }
    return buf.data();
}

bool PrepareSocketDir(const std::string& socket_path, bool create, std::string* error)
{
    std::string dir = socket_path.substr(0, socket_path.rfind('/'));
    if (create && mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = "cannot create " + dir + ": " + strerror(errno);
        return false;
    }
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) {
        if (error)
            *error = dir + ": " + strerror(errno);
        return false;
    }
    // Anyone who could write here could stand in for the server.
    if (!Private(st)) {
        if (error)
            *error = dir + " is not a private directory of this user (it must be mode 0700)";
        return false;
    }
    return true;
}

bool CheckSocket(const std::string& socket_path, std::string* error)
{
    if (!PrepareSocketDir(socket_path, false, error))
        return false;
    struct stat st {};
    if (lstat(socket_path.c_str(), &st) != 0) {
        if (error)
            *error = socket_path + ": " + strerror(errno);
        return false;
    }
    if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid()) {
        if (error)
            *error = socket_path + " is not a socket of this user";
        return false;
    }
    return true;
}

void PublishSocketPath(Display* dpy, const std::string& path)
{
    Atom prop = XInternAtom(dpy, kSocketProperty, False);
    XChangeProperty(dpy, DefaultRootWindow(dpy), prop, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(path.data()),
                    static_cast<int>(path.size()));
    XSync(dpy, False);
}

std::string PublishedSocketPath(Display* dpy)
{
    Atom prop = XInternAtom(dpy, kSocketProperty, True);
    if (prop == None)
        return "";
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // A path is at most 108 bytes (sockaddr_un); read a little more to see
    // a longer one and refuse it.
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), prop, 0, 64, False, XA_STRING, &type,
                           &format, &n, &after, &data) != Success)
        return "";
    std::string path;
    if (data && type == XA_STRING && format == 8 && after == 0)
        path.assign(reinterpret_cast<const char*>(data), n);
    if (data)
        XFree(data);
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos)
        return "";
    return path;
}

void WithdrawSocketPath(Display* dpy, const std::string& path)
{
    // Under the grab no new server can publish between the look and the delete.
    XGrabServer(dpy);
    if (PublishedSocketPath(dpy) == path)
        XDeleteProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, kSocketProperty, False));
    XUngrabServer(dpy);
    XSync(dpy, False);
}

}  // namespace ortzen_cmd
