/*
 * Carries out GDI drawing calls by writing pixels straight into memory surfaces, and keeps the
 * table of handles behind them. A public call takes the one lock, looks up its context and objects
 * by handle number, packs the colour into the surface's pixel format and draws through a Canvas,
 * which clips to the surface. Contexts hold handles of the selected objects, and each object
 * counts the contexts that hold it, so creating, selecting, deleting and releasing must all keep
 * that count right. Contexts from GetDC have no pixels: drawing on them succeeds without effect,
 * though their state is kept.
 */
#include "win32/Gdi.h"

#include "backend/Backend.h"
#include "win32/Threads.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
namespace {

// The kind decides which slot of a context an object is selected into, so a caller of SelectObject
// does not name the slot.
enum class ObjKind { Pen, Brush, Font, Palette };

// One record serves all four kinds. Fonts and palettes use only the kind, the stock mark and the
// selection count; a brush has no use for the width.
struct GdiObj {
    ObjKind kind;
    int style = PS_SOLID; // pens: PS_*; brushes: PS_NULL marks the null brush
    int width = 1;
    COLORREF colour = 0;
    // Stock objects are shared by every context, so DeleteObject reports success for them but
    // leaves them in the table.
    bool stock = false;
    int selectedIn = 0; // how many live contexts hold it selected
};

// The four object slots hold handle numbers, not pointers, and 0 means empty. They are changed
// through SelectInto, which keeps the selection counts in step.
struct DeviceContext {
    bool hasPixels = false; // false: the screen or a window (draws nothing)
    bool fromGetDC = false;
    // A copy of the surface's description. The pixels themselves are not copied, so their memory
    // must stay in place for as long as the context draws.
    SurfacePixels px{};
    int bkMode = OPAQUE;
    COLORREF bkColour = RGB(255, 255, 255);
    COLORREF textColour = RGB(0, 0, 0);
    int fillMode = ALTERNATE;
    uintptr_t pen = 0;
    uintptr_t brush = 0;
    uintptr_t font = 0;
    uintptr_t palette = 0;
    // Where the next LineTo starts; moved by MoveToEx and by LineTo itself.
    POINT pos{0, 0};
};

// Every table of the GDI stand-in. The one lock guards the objects, the
// contexts and each context's state; drawing runs under it too, so two
// threads never write through the same context at once.
struct GdiState {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::unique_ptr<GdiObj>> objects;
    std::unordered_map<uintptr_t, std::unique_ptr<DeviceContext>> contexts;
    // Handle values: never reused, spaced like aligned pointers and far from
    // the small integers some calls accept in place of a handle.
    uintptr_t nextId = 0x10000;
    // Handles indexed by the stock constants. They are written only while State() builds the
    // tables, and an index without an object stays 0.
    uintptr_t stock[18] = {};
};

// Objects and contexts draw from the same counter, so a context's handle can never be found as an
// object or the other way round. The first two answers are 0x10000 and 0x10010. The caller holds
// the lock.
uintptr_t NewId(GdiState& s)
{
    uintptr_t id = s.nextId;
    s.nextId += 16;
    return id;
}

// The table owns the new object, which starts out selected nowhere. The caller holds the lock,
// except while State() builds the stock objects, when no other thread can reach the tables yet.
uintptr_t AddObject(GdiState& s, GdiObj obj)
{
    uintptr_t id = NewId(s);
    s.objects.emplace(id, std::make_unique<GdiObj>(obj));
    return id;
}

// The tables are built on the first call; the language makes other threads wait until the
// initialiser has finished. The lock is not taken here, so each caller locks for itself.
GdiState& State()
{
    // Never destroyed: contexts may be released by objects that outlive
    // static destruction order.
    static GdiState* state = [] {
        auto* s = new GdiState;
        auto brush = [](COLORREF c, bool null = false) {
            GdiObj o{ObjKind::Brush};
            o.colour = c;
            o.style = null ? PS_NULL : PS_SOLID;
            o.stock = true;
            return o;
        };
        auto pen = [](COLORREF c, bool null = false) {
            GdiObj o{ObjKind::Pen};
            o.colour = c;
            o.style = null ? PS_NULL : PS_SOLID;
            o.stock = true;
            return o;
        };
        auto other = [](ObjKind k) {
            GdiObj o{k};
            o.stock = true;
            return o;
        };
        s->stock[WHITE_BRUSH] = AddObject(*s, brush(RGB(255, 255, 255)));
        s->stock[LTGRAY_BRUSH] = AddObject(*s, brush(RGB(192, 192, 192)));
        s->stock[GRAY_BRUSH] = AddObject(*s, brush(RGB(128, 128, 128)));
        s->stock[DKGRAY_BRUSH] = AddObject(*s, brush(RGB(64, 64, 64)));
        s->stock[BLACK_BRUSH] = AddObject(*s, brush(RGB(0, 0, 0)));
        s->stock[NULL_BRUSH] = AddObject(*s, brush(0, true));
        s->stock[WHITE_PEN] = AddObject(*s, pen(RGB(255, 255, 255)));
        s->stock[BLACK_PEN] = AddObject(*s, pen(RGB(0, 0, 0)));
        s->stock[NULL_PEN] = AddObject(*s, pen(0, true));
        for (int f : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                      SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT})
            s->stock[f] = AddObject(*s, other(ObjKind::Font));
        s->stock[DEFAULT_PALETTE] = AddObject(*s, other(ObjKind::Palette));
        return s;
    }();
    return *state;
}

