// Expansion of $VAR and ${VAR} in path settings.
#pragma once

#include <string>

// Replaces every environment reference in text by its value (empty when the
// variable is unset); inserted values are not expanded again.
std::string envDupExpand(const char* text);
