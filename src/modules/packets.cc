// Packets to modules: building the three body shapes, queueing them for the
// slots that want them, and writing the queues when the channel has room.
// Nothing is written while a packet is produced, so a slow module never
// holds Ortzen up; it only grows its own queue, up to kMaxQueuedBytes.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/events.h"
#include "core/ewmh.h"
#include "core/ortz.h"
#include "decor/picture.h"
#include "lib/msg.h"
#include "modules/module.h"
#include "modules/slots.h"

namespace {

// The length word counts header and body and is written before the body exists, so a caller must
// append exactly body_words words or the module loses its place in the stream.
std::vector<uint32_t> Header(uint32_t type, size_t body_words)
{
    std::vector<uint32_t> p;
    p.reserve(HEADER_SIZE + body_words);
    p.push_back(START_FLAG);
    p.push_back(type);
    p.push_back(static_cast<uint32_t>(HEADER_SIZE + body_words));
    p.push_back(static_cast<uint32_t>(lastTimestamp));
    return p;
}

// Words past MAX_BODY_SIZE are dropped, and the header is given the clipped count, so length and
// contents still agree.
std::vector<uint32_t> PlainPacket(uint32_t type, std::initializer_list<unsigned long> body)
{
    size_t n = body.size() < MAX_BODY_SIZE ? body.size() : MAX_BODY_SIZE;
    std::vector<uint32_t> p = Header(type, n);
    for (unsigned long w : body) {
        // p already holds the header, so the limit is HEADER_SIZE + n and not n.
        if (p.size() == HEADER_SIZE + n)
            break;
        p.push_back(static_cast<uint32_t>(w));
    }
    return p;
}

// Text packets: three words, the text with its NUL, padded to whole words.
// The length is 8 + strlen/4 words.
std::vector<uint32_t> NamePacket(uint32_t type, unsigned long w1, unsigned long w2,
                                 unsigned long w3, const char* text)
{
    size_t len = strlen(text);
    // The extra word leaves room for the NUL: 3 characters fit in one word with it, while 4
    // characters take two, the second holding only the NUL and padding.
    size_t text_words = len / 4 + 1;
    std::vector<uint32_t> p = Header(type, 3 + text_words);
    p.push_back(static_cast<uint32_t>(w1));
    p.push_back(static_cast<uint32_t>(w2));
    p.push_back(static_cast<uint32_t>(w3));
    // The zero fill supplies both the NUL and the padding, which is why the copy below takes len
    // bytes and no terminator.
    p.resize(p.size() + text_words, 0);
    memcpy(p.data() + HEADER_SIZE + 3, text, len);
    return p;
}

std::vector<uint32_t> ConfigPacket(uint32_t type, const ManagedWindow* t)
{
    const XSizeHints& h = t->size_hints;
    std::vector<uint32_t> p = Header(type, CONFIG_BODY_SIZE);
    // The order of these values is the packet's layout as modules read it; moving one shifts the
    // meaning of those after it.
    const unsigned long body[CONFIG_BODY_SIZE] = {
        t->client_window,
        t->frame_window.get(),
        RecordId(t),
        static_cast<unsigned long>(t->frame_x),
        static_cast<unsigned long>(t->frame_y),
        static_cast<unsigned long>(t->frame_width),
        static_cast<unsigned long>(t->frame_height),
        static_cast<unsigned long>(t->desk),
        t->flags,
        static_cast<unsigned long>(t->title_height),
        static_cast<unsigned long>(t->handle_width),
        static_cast<unsigned long>(h.base_width),
        static_cast<unsigned long>(h.base_height),
        static_cast<unsigned long>(h.width_inc),
        static_cast<unsigned long>(h.height_inc),
        static_cast<unsigned long>(h.min_width),
        static_cast<unsigned long>(h.min_height),
        static_cast<unsigned long>(h.max_width),
        static_cast<unsigned long>(h.max_height),
        t->icon_window,
        t->icon_pixmap_window,
        static_cast<unsigned long>(h.win_gravity),
        t->text_pixel,
        t->back_pixel,
    };
    // Only the low 32 bits travel. A frame_x of -5 becomes 0xFFFFFFFB, which a module gets back as
    // -5 by reading the word as signed.
    for (unsigned long w : body)
        p.push_back(static_cast<uint32_t>(w));
    return p;
}

void Offer(int slot, const std::vector<uint32_t>& p) { PositiveWrite(slot, p.data(), p.size()); }

// The packet is built once and each accepting slot queues its own copy; free slots are turned away
// in PositiveWrite.
void OfferAll(const std::vector<uint32_t>& p)
{
    for (int i = 0; i < npipes; ++i)
        Offer(i, p);
}

}  // namespace

