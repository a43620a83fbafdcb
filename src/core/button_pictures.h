// The five built-in title-button pictures and the table they fill.
#pragma once

#include "lib/xutil.h"

// Makes the built-in pictures into Scr.ButtonPictures (numbers 1, 2, 3, 4
// and 6) with the "Background" symbol in DefaultBack, and sets ButtonWidth
// and ButtonHeight. Entries that ButtonStyle replaced are kept, so running
// it again after the configuration does not undo the configuration.
void SetupButtons();

// Puts `pixmap` into entry `number` (1..10) of the table for good: the old
// pixmap is freed and later SetupButtons runs leave the entry alone.
void ReplaceButtonPicture(int number, XPixmap pixmap);
