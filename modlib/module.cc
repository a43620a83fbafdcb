// The module library: connecting to Ortzen, sending command lines, reading
// and decoding packets.
#include "ortzen/module.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <utility>

namespace ortzen {

namespace {

// Signed fields travel as plain 32-bit words; the cast restores the sign, so 0xffffffff comes out
// as -1. Brace initialisation in Decode also needs it, since an implicit uint32_t to int32_t
// conversion there is a narrowing error.
int32_t S(uint32_t w) { return static_cast<int32_t>(w); }

// Accepts a decimal number only when the whole string is consumed and the value fits 32 bits;
// "12x" and an empty string fail. *out is written only on success.
bool ParseSerial(const char* text, unsigned* out)
{
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtoul reports overflow through errno alone and never resets it, so a stale value would
    // look like a failure.
    errno = 0;
    unsigned long v = strtoul(text, &end, 10);
    if (errno || *end || v > 0xffffffffUL)
        return false;
    *out = static_cast<unsigned>(v);
    return true;
}

// Lenient, unlike ParseSerial: a null pointer or text without hex digits gives 0, the value that
// stands for no window.
uint32_t ParseHex(const char* text)
{
    return text ? static_cast<uint32_t>(strtoul(text, nullptr, 16)) : 0;
}

}  // namespace

bool WriteAll(int fd, const void* data, size_t n)
{
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that would
        // end the process. send may take only part of the data, so the loop advances by what was
        // accepted.
        ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

Record Decode(uint32_t type, const std::vector<uint32_t>& body)
{
    // Reads past the end give 0, so a short body still decodes; surplus words are ignored.
    auto w = [&body](size_t i) -> uint32_t { return i < body.size() ? body[i] : 0; };
    if (IsTextPacket(type)) {
        Text t{w(0), w(1), w(2), {}};
        if (body.size() > 3) {
            const char* p = reinterpret_cast<const char*>(body.data() + 3);
            // The length is bounded by the body, so text that lacks its NUL stops at the last
            // word. A five-word body holds at most 8 bytes of text.
            t.text.assign(p, strnlen(p, (body.size() - 3) * sizeof(uint32_t)));
        }
        return t;
    }
    switch (type) {
    case WindowAdded:
    case WindowConfigured:
        // The initialisers follow both the wire order and the member order of WindowConfig, 24
        // words in all (CONFIG_BODY_SIZE). Moving a member means moving its word here too.
        return WindowConfig{w(0),     w(1),     w(2),     S(w(3)),  S(w(4)),  w(5),
                            w(6),     S(w(7)),  w(8),     w(9),     w(10),    S(w(11)),
                            S(w(12)), S(w(13)), S(w(14)), S(w(15)), S(w(16)), S(w(17)),
                            S(w(18)), w(19),    w(20),    S(w(21)), w(22),    w(23)};
    case WindowRaised:
    case WindowLowered:
    case WindowDestroyed:
    case WindowDeiconified:
    case WindowMapped: return WindowRef{w(0), w(1), w(2)};
    case WindowIconified:
    case IconMoved: return IconPlace{w(0), w(1), w(2), S(w(3)), S(w(4)), w(5), w(6)};
    case FocusChanged: return Focus{w(0), w(1), w(2), w(3), w(4)};
    case PageChanged: return Page{S(w(0)), S(w(1)), S(w(2)), S(w(3)), S(w(4))};
    case DeskChanged: return Desk{S(w(0))};
    case MiniIcon: return MiniIconInfo{w(0), w(1), w(2), w(3), w(4), w(5)};
    case EdgePointer: return EdgePoint{S(w(0)), S(w(1))};
    default: return Marker{};
    }
}

std::optional<Module> Module::Open(int argc, char** argv, std::string* error)
{
    auto fail = [error](std::string why) -> std::optional<Module> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    ModuleArgs a;
    // The serial arrives in decimal but names the socket in hex: "26" leads to "/0000001a.pip"
    // below ORTZ_PIPE_DIR.
    if (argc < 2 || !ParseSerial(argv[1], &a.serial))
        return fail("must be started by Ortzen (no channel serial in the arguments)");
    const char* dir = getenv("ORTZ_PIPE_DIR");
    if (!dir || !*dir)
        return fail("ORTZ_PIPE_DIR is not set: must be started by Ortzen");
    a.program = argv[0] ? argv[0] : "";
    if (argc > 3)
        a.config_file = argv[3];
    if (argc > 4)
        a.window = ParseHex(argv[4]);
    if (argc > 5)
        a.context = ParseHex(argv[5]);
    for (int i = 6; i < argc; ++i)
        a.extra.emplace_back(argv[i]);

    char name[32];
    snprintf(name, sizeof name, "/%.8x.pip", a.serial);
    std::string path = std::string(dir) + name;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // An equal length is refused as well, because the copy below includes the terminating NUL.
    if (path.size() >= sizeof addr.sun_path)
        return fail("socket path too long: " + path);
    memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(std::string("socket: ") + strerror(errno));
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // The reason is built before close, which may change errno.
        std::string why = "cannot connect to " + path + ": " + strerror(errno);
        close(fd);
        return fail(why);
    }
    return Module(fd, std::move(a));
}

Module Module::OpenOrExit(int argc, char** argv)
{
    std::string error;
    std::optional<Module> m = Open(argc, argv, &error);
    if (!m) {
        fprintf(stderr, "%s: %s\n", argc > 0 && argv[0] ? argv[0] : "module", error.c_str());
        exit(1);
    }
    return std::move(*m);
}

// The source is left with fd -1, so its destructor does not close the descriptor now owned here.
// Bytes read ahead move along with their position; otherwise the new object would resume in the
// middle of the stream.
Module::Module(Module&& o) noexcept
    : fd_(std::exchange(o.fd_, -1)),
      args_(std::move(o.args_)),
      in_(std::move(o.in_)),
      in_pos_(std::exchange(o.in_pos_, 0))
{
}

Module& Module::operator=(Module&& o) noexcept
{
    if (this != &o) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = std::exchange(o.fd_, -1);
        args_ = std::move(o.args_);
        in_ = std::move(o.in_);
        in_pos_ = std::exchange(o.in_pos_, 0);
    }
    return *this;
}

