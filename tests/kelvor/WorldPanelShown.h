// The picture of a world screen panel as the demo layout draws it (its
// framed plates, fixtures::WorldPanelBackground), for
// panelshown::BackgroundShown: a pop-up the area drew over shows little of
// it.
#pragma once

#include "kelvor/PanelShown.h"

#include "ui/DkUI.h"

#include "fixtures/WorldLayoutWriter.h"

#include <algorithm>
#include <cstdint>

namespace worldpanel {

// The panel's plate, the panel's size.
inline panelshown::Picture PlatePicture(const CUILayoutPanel& panel)
{
    panelshown::Picture picture;
    picture.width = panel.GetWidth();
    picture.height = panel.GetHeight();
    picture.colours.reserve(size_t(std::max(picture.width, 0)) * size_t(std::max(picture.height, 0)));
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x)
            picture.colours.push_back(fixtures::WorldPanelBackgroundColour(panel.m_nID, x, y));
    return picture;
}

} // namespace worldpanel
