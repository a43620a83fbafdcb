// Releasing a managed window.
#pragma once

struct ManagedWindow;

// Ends the management of a window: tells the modules, hands the focus on,
// destroys the frame and the icon windows Ortzen made, drops every context
// entry and screen-state reference, unlinks and frees the record. Does not
// give the client back to the root (RestoreWithdrawnLocation does that
// first when the client still exists). Null does nothing.
void Destroy(ManagedWindow* tmp_win);

// What ForgetWindow drops: the references of a window that stops being shown
// (the unmap path, which may keep the record), or every reference of a
// record about to be deleted.
enum class Forget { Shown, Record };

// Clears the long-lived pointers to the record (HACKING.md, 'Pointers to a
// record that must be cleared') and hands the keyboard focus on when the
// window has it. The one place that knows them all; both release paths call
// it.
void ForgetWindow(ManagedWindow* tmp_win, Forget what);

// Releases the window's name and icon name.
void FreeWindowNames(ManagedWindow* tmp_win);
void free_window_name(ManagedWindow* tmp_win);
void free_icon_name(ManagedWindow* tmp_win);
