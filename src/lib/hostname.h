// Host name and descriptor-table width of the platform.
#pragma once

#include <string>

std::string HostName();  // at most 255 bytes
int GetFdWidth();        // width of descriptor sets and number of module slots
