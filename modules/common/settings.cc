// Module settings from "*<Name><Key> value" lines.
#include "settings.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>

namespace ortzmods {

namespace {

// Configuration lines are filtered by module name and kept as key and value pairs in the order
// they came, then looked up by key. Load feeds the replayed lines to Add, so it must run before
// the getters have anything but defaults to give. Keys are lowered both when stored and when asked
// for, which makes plain comparison enough; the number and switch getters build on Get.
std::string Lower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s)
{
    // The cast matters for bytes above 0x7f: isspace is undefined for negative values other than
    // EOF.
    while (!s.empty() && isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

}  // namespace

bool Settings::Add(std::string_view line)
{
    line = Trim(line);
    // The size test comes first, so line[0] exists even for an empty line. The name must match in
    // case, unlike the key: for the name Pager, "*PagerFont fixed" gives key "font" and value
    // "fixed".
    if (line.size() < name_.size() + 1 || line[0] != '*' ||
        line.compare(1, name_.size(), name_) != 0)
        return false;
    line.remove_prefix(1 + name_.size());
    size_t end = 0;
    while (end < line.size() && !isspace(static_cast<unsigned char>(line[end])))
        ++end;
    if (end == 0)  // "*Name value": no key
        return false;
    lines_.emplace_back(Lower(line.substr(0, end)), std::string(Trim(line.substr(end))));
    return true;
}

bool Settings::Load(ortzen::Module& m)
{
    std::vector<ortzen::Packet> seen;
    if (!m.Run("Send_ConfigInfo", &seen))
        return false;
    for (const ortzen::Packet& p : seen)
        if (p.type == ortzen::ConfigLine)
            if (const auto* t = std::get_if<ortzen::Text>(&p.record))
                Add(t->text);
    return true;
}

std::string Settings::Get(std::string_view key, std::string_view fallback) const
{
    std::string k = Lower(key);
    // Searched from the back, so a later line overrides an earlier one.
    for (auto it = lines_.rbegin(); it != lines_.rend(); ++it)
        if (it->first == k)
            return it->second;
    return std::string(fallback);
}

int Settings::GetInt(std::string_view key, int fallback, int low, int high) const
{
    std::string v = Get(key);
    // A key given with no value counts as not given.
    if (v.empty())
        return fallback;
    char* end = nullptr;
    long n = strtol(v.c_str(), &end, 10);
    // No digits at all gives the default, but "12px" gives 12. The range is applied while n is
    // still a long, so a huge number ends at high before the cast.
    if (end == v.c_str())
        return fallback;
    if (n < low)
        return low;
    if (n > high)
        return high;
    return static_cast<int>(n);
}

bool Settings::GetBool(std::string_view key, bool fallback) const
{
    std::string v = Lower(Get(key));
    if (v == "on" || v == "yes" || v == "true" || v == "1")
        return true;
    if (v == "off" || v == "no" || v == "false" || v == "0")
        return false;
    // Any other word, or none, leaves the default.
    return fallback;
}

std::vector<std::string> Settings::All(std::string_view key) const
{
    std::string k = Lower(key);
    std::vector<std::string> out;
    for (const auto& [lk, v] : lines_)
        if (lk == k)
            out.push_back(v);
    return out;
}

std::string ModuleName(const char* argv0, const char* fallback)
{
    std::string_view s = argv0 && *argv0 ? argv0 : fallback;
    size_t slash = s.rfind('/');
    if (slash != std::string_view::npos)
        s.remove_prefix(slash + 1);
    // A path ending in a slash leaves nothing, so the default name serves.
    return s.empty() ? fallback : std::string(s);
}

}  // namespace ortzmods
