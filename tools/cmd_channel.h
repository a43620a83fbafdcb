// The small line protocol between ortzen-cmd and the OrtzenCmd module.
//
// Request (client to server), then the client shuts its writing side:
//   "run\n" (or "run WINDOW\n": the commands are about that window) and one
//   command line per line, or "windows\n".
// Reply (server to client), one line each:
//   "out TEXT"  for standard output, "err TEXT" for standard error,
//   "status N"  last: the exit status for ortzen-cmd.
#pragma once

#include <cstddef>

namespace ortzen_cmd {
// A request is small; a larger one is refused rather than buffered.
constexpr size_t kMaxRequest = 64 * 1024;
}  // namespace ortzen_cmd
