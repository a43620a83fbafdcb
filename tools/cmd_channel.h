// The channel between ortzen-cmd and the OrtzenCmd module: where its socket
// lives, how ortzen-cmd finds it, and the small line protocol on it.
//
// Request (client to server), then the client shuts its writing side:
//   "run\n" (or "run WINDOW\n": the commands are about that window) and one
//   command line per line, or "windows\n".
// Reply (server to client), one line each:
//   "out TEXT"  for standard output, "err TEXT" for standard error,
//   "status N"  last: the exit status for ortzen-cmd.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <string>

namespace ortzen_cmd {
// A request is small; a larger one is refused rather than buffered.
constexpr size_t kMaxRequest = 64 * 1024;

// The root-window property (type STRING) in which the server publishes the
// path of its socket.
constexpr char kSocketProperty[] = "_ORTZEN_CMD_SOCKET";

// The socket's file name for a display: "display-<name>", where ":1",
// ":1.0", "unix:1" and "localhost:1.0" give the same name.
std::string SocketName(const char* display);
// With $XDG_RUNTIME_DIR set (a directory only the user can reach):
// $XDG_RUNTIME_DIR/ortzen-cmd-<uid>/<SocketName>. Empty otherwise.
std::string RuntimeSocketPath(const char* display);
// Otherwise the server makes a directory of its own with an unpredictable
// name, $TMPDIR (else /tmp) /ortzen-cmd-XXXXXX, mode 0700. Empty with a
// reason on failure.
std::string MakePrivateDir(std::string* error);

// Makes (create) or checks the socket's directory: a real directory of
// ours, mode 0700. False with a reason otherwise.
bool PrepareSocketDir(const std::string& socket_path, bool create, std::string* error);
// Checks that the socket is a socket of ours in such a directory.
bool CheckSocket(const std::string& socket_path, std::string* error);

// Publishes the socket's path on the display's root window.
void PublishSocketPath(Display* dpy, const std::string& path);
// The published path; empty when there is none (or it is no absolute path).
std::string PublishedSocketPath(Display* dpy);
// Removes the published path if it is still this one (a newer server may
// have replaced it).
void WithdrawSocketPath(Display* dpy, const std::string& path);
}  // namespace ortzen_cmd
