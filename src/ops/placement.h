// Where a new window goes: its desk, and its frame position derived from
// the position the client asked for.
#pragma once

#include <cstdint>

#include "desktop/monitors.h"

struct ManagedWindow;

// Chooses the desk and adjusts the client position in tmp_win->attributes
// so that capture can derive the frame position from it; sets the gravity
// offsets to the position the client asked for. Returns false when the
// client vanished during placement; the caller then drops the record.
bool PlaceWindow(ManagedWindow* tmp_win, uint32_t style_bits, int style_desk);

// The first free spot of the current desk within the area m (a monitor, as
// if it were the screen) for a w x h frame (its X borders included),
// scanning rows from the area's top-left; (-1, -1) when none. The spot
// returned lies one pixel right of and below the free one tested.
void SmartPlacement(const ManagedWindow* tmp_win, const Monitor& m, int width, int height, int* x,
                    int* y);
