// A module's settings from the module configuration store: the lines
// "*<Name><Key> value" that Send_ConfigInfo replays, for the name the module
// was started under.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ortzen/module.h"

namespace ortzmods {

class Settings {
public:
    explicit Settings(std::string name) : name_(std::move(name)) {}

    // Takes a configuration line; lines for other modules are skipped.
    // Returns whether it was one of ours.
    bool Add(std::string_view line);
    // Reads the store through the module (Send_ConfigInfo): false when
    // the channel closed first.
    bool Load(ortzen::Module& m);

    // The value of the last line for the key (compared without case), or
    // the default.
    std::string Get(std::string_view key, std::string_view fallback = "") const;
    int GetInt(std::string_view key, int fallback, int low, int high) const;
    bool GetBool(std::string_view key, bool fallback) const;
    // Every value given for the key, in order (for keys that may repeat).
    std::vector<std::string> All(std::string_view key) const;

    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::vector<std::pair<std::string, std::string>> lines_;  // key (lower case), value
};

// The name a module reads its settings under: its program's file name, so
// that a copy or a link under another name has settings of its own.
std::string ModuleName(const char* argv0, const char* fallback);

}  // namespace ortzmods
