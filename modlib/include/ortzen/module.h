// The module library: what a module program needs to talk to Ortzen.
//
//   int main(int argc, char** argv) {
//       ortzen::Module m = ortzen::Module::OpenOrExit(argc, argv);
//       m.Send("set_mask " + std::to_string(ortzen::WindowAdded | ortzen::CommandDone));
//       while (auto p = m.Read())
//           if (auto* c = std::get_if<ortzen::WindowConfig>(&p->record)) ...
//   }
//
// The socket is hidden: Module connects from the argument vector Ortzen
// started the program with, writes every command line in one piece and
// reads whole packets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "ortzen/protocol.h"

namespace ortzen {

// Body of WindowAdded and WindowConfigured.
struct WindowConfig {
    uint32_t window, frame, id;
    int32_t x, y;
    uint32_t width, height;
    int32_t desk;
    uint32_t flags, title_height, handle_width;
    int32_t base_width, base_height, width_inc, height_inc;
    int32_t min_width, min_height, max_width, max_height;
    uint32_t icon_window, icon_pixmap_window;
    int32_t gravity;
    uint32_t text_pixel, back_pixel;
};
// WindowRaised, WindowLowered, WindowDestroyed, WindowDeiconified, WindowMapped.
struct WindowRef {
    uint32_t window, frame, id;
};
// WindowIconified and IconMoved.
struct IconPlace {
    uint32_t window, frame, id;
    int32_t x, y;
    uint32_t width, height;
};
struct Focus {
    uint32_t window, frame, id;  // 0 when no window has the focus
    uint32_t fore, back;         // highlight colours
};
struct Page {
    int32_t x, y;  // viewport position
    int32_t desk;
    int32_t max_x, max_y;
};
struct Desk {
    int32_t desk;
};
struct MiniIconInfo {
    uint32_t window, pixmap, mask, width, height, depth;
};
struct EdgePoint {
    int32_t x, y;
};
// Every text packet: the window words (0 where no window is concerned) and
// the text.
struct Text {
    uint32_t window, frame, id;
    std::string text;
};
// WindowListEnd, ConfigEnd, CommandDone and types this library does not know.
struct Marker {};

using Record = std::variant<Marker, WindowConfig, WindowRef, IconPlace, Focus, Page, Desk,
                            MiniIconInfo, EdgePoint, Text>;

// One packet as received.
struct Packet {
    uint32_t type = 0;  // one PacketType bit
    uint32_t time = 0;  // X server time of the last event Ortzen had seen
    std::vector<uint32_t> body;
    Record record;  // the body decoded by type
};

// Decodes a packet's body by its type (missing words read as 0).
Record Decode(uint32_t type, const std::vector<uint32_t>& body);

// What Ortzen started the module with.
struct ModuleArgs {
    std::string program;             // argv[0], the full path
    unsigned serial = 0;             // argv[1]
    std::string config_file;         // argv[3]: the file last read, or "none"
    uint32_t window = 0;             // argv[4]: the window the Module command ran for, or 0
    uint32_t context = 0;            // argv[5]: its context bits
    std::vector<std::string> extra;  // argv[6...]: the Module line's own arguments
};

class Module {
public:
    // Connects to Ortzen from the argument vector and ORTZ_PIPE_DIR. On
    // failure returns nothing and, when error is given, a one-line reason.
    static std::optional<Module> Open(int argc, char** argv, std::string* error = nullptr);
    // Open, or write the reason to standard error and exit with status 1.
    static Module OpenOrExit(int argc, char** argv);

    Module(Module&& o) noexcept;
    Module& operator=(Module&& o) noexcept;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    ~Module();

    const ModuleArgs& args() const { return args_; }
    // The socket, for a module that waits on several descriptors.
    int fd() const { return fd_; }

    // Sends one command line about `window` (0: none). With last, Ortzen
    // ends the module after running it. False when the line is longer than
    // MAX_COMMAND_LENGTH or the channel is gone.
    bool Send(std::string_view command, uint32_t window = 0, bool last = false);
    // The next packet; waits for it. Nothing once Ortzen has closed the
    // channel (or sent something that is not a packet). Reads the socket in
    // large pieces: what it read beyond the packet waits in the module, so a
    // module that waits on fd() must first take every Pending() packet.
    std::optional<Packet> Read();
    // True when Read can return without touching the socket: a whole packet
    // (or something that is no packet) has been read already.
    bool Pending() const;
    // Sends a command and reads until its CommandDone; the packets that came
    // in between are appended to `seen` when given. False when the channel
    // closed first. Needs CommandDone in the mask; a '*' line, "KillMe" and
    // an empty line are never answered, so do not Run them.
    bool Run(std::string_view command, std::vector<Packet>* seen = nullptr, uint32_t window = 0);

private:
    Module(int fd, ModuleArgs args) : fd_(fd), args_(std::move(args)) {}
    bool Fill(size_t n);
    void Hangup();

    int fd_ = -1;
    ModuleArgs args_;
    std::vector<char> in_;  // read from the socket, not yet returned
    size_t in_pos_ = 0;
};

// Writes all n bytes to a socket, going on after interruptions; false when
// the peer has gone. Never raises SIGPIPE.
bool WriteAll(int fd, const void* data, size_t n);

}  // namespace ortzen
