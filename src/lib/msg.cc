// Diagnostics on the standard error stream, with error copies for modules.
#include "lib/msg.h"

#include <cstdarg>
#include <cstdio>
#include <utility>

void (*ErrorTextSink)(const std::string& text) = nullptr;

static MsgLineScope* current_line = nullptr;

MsgLineScope::MsgLineScope(std::string where, int line)
    : where_(std::move(where)), line_(line), outer_(current_line)
{
    current_line = this;
}

MsgLineScope::~MsgLineScope() { current_line = outer_; }

static const char* LevelPrefix(int level)
{
    switch (level) {
    case DBG: return "<<DEBUG>> ";
    case WARN: return "<<WARNING>> ";
    case ERR: return "<<ERROR>> ";
    default: return "";
    }
}

// Formats into a string of exactly the needed size, so no message is cut.
__attribute__((format(printf, 1, 0))) static std::string VFormat(const char* fmt, va_list ap)
{
    va_list copy;
    va_copy(copy, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
    return out;
}

void ortz_msg(int level, const char* id, const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string text = VFormat(fmt, ap);
    va_end(ap);

    const char* prefix = LevelPrefix(level);
    std::fprintf(stderr, "Ortzen: in function %s: %s%s\n", id, prefix, text.c_str());
    if (current_line && !current_line->told_) {
        current_line->told_ = true;
        std::fprintf(stderr, "Ortzen: in function %s: (%s, line %d)\n", id,
                     current_line->where_.c_str(), current_line->line_);
    }
    std::fflush(stderr);

    if (level == ERR && ErrorTextSink) {
        // Modules get at most 1024 bytes; a longer text is cut cleanly and
        // still ends in a newline.
        std::string copy = "[ORTZEN][";
        copy += id;
        copy += "]: ";
        copy += prefix;
        copy += ' ';
        copy += text;
        if (copy.size() > 1022)
            copy.resize(1022);
        copy += '\n';
        ErrorTextSink(copy);
    }
}
