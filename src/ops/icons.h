// Icons and the ICCCM window state.
#pragma once

struct ManagedWindow;

// Writes WM_STATE on the client: the state (WithdrawnState, NormalState,
// IconicState) and the icon window.
void SetMapStateProp(ManagedWindow* tmp_win, int state);