uint32_t RecordId(const ManagedWindow* t)
{
    // The address is unique among live records; its low half is enough.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(t));
}

// A packet refused here is dropped, not kept for later: a module that has not spoken yet misses
// what is sent meanwhile. The size check also makes words[1], the type, readable.
void PositiveWrite(int slot, const uint32_t* words, size_t count)
{
    if (!SlotInUse(slot) || count < HEADER_SIZE)
        return;
    ModuleSlot& m = module_slots[static_cast<size_t>(slot)];
    // Types are tested as bits of the mask, so a module gets a packet when its mask shares a bit
    // with the type.
    if (m.state < 0 || !(m.mask & words[1]))
        return;
    size_t bytes = count * sizeof(uint32_t);
    // Tested before adding, so the queue can reach 4194304 bytes but not pass it: with 4194280
    // held, a 28-byte packet ends the module.
    if (m.queued + bytes > kMaxQueuedBytes) {
        // The name goes with the slot; keep a copy for the message, and end
        // the module first so the ErrorText copy is not queued for it.
        std::string name = m.name;
        KillModule(slot, 2);
        ortz_msg(ERR, "PositiveWrite",
                 "module %s (slot %d) does not read its messages; more than %zu bytes are "
                 "waiting for it: module ended",
                 name.c_str(), slot, kMaxQueuedBytes);
        return;
    }
    // Appending to the list leaves a partly written first entry where it is, so m.written stays
    // valid.
    m.queue.emplace_back(reinterpret_cast<const char*>(words), bytes);
    m.queued += bytes;
}

// A partly written packet stays in the queue until its last byte is gone, so it still counts as
// waiting.
bool ModuleHasQueuedOutput(int slot)
{
    return SlotInUse(slot) && !module_slots[static_cast<size_t>(slot)].queue.empty();
}

void FlushQueue(int slot)
{
    if (!SlotInUse(slot))
        return;
    ModuleSlot& m = module_slots[static_cast<size_t>(slot)];
    // Before the first message the descriptor may still be the listening socket, which cannot
    // carry packets.
    if (m.state <= 0)
        return;
    while (!m.queue.empty()) {
        const std::string& entry = m.queue.front();
        // MSG_NOSIGNAL turns a write to a closed channel into an error return; otherwise SIGPIPE
        // would by default end Ortzen.
        ssize_t n = send(m.fd.get(), entry.data() + m.written, entry.size() - m.written,
                         MSG_NOSIGNAL);
        // Nothing is lost here: the queue and m.written keep the place, and the next call resumes
        // there.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n == 0)
            return;
        if (n < 0) {
            // Return at once, because ending the module drops the queue that entry refers to.
            KillModule(slot, 1);
            return;
        }
        m.written += static_cast<size_t>(n);
        // A short write is normal: if 20 bytes of a 28-byte packet go out, the next round sends
        // the remaining 8.
        if (m.written < entry.size())
            continue;
        // The size must be taken off before pop_front, which destroys the string behind entry.
        // Until then queued counts the whole packet, sent bytes included.
        m.queued -= entry.size();
        m.written = 0;
        m.queue.pop_front();
    }
}