Module::~Module()
{
    if (fd_ >= 0)
        close(fd_);
}

bool Module::Send(std::string_view command, uint32_t window, bool last)
{
    // The limit counts the text alone, without a NUL: 255 bytes pass, 256 are refused before
    // anything is sent.
    if (fd_ < 0 || command.size() > static_cast<size_t>(MAX_COMMAND_LENGTH))
        return false;
    // Ortzen reads a message without waiting for the rest: one write.
    std::string msg;
    // Message layout: window word, text length, text, continue word. A four-letter command makes 8
    // + 4 + 4 = 16 bytes.
    uint32_t head[2] = {window, static_cast<uint32_t>(command.size())};
    uint32_t cont = last ? 0 : 1;
    msg.append(reinterpret_cast<const char*>(head), sizeof head);
    msg.append(command);
    msg.append(reinterpret_cast<const char*>(&cont), sizeof cont);
    return WriteAll(fd_, msg.data(), msg.size());
}

// Makes at least n unread bytes wait in in_; false when the channel ended
// first.
bool Module::Fill(size_t n)
{
    // A burst (a page change with thousands of windows) comes in a few
    // reads instead of two per packet.
    constexpr size_t kChunk = 64 * 1024;
    // With everything consumed, resetting costs nothing and spares the erase below.
    if (in_pos_ > 0 && in_pos_ == in_.size()) {
        in_.clear();
        in_pos_ = 0;
    }
    while (in_.size() - in_pos_ < n) {
        // Consumed bytes are dropped only once they exceed a chunk, so the remainder is not
        // shifted for every small packet.
        if (in_pos_ > kChunk) {
            in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(in_pos_));
            in_pos_ = 0;
        }
        size_t have = in_.size();
        // Grows by a whole chunk, or by the missing amount if that is larger. The tail is
        // provisional: each path after read trims it, so in_ never keeps bytes that were not
        // received.
        in_.resize(have + std::max(kChunk, n - (have - in_pos_)));
        ssize_t r = read(fd_, in_.data() + have, in_.size() - have);
        if (r < 0 && errno == EINTR) {
            in_.resize(have);
            continue;
        }
        in_.resize(have + static_cast<size_t>(std::max<ssize_t>(r, 0)));
        // End of file and every error but EINTR count as the end, so the descriptor must stay
        // blocking: EAGAIN would make Read hang up.
        if (r <= 0)
            return false;
    }
    return true;
}

// Callers have checked that fd_ is open. Setting it to -1 makes later Send, Read and Pending calls
// return at once; a partly received packet is discarded.
void Module::Hangup()
{
    close(fd_);
    fd_ = -1;
    in_.clear();
    in_pos_ = 0;
}

bool Module::Pending() const
{
    if (fd_ < 0)
        return false;
    size_t have = in_.size() - in_pos_;
    if (have < HEADER_SIZE * sizeof(uint32_t))
        return false;
    uint32_t head[HEADER_SIZE];
    memcpy(head, in_.data() + in_pos_, sizeof head);
    // A bad header is answered at once too: Read reports it.
    if (head[0] != START_FLAG || head[2] < HEADER_SIZE || head[2] > 1u << 20)
        return true;
    // head[2] counts the header too: a packet with three body words has size 7 and needs 28 bytes.
    return have >= head[2] * sizeof(uint32_t);
}

std::optional<Packet> Module::Read()
{
    if (fd_ < 0)
        return std::nullopt;
    uint32_t head[HEADER_SIZE];
    if (!Fill(sizeof head)) {
        Hangup();
        return std::nullopt;
    }
    memcpy(head, in_.data() + in_pos_, sizeof head);
    // The size is checked before Fill uses it, so a bad header cannot cause a huge allocation, and
    // a size below 4 cannot wrap the body length further down. Pending must apply the same limits.
    // This Fill asks for the whole packet, header included, as in_pos_ has not moved yet; it may
    // relocate the buffer, which is why head is a copy.
    if (head[0] != START_FLAG || head[2] < HEADER_SIZE || head[2] > 1u << 20 ||
        !Fill(head[2] * sizeof(uint32_t))) {
        Hangup();
        return std::nullopt;
    }
    Packet p;
    p.type = head[1];
    p.time = head[3];
    p.body.resize(head[2] - HEADER_SIZE);
    if (!p.body.empty())
        memcpy(p.body.data(), in_.data() + in_pos_ + sizeof head,
               p.body.size() * sizeof(uint32_t));
    in_pos_ += head[2] * sizeof(uint32_t);
    p.record = Decode(p.type, p.body);
    return p;
}

bool Module::Run(std::string_view command, std::vector<Packet>* seen, uint32_t window)
{
    if (!Send(command, window))
        return false;
    while (std::optional<Packet> p = Read()) {
        // The first CommandDone ends the wait, whichever command it answers, so answers to earlier
        // Send calls must be read beforehand. It is not added to seen.
        if (p->type == CommandDone)
            return true;
        if (seen)
            seen->push_back(std::move(*p));
    }
    return false;
}

}  // namespace ortzen
