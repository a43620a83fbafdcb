// Fuzz target: a client's _NET_WM_ICON as raw 32-bit items, through the
// reader, the choice of an image for both wanted sizes and its fitting,
// which must never reach outside the items.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "decor/net_icon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // As Xlib hands format-32 items out: each widened to a long with its sign.
    std::vector<long> items(size / 4);
    for (size_t i = 0; i < items.size(); ++i) {
        int32_t v;
        memcpy(&v, data + 4 * i, 4);
        items[i] = v;
    }
    const std::vector<NetIconImage> images = ParseNetWmIcon(items.data(), items.size());
    for (int wanted : {16, 48}) {
        if (const NetIconImage* image = ChooseNetIcon(images, wanted)) {
            int w = 0, h = 0;
            const std::vector<uint32_t> out = FitNetIcon(*image, wanted, w, h);
            if (w < 1 || h < 1 || w > wanted || h > wanted ||
                out.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
                __builtin_trap();
        }
    }
    return 0;
}
