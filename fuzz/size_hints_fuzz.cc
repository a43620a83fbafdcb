// Fuzz target: a client's WM_NORMAL_HINTS and WM_HINTS as raw property
// replies, through the readers' acceptance, the hints' normalisation and
// ConstrainSize, which must always give a frame X can hold.
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/add_window.h"
#include "core/client_props.h"
#include "core/ortz.h"
#include "ops/resize.h"

namespace {

// The first bytes of the input describe the reply; the rest is its value.
struct Reply {
    std::vector<uint8_t> buf;
    const xcb_get_property_reply_t* get() const
    {
        return reinterpret_cast<const xcb_get_property_reply_t*>(buf.data());
    }
};

// The reply a server gives to a read of at most `wanted` 32-bit units of a
// property whose whole value is value[0..len).
Reply MakeReply(uint8_t format, xcb_atom_t type, const uint8_t* value, size_t len, uint32_t wanted)
{
    const unsigned unit = format == 8 || format == 16 || format == 32 ? format / 8 : 1;
    len -= len % unit;
    const size_t have = std::min<size_t>(len, 4u * wanted);
    Reply r;
    r.buf.resize(sizeof(xcb_get_property_reply_t) + have);
    auto* h = reinterpret_cast<xcb_get_property_reply_t*>(r.buf.data());
    h->response_type = 1;
    h->format = format;
    h->type = type;
    h->bytes_after = static_cast<uint32_t>(len - have);
    h->value_len = static_cast<uint32_t>(have / unit);
    h->length = static_cast<uint32_t>((have + 3) / 4);
    if (have)
        memcpy(r.buf.data() + sizeof(xcb_get_property_reply_t), value, have);
    return r;
}

void CheckNormalised(const XSizeHints& h)
{
    const bool sane = h.width_inc >= 1 && h.height_inc >= 1 && h.min_width >= 1 &&
                      h.min_height >= 1 && h.max_width >= h.min_width &&
                      h.max_height >= h.min_height && h.max_width <= 32767 &&
                      h.max_height <= 32767 && h.base_width >= 0 && h.base_height >= 0 &&
                      h.base_width <= 32767 && h.base_height <= 32767;
    if (!sane)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    static const uint8_t formats[] = {32, 32, 32, 16, 8, 0, 31, 64};
    const uint8_t format = formats[data[0] % 8];
    const xcb_atom_t types[] = {XA_WM_SIZE_HINTS, XA_WM_HINTS, XA_STRING, None};
    const xcb_atom_t type = types[data[1] % 4];
    ManagedWindow t;
    t.handle_width = data[4] % 64;
    t.title_height = data[5] % 64;
    xmotion = data[6] % 3 - 1;
    ymotion = data[7] % 3 - 1;

    Atom atype = None;
    int aformat = 0;
    unsigned long n = 0, after = 0;
    unsigned char* prop = nullptr;
    // Capture reads WM_NORMAL_HINTS with 18 units and WM_HINTS with 9.
    const Reply normal = MakeReply(format, type, data + 8, size - 8, 18);
    if (PropertyFromReply(normal.get(), 18, XA_WM_SIZE_HINTS, &atype, &aformat, &n, &after,
                          &prop) == Success &&
        Accept32(atype, aformat, n, prop, XA_WM_SIZE_HINTS, 15)) {
        XSizeHints h{};
        long supplied = 0;
        if (DecodeWMNormalHints(reinterpret_cast<long*>(prop), n, h, supplied)) {
            NormalizeSizeHints(h);
            CheckNormalised(h);
            t.size_hints = h;
            // The client's own size, its extremes and a few in between.
            const int sizes[] = {h.width, h.height, 0, 1, -1, 32767, 65535, INT32_MAX, INT32_MIN};
            for (int w : sizes)
                for (int hh : sizes) {
                    int fw = w, fh = hh;
                    ConstrainSize(&t, &fw, &fh);
                    if (fw < 1 || fw > 32767 || fh < 1 || fh > 32767)
                        __builtin_trap();
                }
        }
    }
    free(prop);
    prop = nullptr;
    const Reply wm = MakeReply(format, type, data + 8, size - 8, 9);
    if (PropertyFromReply(wm.get(), 9, XA_WM_HINTS, &atype, &aformat, &n, &after, &prop) ==
            Success &&
        Accept32(atype, aformat, n, prop, XA_WM_HINTS, 8))
        free(DecodeWMHints(reinterpret_cast<long*>(prop), n));
    free(prop);
    xmotion = ymotion = 0;
    return 0;
}
