// What a person sees on the demo road: a screen's or a pop-up's panels on
// their pictures some ticks after they opened, and texts drawn in the glyphs
// of their controls' fonts.
//
// ScreenHolds: Road::kPopupHoldTicks after a screen or pop-up opened, each
// of its panels named still shows at least Road::kPopupShownShare of its
// picture outside its controls (panelshown::BackgroundShown: the demo's
// mosaic, or the plate of a world screen pop-up, WorldPopupHolds); the share
// of each is noted on the road for the test to print.
//
// TextLegible: a control that draws text in a font (a caption, a text
// area or a push button with a label) shows the known text in that font's
// glyphs inside its rectangle (glyphink::FindText). LinesApart: two display
// lines of a text area are drawn one line height of its font apart.
#pragma once

#include "kelvor/GlyphInk.h"
#include "kelvor/PanelShown.h"
#include "kelvor/WorldPanelShown.h"
#include "kelvor/app/PlayThroughRoad.h"

#include "ui/DkUI.h"
#include "ui/controls/Caption.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace playthrough {

namespace roadsight {

// Text is looked for this far around its control, for a glyph that leans
// out of it.
constexpr int32_t kTextMargin = 4;
// A shaded panel's picture shows between the black dots of its stipple.
constexpr double kShadedShownShare = 0.4;

// The font a text control draws in, or null for another control.
inline CCellFont* ControlFont(CUIControl& control)
{
    if (auto* pCaption = dynamic_cast<CUIControlCaption*>(&control))
        return &pCaption->m_cFont;
    if (auto* pArea = dynamic_cast<CUIControlTextArea*>(&control))
        return &pArea->m_cTextFont;
    if (auto* pButton = dynamic_cast<CUIControlPushButton*>(&control))
        return &pButton->m_font;
    return nullptr;
}

inline std::string NoControl(const std::string& what, uint32_t panel, uint32_t control)
{
    return "the " + what + " has no control " + std::to_string(control) + " on panel " + std::to_string(panel);
}

// What the last frame shows of an ink inside a control's rectangle.
enum class Sight { NoControl, Unseen, Seen };

// Looks for the ink in the last frame inside the control's rectangle and
// kTextMargin around it, its box's top at row fromRow or lower; found is
// where it is seen.
inline Sight LookInControl(CUIManager& manager, uint32_t panel, uint32_t control, const glyphink::Ink& ink,
                           glyphink::Found& found, bool shaded = false, int32_t fromRow = INT32_MIN)
{
    RECT rect{};
    if (!Road::ControlRect(manager, panel, control, rect))
        return Sight::NoControl;
    InflateRect(&rect, kTextMargin, kTextMargin);
    rect.top = std::max<LONG>(rect.top, fromRow);
    return glyphink::FindText(testhooks::CapturedFrame(), rect, ink, found, shaded) ? Sight::Seen : Sight::Unseen;
}

} // namespace roadsight

// A line of text as it is read off the screen: without the blanks at
// either end (and a line break's carriage return), which draw nothing.
inline std::string TrimmedLine(std::string line)
{
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
    return line;
}

// Where to look for a panel's picture: the demo's mosaics, or the world
// screen's plates.
enum class PanelPictures { DemoMosaics, WorldPlates };

// kPopupHoldTicks on, each named panel of the manager shows its picture;
// "" or what went wrong. The shares are noted on the road as "what/panel".
inline std::string ScreenHolds(Road& road, CUIManager& manager, std::initializer_list<uint32_t> panels,
                               const std::string& what, PanelPictures pictures = PanelPictures::DemoMosaics)
{
    road.Tick(Road::kPopupHoldTicks);
    const testhooks::Frame frame = testhooks::CapturedFrame();
    for (uint32_t id : panels) {
        CUILayoutPanel* pPanel = manager.GetPanel(id);
        if (pPanel == nullptr)
            return "the " + what + " has no panel " + std::to_string(id);
        if (!pPanel->m_bVisible)
            return "the " + what + "'s panel " + std::to_string(id) + " is hidden";
        const panelshown::Picture plate =
            pictures == PanelPictures::WorldPlates ? worldpanel::PlatePicture(*pPanel) : panelshown::Picture{};
        const panelshown::Picture* pPicture =
            pictures == PanelPictures::WorldPlates ? &plate : panelshown::DemoPanelPicture(*pPanel);
        const panelshown::Shares shares = panelshown::BackgroundShown(*pPanel, frame, pPicture);
        // A panel the screen made inactive (a spell book of a class the
        // character is not) is meant to be seen shaded.
        const bool shaded = pPanel->m_bActive == 0;
        const double shown = shaded ? shares.pictureOrBlack : shares.picture;
        road.NoteShare(what + " panel " + std::to_string(id) + (shaded ? " (shaded)" : ""), shown);
        // The stipple leaves every other pixel of the picture: a panel left
        // black is no shaded panel.
        if (shaded && shares.picture < roadsight::kShadedShownShare) {
            road.CaptureDrawn(("hidden-" + what).c_str(), RECT{0, 0, 1, 1});
            return "the " + what + "'s shaded panel " + std::to_string(id) + " shows " +
                   std::to_string(int(shares.picture * 100)) + " % of its picture between the shade's dots";
        }
        if (shown < Road::kPopupShownShare) {
            road.CaptureDrawn(("hidden-" + what).c_str(), RECT{0, 0, 1, 1});
            return "the " + what + "'s panel " + std::to_string(id) + " shows " + std::to_string(int(shown * 100)) +
                   " % of its picture " + std::to_string(Road::kPopupHoldTicks) + " ticks after it opened";
        }
    }
    return "";
}

