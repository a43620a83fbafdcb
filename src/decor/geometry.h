// Frame and client geometry: what a frame's decorations add round its
// client, the conversions between the two rectangles, and where a window
// gravity anchors a window. Plain values: no X calls, no window record.
#pragma once

struct Point {
    int x = 0, y = 0;
};

// A position and a size; each use says which corner and which size.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// How far the client area lies in from each outer edge of the frame.
struct Extents {
    int left = 0, right = 0, top = 0, bottom = 0;
};

// One frame's decorations: handles (or a plain border) `handle` wide round
// the client, a title bar `title` high above it (0 without one), and the X
// border of the frame and of the client parent. A frame rectangle is the
// frame window's outer corner and its size without the X border, as X
// counts them; a client area is the client's inside, in root coordinates.
struct Decor {
    int handle = 0;
    int title = 0;
    int border = 0;

    // What the decorations add to a client's size to make the frame's.
    constexpr int ExtraWidth() const { return 2 * handle; }
    constexpr int ExtraHeight() const { return title + 2 * handle; }
    constexpr int FrameWidth(int client_w) const { return client_w + ExtraWidth(); }
    constexpr int FrameHeight(int client_h) const { return client_h + ExtraHeight(); }
    constexpr int ClientWidth(int frame_w) const { return frame_w - ExtraWidth(); }
    constexpr int ClientHeight(int frame_h) const { return frame_h - ExtraHeight(); }
    // The frame with its X border on both sides: what the screen shows.
    constexpr int OuterWidth(int frame_w) const { return frame_w + 2 * border; }
    constexpr int OuterHeight(int frame_h) const { return frame_h + 2 * border; }

    // The client area in the frame window's own coordinates.
    constexpr Point ClientOffset() const { return {handle, handle + title}; }
    constexpr Extents Sides() const
    {
        const int side = border + handle;
        return {side, side, side + title, side};
    }
    constexpr Rect ClientIn(Rect frame) const
    {
        return {frame.x + Sides().left, frame.y + Sides().top, ClientWidth(frame.width),
                ClientHeight(frame.height)};
    }
    constexpr Rect FrameAround(Rect client) const
    {
        return {client.x - Sides().left, client.y - Sides().top, FrameWidth(client.width),
                FrameHeight(client.height)};
    }
    // The frame window's own origin on the root, one X border in from its
    // corner: a client's position in its parent counts from there, and so
    // do the gravity offsets a release adds.
    constexpr Point Inside(int frame_x, int frame_y) const
    {
        return {frame_x + border, frame_y + border};
    }
    // Placement hands capture a client position (outer corner, border bw)
    // from which the frame's follows: the frame's inside where the
    // client's inside was.
    constexpr int FrameFromPlaced(int placed, int bw) const { return placed + bw - border; }
    constexpr int PlacedFromFrame(int frame, int bw) const { return frame - bw + border; }
};

// Two gravity rules live side by side, and differ for Forget, Static and
// the middle of an axis (Center, North, South, East, West):
// - capture keeps a requested position by its own table of signs, where 0
//   puts the frame's inside at the client's inside, and Forget and Static
//   count as 0 (the start-up positions of existing sessions rest on it);
// - a later request (ConfigureRequest, _NET_MOVERESIZE_WINDOW) follows
//   ICCCM: the frame's outer rectangle puts the point its gravity names
//   where the unframed client had it, Static keeps the client area, and
//   Forget or an unknown gravity counts as NorthWest.

// Capture's sign of the anchoring per axis: -1 left (top), 1 right
// (bottom), 0 neither; a gravity beyond Static gives 0.
constexpr Point CaptureGravity(int gravity)
{
    constexpr Point table[] = {
        {0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {0, 0},  // Forget .. Center
        {1, 0}, {-1, 1},  {0, 1},  {1, 1},  {0, 0},           // East .. Static
    };
    return gravity < 0 || gravity > 10 ? Point{} : table[gravity];
}

// The placed client position that capture derives a frame from, for a
// client that keeps the position (x, y) it asked for with border bw: one
// anchored right or bottom keeps that edge where it asked.
constexpr Point CaptureKeep(const Decor& d, int gravity, int x, int y, int bw)
{
    const Point g = CaptureGravity(gravity);
    x -= g.x * (d.border - bw);
    y -= g.y * (d.border - bw);
    if (g.x > 0)
        x -= d.ExtraWidth();
    if (g.y > 0)
        y -= d.ExtraHeight();
    return {x, y};
}

// ICCCM: where a gravity anchors each axis (-1 start, 0 middle, 1 end);
// Static anchors the client area instead.
struct Anchor {
    int x = -1, y = -1;
    bool client_area = false;
};

constexpr Anchor IcccmAnchor(int gravity)
{
    constexpr Anchor table[] = {
        {-1, -1, false},  // Forget means nothing for a window: the default
        {-1, -1, false},  // NorthWest
        {0, -1, false},   // North
        {1, -1, false},   // NorthEast
        {-1, 0, false},   // West
        {0, 0, false},    // Center
        {1, 0, false},    // East
        {-1, 1, false},   // SouthWest
        {0, 1, false},    // South
        {1, 1, false},    // SouthEast
        {0, 0, true},     // Static
    };
    return gravity < 0 || gravity > 10 ? table[1] : table[gravity];
}

// How far the anchored point lies from the start of a span of size s. The
// same rounding both ways keeps a point where it was through any number of
// size changes.
constexpr int AnchorAlong(int anchor, int s) { return anchor < 0 ? 0 : anchor == 0 ? s / 2 : s; }

// The reference point of an unframed client: outer corner (c.x, c.y),
// client size c.width x c.height, border bw.
constexpr Point ClientReference(int gravity, Rect c, int bw)
{
    const Anchor a = IcccmAnchor(gravity);
    if (a.client_area)
        return {c.x + bw, c.y + bw};
    return {c.x + AnchorAlong(a.x, c.width + 2 * bw), c.y + AnchorAlong(a.y, c.height + 2 * bw)};
}

// The unframed client's outer corner that puts its reference point on r.
constexpr Point ClientAtReference(int gravity, Point r, int w, int h, int bw)
{
    const Anchor a = IcccmAnchor(gravity);
    if (a.client_area)
        return {r.x - bw, r.y - bw};
    return {r.x - AnchorAlong(a.x, w + 2 * bw), r.y - AnchorAlong(a.y, h + 2 * bw)};
}

// The same point of a frame rectangle decorated as d.
constexpr Point FrameReference(const Decor& d, int gravity, Rect frame)
{
    const Anchor a = IcccmAnchor(gravity);
    if (a.client_area) {
        const Rect c = d.ClientIn(frame);
        return {c.x, c.y};
    }
    return {frame.x + AnchorAlong(a.x, d.OuterWidth(frame.width)),
            frame.y + AnchorAlong(a.y, d.OuterHeight(frame.height))};
}

// The frame position (for a frame of w x h without its X border) that puts
// its reference point on r.
constexpr Point FrameAtReference(const Decor& d, int gravity, Point r, int w, int h)
{
    const Anchor a = IcccmAnchor(gravity);
    if (a.client_area)
        return {r.x - d.Sides().left, r.y - d.Sides().top};
    return {r.x - AnchorAlong(a.x, d.OuterWidth(w)), r.y - AnchorAlong(a.y, d.OuterHeight(h))};
}
