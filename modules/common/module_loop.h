// What every bundled module program does around its own logic: main's
// start-up (the channel, the display, the packet mask, the settings) and
// the loop that gives Ortzen's packets and the X events their turns until
// Ortzen closes the channel.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ortzen/module.h"
#include "settings.h"
#include "xkit.h"

namespace ortzmods {

class ModuleProgram {
public:
    using Clock = std::chrono::steady_clock;

    ModuleProgram(ortzen::Module& m, DisplayPtr dpy) : m_(m), dpy_(std::move(dpy)) {}
    virtual ~ModuleProgram() = default;
    // Asks for the window list, then serves until the channel closes.
    // Returns the exit status.
    int Run();

protected:
    // A command line for Ortzen; a closed channel ends the loop.
    void Send(const std::string& command, uint32_t window = 0);
    // Applies the packets that have come already, without waiting: what a
    // click does must follow what Ortzen told last, not what was read last.
    void CatchUp();

    virtual void Apply(const ortzen::Packet& p) = 0;
    virtual void HandleX(XEvent& e) = 0;
    // After each round of packets and events: the windows brought up to date.
    virtual void Sync() = 0;
    // A time at which the program wants Wake called without any input.
    virtual std::optional<Clock::time_point> WakeAt() const { return std::nullopt; }
    virtual void Wake() {}

    ortzen::Module& m_;
    DisplayPtr dpy_;

private:
    bool TakePackets();

    bool alive_ = true;
};

using MakeProgram =
    std::function<std::unique_ptr<ModuleProgram>(ortzen::Module&, DisplayPtr, const Settings&)>;

// main of a module program: its settings are read under the program's file
// name (default_name without one), it gets the packets of mask, and the
// program that make builds runs. Returns the exit status.
int ModuleMain(int argc, char** argv, const char* default_name, uint32_t mask,
               const MakeProgram& make);

// The same with Program built from the module, the display and the settings.
template <class Program>
int ModuleMain(int argc, char** argv, const char* default_name, uint32_t mask)
{
    return ModuleMain(argc, argv, default_name, mask,
                      [](ortzen::Module& m, DisplayPtr dpy, const Settings& settings) {
                          return std::make_unique<Program>(m, std::move(dpy), settings);
                      });
}

}  // namespace ortzmods
