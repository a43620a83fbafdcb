// Releasing a managed window.
#pragma once

struct ManagedWindow;

// Ends the management of a window: tells the modules, hands the focus on,
// destroys the frame and the icon windows Ortzen made, drops every context
// entry and screen-state reference, unlinks and frees the record. Does not
// give the client back to the root (RestoreWithdrawnLocation does that
// first when the client still exists). Null does nothing.
void Destroy(ManagedWindow* tmp_win);

// Releases the window's name and icon name.
void FreeWindowNames(ManagedWindow* tmp_win);
void free_window_name(ManagedWindow* tmp_win);
void free_icon_name(ManagedWindow* tmp_win);