// kPopupHoldTicks on, the world screen's pop-up panel still shows its
// plate (ScreenHolds); "" or what went wrong.
inline std::string WorldPopupHolds(Road& road, uint32_t panel, const std::string& what)
{
    return ScreenHolds(road, road.World().m_manager, {panel}, what, PanelPictures::WorldPlates);
}

// Where TextLegible saw a line: its ink box (Found), the line's top (the
// box's top less the ink's offset below it) and its font's line height.
struct LineSeen {
    glyphink::Found found;
    int32_t top = 0;
    int32_t height = 0;
};

// The last frame shows the text in the glyphs of the control's font inside
// the control's rectangle, the line's top at row fromTop or lower; "" or
// what went wrong. pSeen is where.
inline std::string TextLegible(CUIManager& manager, uint32_t panel, uint32_t control, const std::string& text,
                               const std::string& what, LineSeen* pSeen = nullptr, int32_t fromTop = INT32_MIN)
{
    using namespace roadsight;
    CUILayoutPanel* pPanel = manager.GetPanel(panel);
    CUIControl* pControl = pPanel != nullptr ? pPanel->GetControl(control) : nullptr;
    if (pControl == nullptr)
        return NoControl(what, panel, control);
    CCellFont* pControlFont = ControlFont(*pControl);
    if (pControlFont == nullptr)
        return "the " + what + "'s control " + std::to_string(control) + " draws no text";
    const std::string font = static_cast<LPCSTR>(pControlFont->GetResourceName().GetString());
    CCellFont cFont;
    cFont.SetResource(CResourceName(font.c_str()));
    const glyphink::Ink ink = glyphink::TextInk(cFont, text);
    if (ink.Empty())
        return "the font " + font + " of the " + what + " draws no ink for \"" + text + "\"";
    const int32_t fromRow = fromTop == INT32_MIN ? INT32_MIN : fromTop + ink.top;
    glyphink::Found found;
    switch (LookInControl(manager, panel, control, ink, found, pPanel->m_bActive == 0, fromRow)) {
    case Sight::NoControl:
        return NoControl(what, panel, control);
    case Sight::Unseen:
        return "the " + what + " does not show \"" + text + "\" in the glyphs of " + font;
    case Sight::Seen:
        break;
    }
    if (pSeen != nullptr)
        *pSeen = LineSeen{found, found.y - ink.top, cFont.GetBaseline(FALSE)};
    return "";
}

// The last frame shows the text in the glyphs of the named font inside the
// control's rectangle (a control that draws texts of its own in a font the
// layout does not name, as the world map's area captions); "" or what went
// wrong.
inline std::string FontTextLegible(Road& road, CUIManager& manager, uint32_t panel, uint32_t control,
                                   const char* font, const std::string& text, const std::string& what)
{
    using namespace roadsight;
    glyphink::Found found;
    switch (LookInControl(manager, panel, control, glyphink::TextInk(font, text), found)) {
    case Sight::NoControl:
        return NoControl(what, panel, control);
    case Sight::Unseen:
        return "the " + what + " does not show \"" + text + "\" in the glyphs of " + font;
    case Sight::Seen:
        break;
    }
    road.NoteLegible(what + ": \"" + text + "\"");
    return "";
}

