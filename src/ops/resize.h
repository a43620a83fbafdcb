// Size constraints of frames: every size that reaches a frame passes here.
#pragma once

struct ManagedWindow;

// The edges a resize drag moves (-1 right/bottom, 1 left/top, 0 none yet);
// 0 outside a drag. They decide how an aspect ratio is kept.
extern int xmotion, ymotion;

// Constrains a frame size in place to the client's size hints: minimum,
// maximum, increments over the base size and aspect ratio.
void ConstrainSize(const ManagedWindow* tmp_win, int* widthp, int* heightp);