// Turns a handle back into its table number. Handles are numbers dressed as pointers and must not
// be dereferenced.
uintptr_t Id(const void* h) { return reinterpret_cast<uintptr_t>(h); }

// Null for an unknown or deleted handle, including 0. The pointer is borrowed from the table and
// holds only while the lock is held.
GdiObj* FindObject(GdiState& s, uintptr_t id)
{
    auto it = s.objects.find(id);
    return it == s.objects.end() ? nullptr : it->second.get();
}

// A stale or foreign handle just misses in the table and gives null, which the callers turn into
// their failure answer.
DeviceContext* FindDC(GdiState& s, HDC hdc)
{
    auto it = s.contexts.find(Id(hdc));
    return it == s.contexts.end() ? nullptr : it->second.get();
}

// Answers a reference, so that SelectInto can replace the slot in place. The palette case leaves
// the switch for the last return, which gives the function an answer on every path.
uintptr_t& Slot(DeviceContext& dc, ObjKind kind)
{
    switch (kind) {
    case ObjKind::Pen: return dc.pen;
    case ObjKind::Brush: return dc.brush;
    case ObjKind::Font: return dc.font;
    case ObjKind::Palette: break;
    }
    return dc.palette;
}

// Moves one selection count from the old object to the new one. Selecting the object already in
// the slot takes its count from 1 to 0 and back to 1. An id of 0 finds no object, so it only lets
// go of the old one.
void SelectInto(GdiState& s, DeviceContext& dc, ObjKind kind, uintptr_t id)
{
    uintptr_t& slot = Slot(dc, kind);
    if (GdiObj* old = FindObject(s, slot))
        --old->selectedIn;
    slot = id;
    if (GdiObj* obj = FindObject(s, id))
        ++obj->selectedIn;
}

// Gives the context its default objects before it enters the table, through SelectInto so that
// they are counted. This has to come before the move, after which dc is null. The caller holds the
// lock.
HDC AddContext(GdiState& s, std::unique_ptr<DeviceContext> dc)
{
    SelectInto(s, *dc, ObjKind::Pen, s.stock[BLACK_PEN]);
    SelectInto(s, *dc, ObjKind::Brush, s.stock[WHITE_BRUSH]);
    SelectInto(s, *dc, ObjKind::Font, s.stock[SYSTEM_FONT]);
    SelectInto(s, *dc, ObjKind::Palette, s.stock[DEFAULT_PALETTE]);
    uintptr_t id = NewId(s);
    s.contexts.emplace(id, std::move(dc));
    return reinterpret_cast<HDC>(id);
}

void RemoveContext(GdiState& s, HDC hdc)
{
    auto it = s.contexts.find(Id(hdc));
    if (it == s.contexts.end())
        return;
    DeviceContext& dc = *it->second;
    // Empty all four slots before the context goes. Otherwise the counts would stay above 0 and
    // DeleteObject would refuse those objects for good.
    for (ObjKind k : {ObjKind::Pen, ObjKind::Brush, ObjKind::Font, ObjKind::Palette})
        SelectInto(s, dc, k, 0);
    s.contexts.erase(it);
}

// ---- Pixels ----------------------------------------------------------------

// Writes clipped pixels of one packed value into a context's surface.
class Canvas {
public:
    explicit Canvas(const SurfacePixels& px) : m_px(px) {}

