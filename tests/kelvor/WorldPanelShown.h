// How much of a world screen panel a frame shows: the share of the panel's
// pixels outside its controls that are the colour of the panel's picture
// there (the demo layout's framed plates, fixtures::WorldPanelBackground).
// A pop-up the area drew over shows little of it.
#pragma once

#include "ui/DkUI.h"

#include "backend/TestHooks.h"
#include "fixtures/WorldLayoutWriter.h"

#include <cstdint>
#include <vector>

namespace worldpanel {

inline double BackgroundShown(const CUILayoutPanel& panel, const testhooks::Frame& frame)
{
    std::vector<RECT> controls;
    for (POSITION pos = panel.m_lControls.GetHeadPosition(); pos != nullptr;) {
        const CUIControl* pControl = panel.m_lControls.GetNext(pos);
        controls.push_back(RECT{pControl->m_nX, pControl->m_nY, pControl->m_nX + pControl->GetWidth(),
                                pControl->m_nY + pControl->GetHeight()});
    }
    long shown = 0;
    long counted = 0;
    for (int32_t y = 0; y < panel.GetHeight(); ++y)
        for (int32_t x = 0; x < panel.GetWidth(); ++x) {
            bool inControl = false;
            for (const RECT& r : controls)
                inControl = inControl || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            const int32_t sx = panel.m_nX + x, sy = panel.m_nY + y;
            if (inControl || sx < 0 || sy < 0 || sx >= frame.width || sy >= frame.height)
                continue;
            ++counted;
            const uint32_t pixel = frame.pixels[size_t(sy) * size_t(frame.width) + size_t(sx)] & 0xFFFFFF;
            shown += pixel == fixtures::WorldPanelBackgroundColour(panel.m_nID, x, y) ? 1 : 0;
        }
    return counted == 0 ? 0.0 : double(shown) / double(counted);
}

} // namespace worldpanel
