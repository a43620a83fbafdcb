// The channel between Ortzen and one module: a Unix stream socket in a
// private directory, named from the launch serial. Ortzen listens before the
// module starts; the module connects; only the user's own processes are
// accepted.
#pragma once

#include <string>

#include "lib/xutil.h"

// Creates the private socket directory and exports ORTZ_PIPE_DIR; false
// when no directory could be made (module launches then fail).
bool CreatePipeDir();
// Removes the socket directory and everything in it.
void RemovePipeDir();
// The socket path of a serial: "$ORTZ_PIPE_DIR/%.8x.pip".
std::string PipeName(unsigned serial);
// A socket listening at the serial's path, non-blocking; none on failure.
UniqueFd ortz_pipe(unsigned serial);
// Accepts the one connection of a listening socket. Returns the connected
// socket (non-blocking, close-on-exec), or none when there was nobody or the
// peer runs as another user (that connection is closed; keep listening).
UniqueFd AcceptModule(int listen_fd);