// The last frame shows the label painted on a button's picture in the
// glyphs of the typeface it is painted in, inside the button's rectangle;
// "" or what went wrong.
inline std::string PaintedLabelLegible(Road& road, CUIManager& manager, uint32_t panel, uint32_t control,
                                       const std::string& text, fixtures::Typeface face, int pixelSize,
                                       const std::string& what)
{
    using namespace roadsight;
    glyphink::Found found;
    switch (LookInControl(manager, panel, control, glyphink::PaintedInk(face, pixelSize, text), found)) {
    case Sight::NoControl:
        return NoControl(what, panel, control);
    case Sight::Unseen:
        return "the " + what + "'s button " + std::to_string(control) + " does not show \"" + text + "\"";
    case Sight::Seen:
        break;
    }
    road.NoteLegible(what + ": \"" + text + "\" (button " + std::to_string(control) + ")");
    return "";
}

// Every caption and push button of the named panels that shows text, line
// by line, and the first visible line of every text area there, drawn in
// the glyphs of its font; at least one text must be there. The texts found
// are noted on the road. "" or what went wrong.
inline std::string LabelsLegible(Road& road, CUIManager& manager, std::initializer_list<uint32_t> panels,
                                 const std::string& what)
{
    int checked = 0;
    for (uint32_t id : panels) {
        CUILayoutPanel* pPanel = manager.GetPanel(id);
        if (pPanel == nullptr || !pPanel->m_bVisible)
            continue;
        for (POSITION pos = pPanel->m_lControls.GetHeadPosition(); pos != nullptr;) {
            CUIControl* pControl = pPanel->m_lControls.GetNext(pos);
            std::vector<std::string> lines;
            auto* pCaption = dynamic_cast<CUIControlCaption*>(pControl);
            auto* pButton = dynamic_cast<CUIControlPushButton*>(pControl);
            if (pCaption != nullptr || (pButton != nullptr && pButton->m_bVisible)) {
                std::string text = static_cast<LPCSTR>(pCaption != nullptr ? pCaption->m_sText : pButton->m_sText);
                for (size_t at = 0; at <= text.size();) {
                    const size_t end = std::min(text.find('\n', at), text.size());
                    lines.push_back(TrimmedLine(text.substr(at, end - at)));
                    at = end + 1;
                }
            } else if (auto* pArea = dynamic_cast<CUIControlTextArea*>(pControl)) {
                POSITION line = pArea->m_pLines != nullptr ? pArea->m_posTopLine : nullptr;
                if (line != nullptr)
                    lines.push_back(TrimmedLine(static_cast<LPCSTR>(pArea->m_pLines->GetNext(line)->m_sText)));
            }
            for (const std::string& line : lines) {
                if (line.empty())
                    continue;
                if (std::string error = TextLegible(manager, id, pControl->m_nID, line, what); !error.empty()) {
                    road.CaptureDrawn(("unreadable-" + what).c_str(), RECT{0, 0, 1, 1});
                    return error;
                }
                road.NoteLegible(what + ": \"" + line + "\"");
                ++checked;
            }
        }
    }
    if (checked == 0)
        return "the " + what + " shows no text to read";
    return "";
}

// Two display lines of a text area, the first visible one and the next,
// are drawn in the glyphs of its text font one line height of that font
// apart; "" or what went wrong. The second is looked for below the first
// line's top, so that a second line that the first one holds is not found
// there.
inline std::string LinesApart(CUIManager& manager, uint32_t panel, uint32_t control, const std::string& what)
{
    CUILayoutPanel* pPanel = manager.GetPanel(panel);
    auto* pArea = pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(control)) : nullptr;
    if (pArea == nullptr || pArea->m_pLines == nullptr)
        return "the " + what + " has no text area " + std::to_string(control);
    // The first two neighbouring visible lines that both hold text.
    std::string lines[2];
    int16_t shown = 0;
    for (POSITION pos = pArea->m_posTopLine; pos != nullptr && shown < pArea->GetVisibleLines(); ++shown) {
        lines[0] = lines[1];
        lines[1] = TrimmedLine(static_cast<LPCSTR>(pArea->m_pLines->GetNext(pos)->m_sText));
        if (shown > 0 && !lines[0].empty() && !lines[1].empty() && lines[0] != lines[1])
            break;
    }
    if (lines[0].empty() || lines[1].empty() || lines[0] == lines[1])
        return "the " + what + " shows no two neighbouring lines of text";
    LineSeen seen[2];
    if (std::string error = TextLegible(manager, panel, control, lines[0], what, &seen[0]); !error.empty())
        return error;
    if (std::string error = TextLegible(manager, panel, control, lines[1], what, &seen[1], seen[0].top + 1);
        !error.empty())
        return error;
    const int32_t step = seen[0].height;
    if (seen[1].top - seen[0].top != step)
        return "the " + what + "'s lines \"" + lines[0] + "\" and \"" + lines[1] + "\" are drawn " +
               std::to_string(seen[1].top - seen[0].top) + " pixels apart, not the line height " +
               std::to_string(step);
    return "";
}

} // namespace playthrough
