// Module channels: the private socket directory and one listening Unix
// socket per launch.
#include "modules/channel.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string pipe_dir;  // empty until created

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    // A file that cannot be removed does not stop the walk, since a nonzero return would end it.
    remove(path);
    return 0;
}

}  // namespace

bool CreatePipeDir()
{
    if (!pipe_dir.empty())
        return true;
    const char* base = getenv("XDG_RUNTIME_DIR");
    if (!base || !*base)
        base = getenv("TMPDIR");
    if (!base || !*base)
        base = "/tmp";
    // mkdtemp writes the final name over the X's, so `templ` holds the real path afterwards.
    std::string templ = std::string(base) + "/ortzen-XXXXXX";
    // mkdtemp makes the directory 0700, owned by us.
    if (!mkdtemp(templ.data())) {
        fprintf(stderr, "Ortzen: cannot create a directory for module sockets under %s: %s\n",
                base, strerror(errno));
        // A value inherited from the environment would otherwise reach programs started later.
        unsetenv("ORTZ_PIPE_DIR");
        return false;
    }
    pipe_dir = templ;
    setenv("ORTZ_PIPE_DIR", pipe_dir.c_str(), 1);
    return true;
}

void RemovePipeDir()
{
    if (pipe_dir.empty())
        return;
    // FTW_DEPTH visits the contents before the directory, which must be empty to be removed;
    // FTW_PHYS keeps the walk from following symbolic links out of it.
    nftw(pipe_dir.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
    pipe_dir.clear();
}

std::string PipeName(unsigned serial)
{
    char name[32];
    snprintf(name, sizeof name, "/%.8x.pip", serial);
    return pipe_dir + name;
}

UniqueFd ortz_pipe(unsigned serial)
{
    if (pipe_dir.empty())
        return {};
    std::string path = PipeName(serial);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path and its NUL must both fit in sun_path, so a long base directory makes this fail.
    if (path.size() >= sizeof addr.sun_path)
        return {};
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);

    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return {};
    unlink(path.c_str());  // a serial that wrapped around
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(fd.get(), 1) != 0) {
        // Needed when listen fails after bind has already made the file.
        unlink(path.c_str());
        return {};
    }
    return fd;
}

UniqueFd AcceptModule(int listen_fd)
{
    UniqueFd fd(accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (fd.get() < 0)
        return {};
    // The kernel reports who connected. Returning here destroys `fd` and so closes the connection,
    // while the listener is untouched.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != getuid())
        return {};
    return fd;
}
