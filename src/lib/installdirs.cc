// The install directories, found from the running binary's own location
// unless the build fixed them.
#include "lib/installdirs.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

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

std::string LexicallyNormal(const std::string& path)
{
    // std::filesystem would do this, but it brings the whole locale machinery
    // of the C++ runtime into the binary and into memory at start-up.
    std::vector<std::string_view> parts;
    const bool absolute = path.starts_with('/');
    std::string_view rest = path;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == ".." && !parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (part != ".." || !absolute)
            parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i)
        out.append(i ? "/" : "").append(parts[i]);
    return out.empty() ? "." : out;
}

std::string DirBesideBinary(const std::string& exe, const std::string& relative)
{
    if (exe.empty() || relative.empty())
        return {};
    std::string joined = relative;
    if (!relative.starts_with('/')) {
        const size_t slash = exe.rfind('/');
        joined = (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/" +
                 relative;
    }
    std::string dir = LexicallyNormal(joined);
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return dir;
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