    // To be checked before drawing: the clipping tests only width and height, not the bits
    // pointer. The depths listed are the ones Write can store.
    bool Valid() const
    {
        int b = m_px.bitsPerPixel;
        return m_px.bits != nullptr && m_px.width > 0 && m_px.height > 0 && (b == 8 || b == 16 || b == 24 || b == 32);
    }

    // Coordinates are 64-bit so that callers can add offsets to 32-bit values without overflow.
    // The cast down to int is sound only after the range test.
    void Put(long long x, long long y, uint32_t v) const
    {
        if (x < 0 || y < 0 || x >= m_px.width || y >= m_px.height)
            return;
        Write(static_cast<int>(x), static_cast<int>(y), v);
    }

    // Pixels x0..x1 inclusive of row y, clipped.
    void Span(long long x0, long long x1, long long y, uint32_t v) const
    {
        if (y < 0 || y >= m_px.height)
            return;
        // Clipping may leave x0 greater than x1, for a run wholly beside the surface; the loop
        // then does nothing.
        x0 = std::max<long long>(x0, 0);
        x1 = std::min<long long>(x1, m_px.width - 1);
        for (long long x = x0; x <= x1; ++x)
            Write(static_cast<int>(x), static_cast<int>(y), v);
    }

    // [left, right) x [top, bottom), clipped.
    void Fill(long long left, long long top, long long right, long long bottom, uint32_t v) const
    {
        top = std::max<long long>(top, 0);
        bottom = std::min<long long>(bottom, m_px.height);
        // Span includes its last pixel, hence right - 1. An empty or reversed rectangle paints
        // nothing.
        for (long long y = top; y < bottom; ++y)
            Span(left, right - 1, y, v);
    }

