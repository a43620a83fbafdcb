// Diagnostics: one routine for every warning, error and message.
#pragma once

#include <string>

enum MsgLevel : int { DBG = -1, INFO = 0, WARN = 1, ERR = 2 };

// Writes "Ortzen: in function <id>: <prefix><message>\n" to stderr; an error
// also goes to every module as ErrorText. Outside text must be an argument.
void ortz_msg(int level, const char* id, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Where error copies go (set by the module subsystem).
extern void (*ErrorTextSink)(const std::string& text);

// The line of a file (or of a command's output) being run: the first
// diagnostic it causes is followed by one more line saying where it is.
// Scopes nest as reads do; the innermost one speaks.
class MsgLineScope {
public:
    MsgLineScope(std::string where, int line);
    ~MsgLineScope();
    MsgLineScope(const MsgLineScope&) = delete;
    MsgLineScope& operator=(const MsgLineScope&) = delete;

private:
    friend void ortz_msg(int, const char*, const char*, ...);
    std::string where_;
    int line_;
    bool told_ = false;
    MsgLineScope* outer_;
};
