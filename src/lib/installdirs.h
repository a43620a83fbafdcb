// Where the installed files are: the system configuration file and the
// bundled module programs. An install can be moved to any prefix, so unless
// the build fixed a directory, it is found next to the running binary.
#pragma once

#include <string>

// The directory of system.ortzOS2rc, without a trailing slash.
const std::string& DataDir();
// The directory of the bundled modules: the default ModulePath.
const std::string& ModuleDir();

// `relative` (a path from the binary's directory) resolved against the
// directory of `exe`, lexically normalised; empty when that is no directory.
std::string DirBesideBinary(const std::string& exe, const std::string& relative);
// `path` with '.', '..' and repeated slashes resolved by its text alone.
std::string LexicallyNormal(const std::string& path);