    int Width() const { return m_px.width; }
    int Height() const { return m_px.height; }

private:
    // Does no bounds check; Put and Span clip first. The value must already be packed for this
    // depth, and only its low bits are used below 32 bits per pixel.
    void Write(int x, int y, uint32_t v) const
    {
        // The pitch counts bytes from one row to the next, and may differ from the width times the
        // pixel size. The row is widened first so that the product is not cut to 32 bits.
        uint8_t* row = static_cast<uint8_t*>(m_px.bits) + static_cast<ptrdiff_t>(y) * m_px.pitch;
        switch (m_px.bitsPerPixel) {
        case 8:
            row[x] = static_cast<uint8_t>(v);
            break;
        case 16: {
            uint16_t p = static_cast<uint16_t>(v);
            // Copied bytewise because nothing guarantees that the row is aligned for a 16-bit
            // store.
            std::memcpy(row + x * 2, &p, 2);
            break;
        }
        case 24:
            // Three-byte pixels have no matching integer type, so the bytes are stored one at a
            // time, lowest first.
            row[x * 3] = static_cast<uint8_t>(v);
            row[x * 3 + 1] = static_cast<uint8_t>(v >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(v >> 16);
            break;
        case 32:
            std::memcpy(row + x * 4, &v, 4);
            break;
        }
    }

    SurfacePixels m_px;
};

// A pen's footprint: a square of its width centred on the point.
void PenDot(const Canvas& c, long long x, long long y, int width, uint32_t v)
{
    if (width <= 1) {
        c.Put(x, y, v);
        return;
    }
    // Width 3 covers x - 1 to x + 1. An even width has no middle pixel and reaches one further
    // left and up: width 4 covers x - 2 to x + 1.
    long long half = width / 2;
    c.Fill(x - half, y - half, x - half + width, y - half + width, v);
}

// Bresenham from (x0, y0) towards (x1, y1); the end point is not drawn.
void WalkLine(const Canvas& c, long long x0, long long y0, long long x1, long long y1, int width, uint32_t v)
{
    // dy is kept negative, so that err can hold the error of both axes in one sum. From (0, 0) to
    // (4, 2), dx is 4, dy is -2 and err starts at 2; the dots fall on (0, 0), (1, 1), (2, 1) and
    // (3, 2).
    long long dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    long long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        PenDot(c, x0, y0, width, v);
        // Both tests must use the error from before this step, so it is saved before err changes.
        // When both pass, the step is diagonal.
        long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Draws a line of any length at a cost bounded by the surface and pen size. Like WalkLine it
// leaves out the true end point, so that joined lines do not draw the joint twice.
void DrawLine(const Canvas& c, long long x0, long long y0, long long x1, long long y1, int width, uint32_t v)
{
    // The box in which a pen dot can still touch the surface.
    const long long m = width + 1;
    const long long left = -m, top = -m, right = c.Width() + m, bottom = c.Height() + m;
    // Both ends beyond the same side means that no dot can touch the surface.
    if (std::max(x0, x1) < left || std::min(x0, x1) > right || std::max(y0, y1) < top || std::min(y0, y1) > bottom)
        return;
    bool inside0 = x0 >= left && x0 <= right && y0 >= top && y0 <= bottom;
    bool inside1 = x1 >= left && x1 <= right && y1 >= top && y1 <= bottom;
    if (inside0 && inside1) {
        WalkLine(c, x0, y0, x1, y1, width, v);
        return;
    }
    // An end lies outside the box: walk only the part inside it (clipped
    // parametrically, so that huge coordinates cost nothing). The walk keeps
    // its end point, which lies outside the surface where it was clipped.
    double t0 = 0.0, t1 = 1.0;
    double fx = static_cast<double>(x0), fy = static_cast<double>(y0);
    double ddx = static_cast<double>(x1 - x0), ddy = static_cast<double>(y1 - y0);
    // Narrows the visible part t0..t1 of the line against one side of the box. Negative p means
    // the line enters across that side and raises t0; positive p means it leaves and lowers t1.
    // With p 0 the line runs parallel to the side, and q tells whether it lies within. False means
    // that nothing is left.
    auto clip = [&](double p, double q) {
        if (p == 0)
            return q >= 0;
        double r = q / p;
        if (p < 0) {
            if (r > t1)
                return false;
            t0 = std::max(t0, r);
        } else {
            if (r < t0)
                return false;
            t1 = std::min(t1, r);
        }
        return true;
    };
    if (!clip(-ddx, fx - left) || !clip(ddx, right - fx) || !clip(-ddy, fy - top) || !clip(ddy, bottom - fy))
        return;
    // On a surface 100 by 100 with pen width 1, left is -2. A line from (-1000, 50) to (50, 50)
    // gets t0 = 998 / 1050, so the walk starts at x = -2 and skips 998 steps.
    long long ax = std::llround(fx + t0 * ddx), ay = std::llround(fy + t0 * ddy);
    long long bx = std::llround(fx + t1 * ddx), by = std::llround(fy + t1 * ddy);
    // A true end inside the box is taken as the exact integers, and stays undrawn as in an
    // unclipped line.
    if (inside1) {
        bx = x1;
        by = y1;
    } else {
        PenDot(c, bx, by, width, v); // the walk leaves out its end
    }
    WalkLine(c, ax, ay, bx, by, width, v);
}

// Fills the pixels whose centres lie inside the polygon, by the even-odd or
// the winding rule.
void FillPolygon(const Canvas& c, const POINT* pts, int count, int fillMode, uint32_t v)
{
    // Needs at least one point; Polygon has already refused fewer than two.
    long long top = pts[0].y, bottom = pts[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min<long long>(top, pts[i].y);
        bottom = std::max<long long>(bottom, pts[i].y);
    }
    // Only rows on the surface are scanned. The bottom row is left out because its centre lies
    // half a pixel below the lowest vertex.
    top = std::max<long long>(top, 0);
    bottom = std::min<long long>(bottom, c.Height());
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> xs;
    xs.reserve(static_cast<size_t>(count));
    for (long long y = top; y < bottom; ++y) {
        // Vertices have whole coordinates, so a scan line at a half never passes through one, and
        // no corner is counted twice.
        double yc = static_cast<double>(y) + 0.5;
        xs.clear();
        for (int i = 0; i < count; ++i) {
            const POINT& a = pts[i];
            const POINT& b = pts[(i + 1) % count];
            // A horizontal edge cannot cross the scan line, and would divide by zero below.
            if (a.y == b.y)
                continue;
            double ay = a.y, by = b.y;
            if (yc < std::min(ay, by) || yc >= std::max(ay, by))
                continue;
            double x = a.x + (yc - ay) * (static_cast<double>(b.x) - a.x) / (by - ay);
            xs.push_back({x, a.y < b.y ? 1 : -1});
        }
        // Edges are met in outline order; the spans below need them from left to right.
        std::sort(xs.begin(), xs.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int wind = 0;
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            // Counts the edges passed so far. For two nested squares drawn in the same direction,
            // the winding sums are 1, 2, 1, which fills everything; the even-odd counts are 1, 2,
            // 3, which leaves the inner square empty.
            wind += fillMode == WINDING ? xs[i].dir : 1;
            bool inside = fillMode == WINDING ? wind != 0 : (wind & 1) != 0;
            if (!inside)
                continue;
            // Takes the pixels whose centre is at or right of the first crossing and left of the
            // second: crossings at 2.0 and 5.0 fill pixels 2, 3 and 4. Shapes that share an edge
            // therefore do not paint a pixel twice. The outer limits keep the values small enough
            // for the casts; Span does the exact clipping.
            double from = std::max(std::ceil(xs[i].x - 0.5), -1.0);
            double to = std::min(std::ceil(xs[i + 1].x - 0.5) - 1, static_cast<double>(c.Width()));
            if (to >= from)
                c.Span(static_cast<long long>(from), static_cast<long long>(to), y, v);
        }
    }
}

// What one call draws with. The pen and brush are borrowed from the object table, so this must not
// outlive the lock.
struct Drawing {
    Canvas canvas;
    const GdiObj* pen;   // null: no outline
    const GdiObj* brush; // null: no fill
};

// The context's surface with its selected pen and brush; false when the
// context does not draw into memory.
bool PrepareDrawing(GdiState& s, DeviceContext& dc, Drawing& out)
{
    // False here is no error: the callers answer TRUE, as drawing on the screen does nothing.
    if (!dc.hasPixels)
        return false;
    out.canvas = Canvas(dc.px);
    if (!out.canvas.Valid())
        return false;
    // A deleted object cannot be selected (DeleteObject refuses those), but
    // fall back to the defaults should a slot be empty.
    out.pen = FindObject(s, dc.pen);
    if (out.pen == nullptr)
        out.pen = FindObject(s, s.stock[BLACK_PEN]);
    // A null pen becomes a null pointer, so callers test only the pointer and not the style. The
    // brush below is treated alike.
    if (out.pen->style == PS_NULL)
        out.pen = nullptr;
    out.brush = FindObject(s, dc.brush);
    if (out.brush == nullptr)
        out.brush = FindObject(s, s.stock[WHITE_BRUSH]);
    if (out.brush->style == PS_NULL)
        out.brush = nullptr;
    return true;
}

} // namespace

// Turns a COLORREF into the value Canvas stores. At 8 bits the low byte is written as it is, with
// no search for a near palette colour. Takes no lock, so it may be called while one is held.
uint32_t PackColour(const SurfacePixels& px, COLORREF colour)
{
    if (px.bitsPerPixel == 8)
        return colour & 0xFFu;
    DWORD r = px.redMask, g = px.greenMask, b = px.blueMask;
    // No masks given: assume 5-6-5 at 16 bits and 8-8-8 with red on top at the other depths.
    // RGB(255, 128, 0) at 5-6-5 gives 31 << 11 | 32 << 5, which is 0xFC00.
    if (r == 0 && g == 0 && b == 0) {
        if (px.bitsPerPixel == 16) {
            r = 0xF800;
            g = 0x07E0;
            b = 0x001F;
        } else {
            r = 0xFF0000;
            g = 0x00FF00;
            b = 0x0000FF;
        }
    }
    auto place = [](DWORD mask, BYTE value) -> uint32_t {
        // An empty mask would give a shift by 32, which is undefined.
        if (mask == 0)
            return 0;
        int shift = std::countr_zero(mask);
        int width = std::popcount(mask >> shift);
        uint32_t v = value;
        // Narrow channels drop their low bits. Wide ones are scaled with rounding so that 255
        // reaches the full mask: in 10 bits, 128 becomes 514 and 255 becomes 1023.
        if (width <= 8)
            v >>= 8 - width;
        else
            v = static_cast<uint32_t>((static_cast<uint64_t>(v) * ((1ull << width) - 1) + 127) / 255);
        return (v << shift) & mask;
    };
    return place(r, GetRValue(colour)) | place(g, GetGValue(colour)) | place(b, GetBValue(colour));
}

// The context draws into the caller's pixels and does not own them. They must stay valid until
// DeleteSurfaceDC.
HDC CreateSurfaceDC(const SurfacePixels& pixels)
{
    GdiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto dc = std::make_unique<DeviceContext>();
    dc->hasPixels = true;
    dc->px = pixels;
    return AddContext(s, std::move(dc));
}

void DeleteSurfaceDC(HDC hdc)
{
    GdiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    DeviceContext* dc = FindDC(s, hdc);
    // Contexts from GetDC are left alone; they end with ReleaseDC, which in turn refuses the ones
    // made here.
    if (dc != nullptr && !dc->fromGetDC)
        RemoveContext(s, hdc);
}

} // namespace platform

