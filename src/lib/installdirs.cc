// The install directories, found from the running binary's own location
// unless the build fixed them.
#include "lib/installdirs.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

// Set by the build; the defaults keep a bare compile working.
#ifndef ORTZ_DATADIR
#define ORTZ_DATADIR "/usr/local/share/ortzen"
#endif
#ifndef ORTZ_DATADIR_REL
#define ORTZ_DATADIR_REL ""
#endif
#ifndef ORTZ_MODULEDIR
#define ORTZ_MODULEDIR "/usr/local/libexec/ortzen"
#endif
#ifndef ORTZ_MODULEDIR_REL
#define ORTZ_MODULEDIR_REL ""
#endif

namespace fs = std::filesystem;

std::string DirBesideBinary(const std::string& exe, const std::string& relative)
{
    if (exe.empty() || relative.empty())
        return {};
    fs::path dir = (fs::path(exe).parent_path() / relative).lexically_normal();
    std::error_code ec;
    if (!fs::is_directory(dir, ec))
        return {};
    std::string s = dir.string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

namespace {

// The binary itself, symbolic links resolved: a link in another bin
// directory still finds the install the binary belongs to.
std::string RunningBinary()
{
    char buf[PATH_MAX];
    return realpath("/proc/self/exe", buf) ? std::string(buf) : std::string();
}

// An empty relative path means the build fixed the directory. A binary that
// is not installed (the build tree) has nothing beside it and uses the
// directory of the configured prefix.
std::string Resolve(const char* relative, const char* configured)
{
    std::string found = DirBesideBinary(RunningBinary(), relative);
    return found.empty() ? std::string(configured) : found;
}

}  // namespace

const std::string& DataDir()
{
    static const std::string dir = Resolve(ORTZ_DATADIR_REL, ORTZ_DATADIR);
    return dir;
}

const std::string& ModuleDir()
{
    static const std::string dir = Resolve(ORTZ_MODULEDIR_REL, ORTZ_MODULEDIR);
    return dir;
}
