// The wire format between Ortzen and its modules, shared by Ortzen itself
// and the module library: packet type bits and the fixed sizes.
#pragma once

#include <cstdint>

namespace ortzen {

// Packet types: exactly one bit each.
// See HACKING.md, 'How to add ...'.
enum PacketType : uint32_t {
    PageChanged = 0x1,
    DeskChanged = 0x2,
    WindowAdded = 0x4,
    WindowRaised = 0x8,
    WindowLowered = 0x10,
    WindowConfigured = 0x20,
    FocusChanged = 0x40,
    WindowDestroyed = 0x80,
    WindowIconified = 0x100,
    WindowDeiconified = 0x200,
    WindowTitle = 0x400,
    IconTitle = 0x800,
    ResourceClass = 0x1000,
    ResourceName = 0x2000,
    WindowListEnd = 0x4000,
    IconMoved = 0x8000,
    WindowMapped = 0x10000,
    ErrorText = 0x20000,
    ConfigLine = 0x40000,
    ConfigEnd = 0x80000,
    IconFile = 0x100000,
    DefaultIcon = 0x200000,
    ModuleString = 0x400000,
    CommandDone = 0x800000,
    MiniIcon = 0x1000000,
    EdgePointer = 0x2000000,
};

constexpr uint32_t MAX_MASK = 0x3ffffff;     // every packet type
constexpr uint32_t START_FLAG = 0xffffffff;  // word 0 of every packet
constexpr int HEADER_SIZE = 4;               // words before the body
constexpr int MAX_BODY_SIZE = 7;             // words of a plain body
constexpr int CONFIG_BODY_SIZE = 24;         // words of a configuration body
// A command line from a module is at most this long; Ortzen skips the rest.
constexpr int MAX_COMMAND_LENGTH = 255;

// True for the types whose body is three words and a NUL-terminated text.
constexpr bool IsTextPacket(uint32_t type)
{
    return (type & (WindowTitle | IconTitle | ResourceClass | ResourceName | ErrorText |
                    ConfigLine | IconFile | DefaultIcon | ModuleString)) != 0;
}

}  // namespace ortzen
