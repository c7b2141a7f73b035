// How frames reach the window: the way chosen for each kind of window and
// renderer, the scaling of a changed part that must join the pixels around it,
// and the present that writes only what changed (and nothing when nothing
// did), seen through the backend's present hook and its kept frame.
#include "backend/Backend.h"
#include "backend/Presentation.h"
#include "backend/TestHooks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using backend::Accelerator;
using backend::FrameRect;
using backend::PresentPath;

bool SameRect(const FrameRect& a, const FrameRect& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string Show(const FrameRect& r)
{
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

// The accelerated renderer only where a graphics card scales the frame.
TEST(Presentation, TheWindowsOwnSurfaceUnlessAGraphicsCardScales)
{
    struct Case {
        bool window;
        bool scaled;
        Accelerator accelerator;
        PresentPath path;
    };
    const Case cases[] = {
        {false, false, Accelerator::Unknown, PresentPath::Kept},
        {false, true, Accelerator::Hardware, PresentPath::Kept},
        // At its own size: never the renderer, whatever draws for it.
        {true, false, Accelerator::Unknown, PresentPath::WindowSurface},
        {true, false, Accelerator::Hardware, PresentPath::WindowSurface},
        {true, false, Accelerator::Software, PresentPath::WindowSurface},
        // Scaled: the renderer where a card draws, and one not yet asked is
        // made and asked; a software OpenGL or none at all scales on the
        // window's surface.
        {true, true, Accelerator::Hardware, PresentPath::Renderer},
        {true, true, Accelerator::Unknown, PresentPath::Renderer},
        {true, true, Accelerator::Software, PresentPath::WindowSurface},
        {true, true, Accelerator::None, PresentPath::WindowSurface},
    };
    for (const Case& c : cases)
        EXPECT_EQ(backend::ChoosePresentPath(c.window, c.scaled, c.accelerator), c.path)
            << "window " << c.window << " scaled " << c.scaled << " accelerator " << static_cast<int>(c.accelerator);
}

TEST(Presentation, RenderersOnTheProcessorAreKnownByName)
{
    const std::pair<const char*, bool> cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa DRI swrast", true},
        {"Software Rasterizer", true},
        {"software", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"AMD Radeon RX 580 (polaris10, LLVM 15.0.6, DRM 3.49)", false},
        {"opengl", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& [name, software] : cases)
        EXPECT_EQ(backend::IsSoftwareRendererName(name), software) << (name ? name : "(null)");
}

TEST(Presentation, TheFrameFitsTheWindowWithItsProportions)
{
    struct Case {
        int frameW, frameH, windowW, windowH;
        FrameRect placement;
    };
    const Case cases[] = {
        {1280, 800, 1280, 800, {0, 0, 1280, 800}},     // its own size
        {1280, 800, 1280, 900, {0, 50, 1280, 800}},    // own size, bars above and below
        {1280, 800, 1920, 1080, {96, 0, 1728, 1080}},  // wider window: bars at the sides
        {1280, 800, 640, 400, {0, 0, 640, 400}},       // half
        {4, 3, 1, 1, {0, 0, 1, 1}},                    // never empty
    };
    for (const Case& c : cases) {
        const FrameRect r = backend::FitFrame(c.frameW, c.frameH, c.windowW, c.windowH);
        EXPECT_TRUE(SameRect(r, c.placement)) << c.frameW << "x" << c.frameH << " in " << c.windowW << "x" << c.windowH
                                              << ": " << Show(r);
    }
}

// A frame of distinct pixels, with a part changed to other distinct pixels.
std::vector<uint32_t> FrameOf(int w, int h, uint32_t salt, const FrameRect& part)
{
    std::vector<uint32_t> f(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inPart = x >= part.x && x < part.x + part.width && y >= part.y && y < part.y + part.height;
            f[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>((y << 12) | x) ^ (inPart ? salt : 0u);
        }
    return f;
}

// Scaled on the window's surface, a changed part is scaled alone: the window
// pixels it covers, scaled again, must leave the window exactly as scaling the
// whole new frame would, with no seam or stale pixel at the part's edges.
TEST(Presentation, AScaledChangeLeavesTheWindowAsAWholeScaleWould)
{
    struct Case {
        int frameW, frameH, windowW, windowH;
        FrameRect changed;
    };
    const Case cases[] = {
        {64, 40, 96, 60, {10, 7, 3, 2}},     // enlarged by 1.5
        {64, 40, 200, 90, {0, 0, 1, 1}},     // bars at the sides, the corner pixel
        {64, 40, 40, 25, {63, 39, 1, 1}},    // shrunk: the last pixel
        {64, 40, 131, 83, {20, 5, 30, 33}},  // odd factors, bars
        {64, 40, 64, 40, {31, 0, 2, 40}},    // its own size
        {64, 40, 97, 61, {-5, -5, 9, 9}},    // a part reaching out of the frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowW) + "x" + std::to_string(c.windowH) + " change " + Show(c.changed));
        const FrameRect placement = backend::FitFrame(c.frameW, c.frameH, c.windowW, c.windowH);
        const std::vector<uint32_t> before = FrameOf(c.frameW, c.frameH, 0, {});
        const std::vector<uint32_t> after = FrameOf(c.frameW, c.frameH, 0xABC00000u, c.changed);
        std::vector<uint32_t> window(static_cast<size_t>(c.windowW) * c.windowH, 0xFFFFFFFFu);
        std::vector<uint32_t> want = window;
        backend::ScaleNearest(before.data(), c.frameW, c.frameH, c.frameW, window.data(), c.windowW, placement, placement);
        backend::ScaleNearest(after.data(), c.frameW, c.frameH, c.frameW, want.data(), c.windowW, placement, placement);

        const FrameRect area = backend::WindowAreaOf(c.changed, c.frameW, c.frameH, placement);
        EXPECT_FALSE(backend::IsEmptyRect(area));
        backend::ScaleNearest(after.data(), c.frameW, c.frameH, c.frameW, window.data(), c.windowW, placement, area);
        for (int y = 0; y < c.windowH; ++y)
            for (int x = 0; x < c.windowW; ++x)
                ASSERT_EQ(window[static_cast<size_t>(y) * c.windowW + x], want[static_cast<size_t>(y) * c.windowW + x])
                    << "window pixel " << x << "," << y;
    }
    // Nothing changed, or nothing inside the frame: no window pixel.
    const FrameRect placement{0, 0, 96, 60};
    EXPECT_TRUE(backend::IsEmptyRect(backend::WindowAreaOf({0, 0, 0, 5}, 64, 40, placement)));
    EXPECT_TRUE(backend::IsEmptyRect(backend::WindowAreaOf({64, 0, 5, 5}, 64, 40, placement)));
}

// The headless backend keeps the frame as a window's buffer would: after the
// first frame it asks the writer only for the part that changed, nothing at
// all when nothing did, and the whole frame again whenever its buffer cannot
// hold the frame before (a new size, a window opened).
class ChangedPresent : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(backend::Start());
        testhooks::SetPresentHook([this](int w, int h, const FrameRect& area) {
            sizes.push_back({0, 0, w, h});
            areas.push_back(area);
        });
    }
    void TearDown() override { testhooks::SetPresentHook({}); }

    // Presents source (w x h) with the given changed part; the writer writes
    // exactly the area it is asked for.
    bool Present(const std::vector<uint32_t>& source, int w, int h, const FrameRect* changed)
    {
        struct Job {
            const std::vector<uint32_t>* source;
            int width;
        } job{&source, w};
        return backend::PresentFrameWith(
            w, h, changed,
            [](uint32_t* out, int pitch, const FrameRect& area, void* user) {
                const Job& j = *static_cast<const Job*>(user);
                for (int y = 0; y < area.height; ++y)
                    for (int x = 0; x < area.width; ++x)
                        out[static_cast<ptrdiff_t>(y) * pitch + x] =
                            (*j.source)[static_cast<size_t>(area.y + y) * j.width + area.x + x];
            },
            &job);
    }

    std::vector<FrameRect> sizes;
    std::vector<FrameRect> areas;
};

TEST_F(ChangedPresent, OnlyWhatChangedIsWrittenAndNothingWhenNothingDid)
{
    const int w = 40;
    const int h = 24;
    // A size not presented before: the whole frame, whatever is said changed.
    const std::vector<uint32_t> first = FrameOf(w, h, 0, {});
    const FrameRect small{3, 4, 5, 6};
    ASSERT_TRUE(Present(first, w, h, &small));
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_TRUE(SameRect(areas[0], FrameRect{0, 0, w, h})) << Show(areas[0]);
    EXPECT_EQ(testhooks::CapturedFrame().pixels, first);

    struct Step {
        const char* name;
        FrameRect changed;
        FrameRect written; // empty: nothing presented
    };
    const Step steps[] = {
        {"a small change", {3, 4, 5, 6}, {3, 4, 5, 6}},
        {"a change reaching out of the frame", {35, 20, 10, 10}, {35, 20, 5, 4}},
        {"a change wholly outside", {50, 0, 4, 4}, {}},
        {"nothing changed", {}, {}},
    };
    std::vector<uint32_t> shown = first;
    uint32_t salt = 0x10000000;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        areas.clear();
        // The frame shown, changed in the step's part only.
        std::vector<uint32_t> next = shown;
        const FrameRect part = backend::ClipToFrame(step.changed, w, h);
        salt += 0x01000000;
        for (int y = part.y; y < part.y + part.height; ++y)
            for (int x = part.x; x < part.x + part.width; ++x)
                next[static_cast<size_t>(y) * w + x] ^= salt;
        const uint64_t serial = backend::ShownFrameSerial();
        ASSERT_TRUE(Present(next, w, h, &step.changed));
        if (backend::IsEmptyRect(step.written)) {
            EXPECT_TRUE(areas.empty()) << "a frame with nothing changed was presented";
            EXPECT_EQ(backend::ShownFrameSerial(), serial);
            continue;
        }
        ASSERT_EQ(areas.size(), 1u);
        EXPECT_TRUE(SameRect(areas[0], step.written)) << Show(areas[0]);
        EXPECT_NE(backend::ShownFrameSerial(), serial);
        // The kept frame is the new one: the part written joined to the rest.
        shown = next;
        EXPECT_EQ(testhooks::CapturedFrame().pixels, shown);
    }

    // No part given: the whole frame.
    areas.clear();
    ASSERT_TRUE(Present(first, w, h, nullptr));
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_TRUE(SameRect(areas[0], FrameRect{0, 0, w, h}));

    // Another size, then a window opened: the buffer holds nothing of the
    // frame before, so each next present writes the whole frame.
    const std::vector<uint32_t> other = FrameOf(w / 2, h, 0x5000000, {});
    areas.clear();
    ASSERT_TRUE(Present(other, w / 2, h, &small));
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_TRUE(SameRect(areas[0], FrameRect{0, 0, w / 2, h}));
    ASSERT_TRUE(backend::OpenWindow("Test", 0, 0, w / 2, h, false));
    areas.clear();
    ASSERT_TRUE(Present(other, w / 2, h, &small));
    ASSERT_EQ(areas.size(), 1u);
    EXPECT_TRUE(SameRect(areas[0], FrameRect{0, 0, w / 2, h}));
    EXPECT_EQ(testhooks::CapturedFrame().pixels, other);
    backend::CloseWindow();
}

} // namespace