void Broadcast(uint32_t type, std::initializer_list<unsigned long> body)
{
    // The EWMH side is told even when no module wants the packet; the first body word is passed as
    // its window, or 0 for an empty body.
    EwmhNotePacket(type, body.size() > 0 ? *body.begin() : 0);
    OfferAll(PlainPacket(type, body));
}

// Unlike Broadcast, this leaves the EWMH side untold, so repeating known state to one module does
// not disturb it.
void SendPacket(int slot, uint32_t type, std::initializer_list<unsigned long> body)
{
    Offer(slot, PlainPacket(type, body));
}

void BroadcastConfig(uint32_t type, const ManagedWindow* t)
{
    if (!t)
        return;
    EwmhNotePacket(type, t->client_window);
    OfferAll(ConfigPacket(type, t));
}

void SendConfig(int slot, uint32_t type, const ManagedWindow* t)
{
    if (t)
        Offer(slot, ConfigPacket(type, t));
}

void BroadcastName(uint32_t type, unsigned long w1, unsigned long w2, unsigned long w3,
                   const char* text)
{
    // NamePacket measures the text with strlen, so a null must stop here.
    if (text)
        OfferAll(NamePacket(type, w1, w2, w3, text));
}

void SendName(int slot, uint32_t type, unsigned long w1, unsigned long w2, unsigned long w3,
              const char* text)
{
    if (text)
        Offer(slot, NamePacket(type, w1, w2, w3, text));
}

void AnnounceWindow(int slot, uint32_t config_type, const ManagedWindow* t)
{
    // To all through the broadcasts, which also keep the EWMH lists.
    const bool all = slot == kAllModules;
    // t must not be null: it is read here, before the null checks of the config senders.
    const unsigned long cw = t->client_window, fw = t->frame_window.get(), id = RecordId(t);
    auto plain = [&](uint32_t type, std::initializer_list<unsigned long> body) {
        if (all)
            Broadcast(type, body);
        else
            SendPacket(slot, type, body);
    };
    auto text = [&](uint32_t type, const char* s) {
        if (all)
            BroadcastName(type, cw, fw, id, s);
        else
            SendName(slot, type, cw, fw, id, s);
    };
    if (all)
        BroadcastConfig(config_type, t);
    else
        SendConfig(slot, config_type, t);
    text(WindowTitle, t->name.c_str());
    // An empty icon name becomes null and sends nothing, whereas an empty title above still goes
    // out as an empty text.
    text(IconTitle, t->icon_name.empty() ? nullptr : t->icon_name.c_str());
    if (!t->icon_file.empty() && t->icon_file != Scr.DefaultIcon)
        text(IconFile, t->icon_file.c_str());
    text(ResourceClass, t->res_class.get());
    text(ResourceName, t->res_name.get());
    // Capture clears the state, so only a listed window can be iconified.
    if (t->flags & IS_ICONIFIED) {
        // The label and the picture together, or zeros for an icon not shown.
        unsigned long x = 0, y = 0, w = 0, h = 0;
        if (!(t->flags & ICON_NOT_SHOWN) &&
            (t->icon_window != None || t->icon_pixmap_window != None)) {
            x = static_cast<unsigned long>(t->icon_x);
            y = static_cast<unsigned long>(t->icon_y);
            // The box is as wide as the wider part and as high as both: an 80x20 label with a
            // 48x48 picture gives 80x68.
            w = static_cast<unsigned long>(std::max(t->icon_label_width, t->icon_picture_width));
            h = static_cast<unsigned long>(t->icon_label_height + t->icon_picture_height);
        }
        plain(WindowIconified, {cw, fw, id, x, y, w, h});
    }
    if (const Picture* mini = t->mini_icon)
        plain(MiniIcon,
              {cw, mini->pixmap, mini->mask, static_cast<unsigned long>(mini->width),
               static_cast<unsigned long>(mini->height), static_cast<unsigned long>(mini->depth)});
}