using namespace platform;

// The window does not matter: the context has no pixels, and hasPixels stays false.
HDC GetDC(HWND)
{
    GdiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto dc = std::make_unique<DeviceContext>();
    dc->fromGetDC = true;
    return AddContext(s, std::move(dc));
}

// Answers 0 for an unknown handle, one already released, or a surface context.
int ReleaseDC(HWND, HDC hdc)
{
    GdiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    DeviceContext* dc = FindDC(s, hdc);
    if (dc == nullptr || !dc->fromGetDC)
        return 0;
    RemoveContext(s, hdc);
    return 1;
}

int GetDeviceCaps(HDC hdc, int index)
{
    int bpp = 0, width = 0, height = 0;
    {
        // The lock covers only the reading of the context and is let go before the backend is
        // asked for the desktop.
        GdiState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        DeviceContext* dc = FindDC(s, hdc);
        if (dc == nullptr)
            return 0;
        if (dc->hasPixels) {
            bpp = dc->px.bitsPerPixel;
            width = dc->px.width;
            height = dc->px.height;
        }
    }
    // A context without pixels leaves the depth at 0 and reports the desktop's values instead.
    if (bpp == 0) {
        backend::DesktopInfo desk = backend::GetDesktop();
        bpp = desk.bitsPerPixel;
        width = desk.width;
        height = desk.height;
    }
    bool palette = bpp <= 8;
    switch (index) {
    case DRIVERVERSION: return 0x400;
    case TECHNOLOGY: return DT_RASDISPLAY;
    // 254 / 960 is 25.4 millimetres per 96 dots in whole numbers: 960 pixels give 254, and 1024
    // give 270, rounded down.
    case HORZSIZE: return width * 254 / 960; // millimetres at 96 dots per inch
    case VERTSIZE: return height * 254 / 960;
    case HORZRES: return width;
    case VERTRES: return height;
    case BITSPIXEL: return bpp;
    case PLANES: return 1;
    case NUMBRUSHES:
    case NUMPENS: return -1;
    case NUMFONTS: return 1;
    case NUMCOLORS: return palette ? 20 : -1;
    case RASTERCAPS: return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT | (palette ? RC_PALETTE : 0);
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case SIZEPALETTE: return palette ? 256 : 0;
    case NUMRESERVED: return palette ? 20 : 0;
    case COLORRES: return palette ? 18 : bpp;
    case VREFRESH: return 60;
    default: return 0;
    }
}

