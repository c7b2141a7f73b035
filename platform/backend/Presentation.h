// How a frame reaches the window: which way it is presented, where it sits in
// the window, which window pixels a changed part of the frame covers, and the
// scaling of those pixels when no accelerated renderer is worth its cost.
// Plain arithmetic on pixels, without SDL, so that every choice can be tested
// on the dummy drivers.
#pragma once

#include "backend/Backend.h"

#include <cstdint>

namespace backend {

// The ways a frame is presented.
enum class PresentPath {
    Kept,          // no window (the dummy drivers): the frame is kept for tests
    WindowSurface, // written into the window's own pixels and handed to the window system
    Renderer,      // uploaded to a texture that the accelerated renderer scales
};

// What is known of the accelerated renderer: nothing until one was made, then
// whether it draws with a graphics card (Hardware), on the processor
// (Software, as a software OpenGL does), or could not be made at all (None).
enum class Accelerator { Unknown, Software, Hardware, None };

// The accelerated renderer only pays where a graphics card scales the frame;
// a frame shown at its own size, or scaled where the renderer would run on
// the processor anyway, goes through the window's own surface. An unknown
// renderer, needed for a scaled frame, is to be made and asked first.
PresentPath ChoosePresentPath(bool haveWindow, bool scaled, Accelerator accelerator);

// True when a renderer that names itself so draws on the processor.
bool IsSoftwareRendererName(const char* name);

// The part of r inside a width x height frame (empty when none).
FrameRect ClipToFrame(const FrameRect& r, int width, int height);
bool IsEmptyRect(const FrameRect& r);
FrameRect UnionRect(const FrameRect& a, const FrameRect& b);

// Where a frameW x frameH frame sits in a windowW x windowH window: scaled to
// fit with its proportions kept, centred, bars around it.
FrameRect FitFrame(int frameW, int frameH, int windowW, int windowH);

// The window pixels (inside placement) whose nearest frame pixel lies in the
// frame rectangle changed, with the frame of frameW x frameH shown at
// placement. Presenting these after a change covers every window pixel that
// the change can alter.
FrameRect WindowAreaOf(const FrameRect& changed, int frameW, int frameH, const FrameRect& placement);

// Writes the window pixels of area (inside placement) from the frame, each the
// frame pixel nearest to its centre. A pixel depends on its own position only,
// so a part written after a change joins the pixels around it seamlessly.
void ScaleNearest(const uint32_t* frame, int frameW, int frameH, int framePitch, uint32_t* window, int windowPitch,
                  const FrameRect& placement, const FrameRect& area);

} // namespace backend
