// A private Xvfb for the unit tests that need a real server: started on a
// free display number (-displayfd), stopped with the fixture.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <string>

class PrivateXvfb {
public:
    // The server's display name, or empty when Xvfb could not start.
    std::string Start()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return {};
        pid_ = fork();
        if (pid_ < 0)
            return {};
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            freopen("/dev/null", "w", stderr);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        return number.empty() ? std::string() : ":" + number;
    }

    // Starts the server and opens a connection to it; null without Xvfb.
    Display* Open()
    {
        const std::string display = Start();
        return display.empty() ? nullptr : XOpenDisplay(display.c_str());
    }

    ~PrivateXvfb()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};