namespace {

// Reads or changes one field of a context's state; answers 'failed' for a
// handle that is not a live context.
template <class T, class F>
T WithDC(HDC hdc, T failed, F&& f)
{
    // The lock stays held while f runs and is not recursive, so f must not call a function that
    // takes it again.
    GdiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    DeviceContext* dc = FindDC(s, hdc);
    if (dc == nullptr)
        return failed;
    return f(*dc);
}

} // namespace

int SetBkMode(HDC hdc, int mode)
{
    // Checked before storing, so a bad mode leaves the old one in place. 0 reports failure.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    return WithDC(hdc, 0, [&](DeviceContext& dc) { return std::exchange(dc.bkMode, mode); });
}

int GetBkMode(HDC hdc)
{
    return WithDC(hdc, 0, [](DeviceContext& dc) { return dc.bkMode; });
}

COLORREF SetBkColor(HDC hdc, COLORREF colour)
{
    // Failure is CLR_INVALID and not 0, because 0 is the colour black.
    return WithDC(hdc, CLR_INVALID, [&](DeviceContext& dc) { return std::exchange(dc.bkColour, colour); });
}

COLORREF GetBkColor(HDC hdc)
{
    return WithDC(hdc, CLR_INVALID, [](DeviceContext& dc) { return dc.bkColour; });
}

COLORREF SetTextColor(HDC hdc, COLORREF colour)
{
    return WithDC(hdc, CLR_INVALID, [&](DeviceContext& dc) { return std::exchange(dc.textColour, colour); });
}

COLORREF GetTextColor(HDC hdc)
{
    return WithDC(hdc, CLR_INVALID, [](DeviceContext& dc) { return dc.textColour; });
}

int SetPolyFillMode(HDC hdc, int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    // FillPolygon takes whatever is not WINDING as the even-odd rule, so only the two known modes
    // may be stored.
    return WithDC(hdc, 0, [&](DeviceContext& dc) { return std::exchange(dc.fillMode, mode); });
}

int GetPolyFillMode(HDC hdc)
{
    return WithDC(hdc, 0, [](DeviceContext& dc) { return dc.fillMode; });
}

