// Fuzz target: bytes a module writes to Ortzen, read as Ortzen reads them
// (window word, length, text, continue word, from a non-blocking socket)
// and sorted by what the text asks for; and the same bytes read back as
// packets by the module library's decoder.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/functions.h"
#include "lib/strutils.h"
#include "modules/module.h"
#include "ortzen/module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // What fits a socket's buffer at once; Ortzen never sees more in one go.
    if (size > 64 * 1024)
        return 0;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0)
        return 0;
    int sndbuf = 256 * 1024;
    setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    if (size && write(sv[1], data, size) != static_cast<ssize_t>(size)) {
        close(sv[0]);
        close(sv[1]);
        return 0;
    }
    close(sv[1]);
    fcntl(sv[0], F_SETFL, O_NONBLOCK);
    for (;;) {
        uint32_t window = 0;
        if (read(sv[0], &window, sizeof window) != sizeof window)
            break;
        const ModuleMessage m = ReadModuleMessage(sv[0]);
        if (m.text.size() > static_cast<size_t>(kMaxModuleCommand))
            __builtin_trap();
        if (m.result != ModuleMessage::Complete)
            break;
        const ModuleTextUse use = ClassifyModuleText(m.text.c_str());
        if (use == ModuleTextUse::RunAsPress || use == ModuleTextUse::RunAsRelease) {
            std::string keyword;
            GetNextToken(m.text.c_str(), keyword);
            FindCommand(keyword.c_str());
        }
        if (m.last)
            break;
    }
    close(sv[0]);

    // The other direction: packets as the module library decodes them.
    std::vector<uint32_t> words(size / 4);
    if (!words.empty())
        memcpy(words.data(), data, words.size() * 4);
    for (size_t i = 0; i + 1 < words.size();) {
        const uint32_t type = words[i];
        const size_t n = std::min<size_t>(words[i + 1] % 32, words.size() - i - 2);
        std::vector<uint32_t> body(words.begin() + static_cast<long>(i) + 2,
                                   words.begin() + static_cast<long>(i + 2 + n));
        ortzen::Decode(type, body);
        i += 2 + n;
    }
    return 0;
}
