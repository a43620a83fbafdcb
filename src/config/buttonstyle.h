// ButtonStyle: a title button's picture from an XPM file.
#pragma once

#include "config/functions.h"

CommandFn SetButtonStyle;  // ButtonStyle number file