// Draws fixed-size cells with (x, y) as the top left corner of the first; the current position is
// neither used nor moved. ThreadCheckpoint runs before the lock is taken, as in the other drawing
// calls here.
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR text, int count)
{
    ThreadCheckpoint();
    if (count < 0 || (text == nullptr && count > 0))
        return FALSE;
    return WithDC(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
        if (!dc.hasPixels)
            return TRUE;
        Canvas c(dc.px);
        if (!c.Valid())
            return TRUE;
        uint32_t ink = PackColour(dc.px, dc.textColour);
        uint32_t paper = PackColour(dc.px, dc.bkColour);
        for (int i = 0; i < count; ++i) {
            long long cx = static_cast<long long>(x) + static_cast<long long>(i) * GdiFontWidth;
            // Cells only move right from here, so the rest is off the surface too. A cell off the
            // left edge is skipped instead, as later ones may show.
            if (cx >= c.Width())
                break;
            if (cx + GdiFontWidth <= 0 || static_cast<long long>(y) >= c.Height() ||
                static_cast<long long>(y) + GdiFontHeight <= 0)
                continue;
            // The paper goes down before the ink, or it would cover the glyph. In TRANSPARENT mode
            // the old pixels stay between the strokes.
            if (dc.bkMode == OPAQUE)
                c.Fill(cx, y, cx + GdiFontWidth, static_cast<long long>(y) + GdiFontHeight, paper);
            // Through unsigned char, so that characters above 127 do not turn into negative
            // numbers.
            const uint8_t* rows = GetFontGlyphRows(static_cast<unsigned char>(text[i]));
            for (int r = 0; r < GdiFontHeight; ++r)
                for (int b = 0; b < GdiFontWidth; ++b)
                    if (rows[r] & (0x80u >> b))
                        c.Put(cx + b, static_cast<long long>(y) + r, ink);
        }
        return TRUE;
    });
}

// Every character has the same cell, so the context's font plays no part; the handle only has to
// be live. The text itself is not read.
BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR text, int count, SIZE* size)
{
    if (size == nullptr || count < 0 || (text == nullptr && count > 0))
        return FALSE;
    return WithDC(hdc, FALSE, [&](DeviceContext&) -> BOOL {
        size->cx = count * GdiFontWidth;
        size->cy = GdiFontHeight;
        return TRUE;
    });
}

HPEN CreatePen(int style, int width, COLORREF colour)
{
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return nullptr;
    GdiObj o{ObjKind::Pen};
    o.style = style == PS_NULL ? PS_NULL : PS_SOLID; // dashes draw solid
    // Width 0 and below count as one pixel.
    o.width = std::max(width, 1);
    o.colour = colour;
    GdiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return reinterpret_cast<HPEN>(AddObject(s, o));
}

HBRUSH CreateSolidBrush(COLORREF colour)
{
    GdiObj o{ObjKind::Brush};
    o.colour = colour;
    GdiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return reinterpret_cast<HBRUSH>(AddObject(s, o));
}

HGDIOBJ GetStockObject(int index)
{
    // The bound is the length of the stock table. An index in range without an object gives a null
    // handle.
    if (index < 0 || index >= 18)
        return nullptr;
    GdiState& s = State();
    return reinterpret_cast<HGDIOBJ>(s.stock[index]); // fixed once State() is built
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    GdiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    DeviceContext* dc = FindDC(s, hdc);
    GdiObj* obj = FindObject(s, Id(object));
    // Either handle being unknown leaves the context as it was.
    if (dc == nullptr || obj == nullptr)
        return nullptr;
    // The handle replaced is answered so that the caller can select it back, which it must do
    // before deleting its own object.
    uintptr_t previous = Slot(*dc, obj->kind);
    SelectInto(s, *dc, obj->kind, Id(object));
    return reinterpret_cast<HGDIOBJ>(previous);
}

