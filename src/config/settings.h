// Screen-wide setting commands: times and thresholds, the desktop size, the
// picture search paths, the decoration and menu colours and the three fonts.
#pragma once

#include <string>

#include "config/functions.h"

// Directories searched for pictures (PixmapPath) and icons (IconPath);
// ";" and ":" both separate directories.
extern std::string PixmapPath;
extern std::string IconPath;
// The built-in value of both paths.
extern const char* const DefaultPicturePath;

CommandFn SetClick;           // ClickTime ms
CommandFn SetXOR;             // XORValue pixel
CommandFn SetOpaque;          // OpaqueMoveSize percent
CommandFn SetEdgeScroll;      // EdgeScroll x y
CommandFn SetEdgeResistance;  // EdgeResistance scroll move
CommandFn SetColormapFocus;   // ColormapFocus FollowsFocus|FollowsMouse
CommandFn SetDeskSize;        // DesktopSize columns rows
CommandFn setPixmapPath;      // PixmapPath dir[:dir...]
CommandFn setIconPath;        // IconPath dir[:dir...]
CommandFn SetMenuColors;      // MenuColors fore back [selected-fore selected-back]
CommandFn SetHiColor;         // HilightColors fore back
CommandFn SetDefaultColors;   // DefaultColors fore back [title-fore title-back]
CommandFn SetStickyColors;    // StickyColors fore back
CommandFn SetMenuFont;        // MenuFont font
CommandFn LoadIconFont;       // IconFont font
CommandFn LoadWindowFont;     // WindowFont font
