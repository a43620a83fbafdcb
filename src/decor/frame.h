// Frame layout: one frame rectangle gives every window of a managed client
// (title, buttons, sides, corners, client parent, client) its place.
#pragma once

struct ManagedWindow;

// Lays the frame out at (x, y) with size w x h (without the X border). A
// move without a resize always tells the client its new place with a
// synthetic ConfigureNotify; send_configure asks for one in any case.
void SetupFrame(ManagedWindow* tmp_win, int x, int y, int w, int h, bool send_configure);

// Lays the title bar's buttons out again for the frame's width (the mini
// icon, which sizes the system-menu button, changed).
void PlaceTitleButtons(ManagedWindow* tmp_win);

// Gives the frame of a shaped client the client's shape plus the title bar;
// w is the frame width the title rectangle is computed from.
void SetShape(ManagedWindow* tmp_win, int w);

// ICCCM window gravity. A client names its place by a reference point:
// the point of its unframed rectangle (outer position x, y; client size
// w x h; border bw) that its win_gravity names, which the same point of the
// frame's outer rectangle is put on; for Static gravity it is the client
// area's own position. Frames here are decorated as tmp_win's.
struct GravityPoint {
    int x, y;
};
int WindowGravity(const ManagedWindow* tmp_win);
GravityPoint ClientReference(const ManagedWindow* tmp_win, int gravity, int x, int y, int w, int h,
                             int bw);
GravityPoint FrameReference(const ManagedWindow* tmp_win, int gravity, int frame_x, int frame_y,
                            int frame_w, int frame_h);
// The frame position (frame size without the X border) that puts the
// frame's reference point on r, and the unframed client's for r.
void FrameAtReference(const ManagedWindow* tmp_win, int gravity, GravityPoint r, int frame_w,
                      int frame_h, int* frame_x, int* frame_y);
void ClientAtReference(const ManagedWindow* tmp_win, int gravity, GravityPoint r, int w, int h,
                       int bw, int* x, int* y);

// X sizes are 16-bit and must be at least 1; positions are 16-bit signed.
unsigned XSize(int v);
int XPos(int v);