BOOL DeleteObject(HGDIOBJ object)
{
    GdiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    GdiObj* obj = FindObject(s, Id(object));
    if (obj == nullptr)
        return FALSE;
    if (obj->stock)
        return TRUE;
    // Refusing objects still held by a live context keeps the handles in its slots valid. Select
    // another object or release the context first.
    if (obj->selectedIn > 0)
        return FALSE;
    s.objects.erase(Id(object));
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* points, int count)
{
    ThreadCheckpoint();
    if (points == nullptr || count < 2)
        return FALSE;
    GdiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    DeviceContext* dc = FindDC(s, hdc);
    if (dc == nullptr)
        return FALSE;
    // Canvas has no default constructor, so it is filled with the context's pixels here;
    // PrepareDrawing then sets all three members.
    Drawing d{Canvas(dc->px), nullptr, nullptr};
    if (!PrepareDrawing(s, *dc, d))
        return TRUE;
    // The fill comes first so that the outline lies on top of it.
    if (d.brush != nullptr)
        FillPolygon(d.canvas, points, count, dc->fillMode, PackColour(dc->px, d.brush->colour));
    if (d.pen != nullptr) {
        uint32_t v = PackColour(dc->px, d.pen->colour);
        for (int i = 0; i < count; ++i) {
            const POINT& a = points[i];
            // The remainder joins the last point to the first. Each line leaves out its end point,
            // which the next line draws as its start.
            const POINT& b = points[(i + 1) % count];
            DrawLine(d.canvas, a.x, a.y, b.x, b.y, d.pen->width, v);
        }
        // A degenerate outline (all points equal) still marks its point.
        PenDot(d.canvas, points[0].x, points[0].y, d.pen->width, v);
    }
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    ThreadCheckpoint();
    GdiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    DeviceContext* dc = FindDC(s, hdc);
    if (dc == nullptr)
        return FALSE;
    Drawing d{Canvas(dc->px), nullptr, nullptr};
    if (!PrepareDrawing(s, *dc, d))
        return TRUE;
    // The corners may come in either order. The right and bottom edges are left out, so equal
    // edges draw nothing.
    long long l = std::min(left, right), r = std::max(left, right);
    long long t = std::min(top, bottom), b = std::max(top, bottom);
    if (d.brush != nullptr)
        d.canvas.Fill(l, t, r, b, PackColour(dc->px, d.brush->colour));
    if (d.pen != nullptr) {
        uint32_t v = PackColour(dc->px, d.pen->colour);
        // Caps the frame at half the smaller side, rounded up, so that opposite strips meet
        // without leaving the rectangle. A pen of width 10 on a rectangle 7 by 20 gives 4.
        long long w = std::min<long long>({d.pen->width, (r - l + 1) / 2, (b - t + 1) / 2});
        w = std::max<long long>(w, 1);
        // The frame lies inside the rectangle, as wide as the pen.
        d.canvas.Fill(l, t, r, std::min(t + w, b), v);
        d.canvas.Fill(l, std::max(b - w, t), r, b, v);
        d.canvas.Fill(l, t, std::min(l + w, r), b, v);
        d.canvas.Fill(std::max(r - w, l), t, r, b, v);
    }
    return TRUE;
}

// Only the stored position changes, so this works on contexts without pixels too.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous)
{
    return WithDC(hdc, FALSE, [&](DeviceContext& dc) -> BOOL {
        if (previous != nullptr)
            *previous = dc.pos;
        dc.pos = POINT{x, y};
        return TRUE;
    });
}

BOOL LineTo(HDC hdc, int x, int y)
{
    ThreadCheckpoint();
    GdiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    DeviceContext* dc = FindDC(s, hdc);
    if (dc == nullptr)
        return FALSE;
    POINT from = dc->pos;
    // The position moves even when nothing is drawn, as with a null pen or a screen context. The
    // end pixel is left for the next LineTo to draw as its start.
    dc->pos = POINT{x, y};
    Drawing d{Canvas(dc->px), nullptr, nullptr};
    if (PrepareDrawing(s, *dc, d) && d.pen != nullptr)
        DrawLine(d.canvas, from.x, from.y, x, y, d.pen->width, PackColour(dc->px, d.pen->colour));
    return TRUE;
}

// Uses the brush passed in, not the selected one, and draws no outline. Unlike Rectangle it does
// not swap reversed edges, so such a rectangle paints nothing and still answers 1.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush)
{
    ThreadCheckpoint();
    if (rect == nullptr)
        return 0;
    GdiState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    DeviceContext* dc = FindDC(s, hdc);
    GdiObj* obj = FindObject(s, Id(brush));
    // The kind is checked because the handle may name a live pen, font or palette.
    if (dc == nullptr || obj == nullptr || obj->kind != ObjKind::Brush)
        return 0;
    if (!dc->hasPixels || obj->style == PS_NULL)
        return 1;
    Canvas c(dc->px);
    if (c.Valid())
        c.Fill(rect->left, rect->top, rect->right, rect->bottom, PackColour(dc->px, obj->colour));
    return 1;
}
