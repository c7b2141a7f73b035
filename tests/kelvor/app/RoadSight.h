// What a person sees on the demo road: a screen's or a pop-up's panels on
// their pictures some ticks after they opened, and texts drawn in the glyphs
// of their controls' fonts.
//
// ScreenHolds: Road::kPopupHoldTicks after a screen or pop-up opened, each
// of its panels named still shows at least Road::kPopupShownShare of its
// picture outside its controls (panelshown::BackgroundShown); the share of
// each is noted on the road for the test to print.
//
// TextLegible: a control that draws text in a font (a caption, a text
// area or a push button with a label) shows the known text in that font's glyphs inside its rectangle
// (glyphink::FindText). LinesApart: two display lines of a text area are
// drawn one line height of its font apart.
#pragma once

#include "kelvor/GlyphInk.h"
#include "kelvor/PanelShown.h"
#include "kelvor/app/PlayThroughRoad.h"

#include "ui/DkUI.h"
#include "ui/controls/Caption.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"

#include <algorithm>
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

} // namespace roadsight

// kPopupHoldTicks on, each named panel of the manager shows its picture;
// "" or what went wrong. The shares are noted on the road as "what/panel".
inline std::string ScreenHolds(Road& road, CUIManager& manager, std::initializer_list<uint32_t> panels,
                               const std::string& what)
{
    road.Tick(Road::kPopupHoldTicks);
    const testhooks::Frame frame = testhooks::CapturedFrame();
    for (uint32_t id : panels) {
        CUILayoutPanel* pPanel = manager.GetPanel(id);
        if (pPanel == nullptr)
            return "the " + what + " has no panel " + std::to_string(id);
        if (!pPanel->m_bVisible)
            return "the " + what + "'s panel " + std::to_string(id) + " is hidden";
        // A panel the screen made inactive (a spell book of a class the
        // character is not) is meant to be seen shaded.
        const bool shaded = pPanel->m_bActive == 0;
        const double shown = panelshown::BackgroundShown(*pPanel, frame, shaded);
        road.NoteShare(what + " panel " + std::to_string(id) + (shaded ? " (shaded)" : ""), shown);
        // The stipple leaves every other pixel of the picture: a panel left
        // black is no shaded panel.
        const double bare = shaded ? panelshown::BackgroundShown(*pPanel, frame) : shown;
        if (shaded && bare < roadsight::kShadedShownShare) {
            road.CaptureDrawn(("hidden-" + what).c_str(), RECT{0, 0, 1, 1});
            return "the " + what + "'s shaded panel " + std::to_string(id) + " shows " +
                   std::to_string(int(bare * 100)) + " % of its picture between the shade's dots";
        }
        if (shown < Road::kPopupShownShare) {
            road.CaptureDrawn(("hidden-" + what).c_str(), RECT{0, 0, 1, 1});
            return "the " + what + "'s panel " + std::to_string(id) + " shows " + std::to_string(int(shown * 100)) +
                   " % of its picture " + std::to_string(Road::kPopupHoldTicks) + " ticks after it opened";
        }
    }
    return "";
}

// The last frame shows the text in the glyphs of the control's font inside
// the control's rectangle; "" or what went wrong. found is where.
inline std::string TextLegible(CUIManager& manager, uint32_t panel, uint32_t control, const std::string& text,
                               const std::string& what, glyphink::Found* pFound = nullptr)
{
    using namespace roadsight;
    CUILayoutPanel* pPanel = manager.GetPanel(panel);
    CUIControl* pControl = pPanel != nullptr ? pPanel->GetControl(control) : nullptr;
    if (pControl == nullptr)
        return "the " + what + " has no control " + std::to_string(control) + " on panel " + std::to_string(panel);
    CCellFont* pFont = ControlFont(*pControl);
    if (pFont == nullptr)
        return "the " + what + "'s control " + std::to_string(control) + " draws no text";
    const std::string font = static_cast<LPCSTR>(pFont->GetResourceName().GetString());
    const glyphink::Ink ink = glyphink::TextInk(font.c_str(), text);
    if (ink.Empty())
        return "the font " + font + " of the " + what + " draws no ink for \"" + text + "\"";
    RECT rect{};
    Road::ControlRect(manager, panel, control, rect);
    InflateRect(&rect, kTextMargin, kTextMargin);
    glyphink::Found found;
    if (!glyphink::FindText(testhooks::CapturedFrame(), rect, ink, found, pPanel->m_bActive == 0))
        return "the " + what + " does not show \"" + text + "\" in the glyphs of " + font;
    if (pFound != nullptr)
        *pFound = found;
    return "";
}

// The last frame shows the text in the glyphs of the named font inside the
// control's rectangle (a control that draws texts of its own in a font the
// layout does not name, as the world map's area captions); "" or what went
// wrong.
inline std::string FontTextLegible(Road& road, CUIManager& manager, uint32_t panel, uint32_t control,
                                   const char* font, const std::string& text, const std::string& what)
{
    RECT rect{};
    if (!Road::ControlRect(manager, panel, control, rect))
        return "the " + what + " has no control " + std::to_string(control) + " on panel " + std::to_string(panel);
    InflateRect(&rect, roadsight::kTextMargin, roadsight::kTextMargin);
    const glyphink::Ink ink = glyphink::TextInk(font, text);
    glyphink::Found found;
    if (ink.Empty() || !glyphink::FindText(testhooks::CapturedFrame(), rect, ink, found))
        return "the " + what + " does not show \"" + text + "\" in the glyphs of " + font;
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
    RECT rect{};
    if (!Road::ControlRect(manager, panel, control, rect))
        return "the " + what + " has no control " + std::to_string(control) + " on panel " + std::to_string(panel);
    InflateRect(&rect, roadsight::kTextMargin, roadsight::kTextMargin);
    glyphink::Found found;
    if (!glyphink::FindText(testhooks::CapturedFrame(), rect, glyphink::PaintedInk(face, pixelSize, text), found))
        return "the " + what + "'s button " + std::to_string(control) + " does not show \"" + text + "\"";
    road.NoteLegible(what + ": \"" + text + "\" (button " + std::to_string(control) + ")");
    return "";
}

// Every caption and push button of the named panels that shows text, line
// by line, and the first visible line of every text area there, drawn in
// the glyphs of its font; at least one text must be there. The texts found are noted on the
// road. "" or what went wrong.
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
                    lines.push_back(text.substr(at, end - at));
                    at = end + 1;
                }
            } else if (auto* pArea = dynamic_cast<CUIControlTextArea*>(pControl)) {
                POSITION line = pArea->m_pLines != nullptr ? pArea->m_posTopLine : nullptr;
                if (line != nullptr)
                    lines.push_back(static_cast<LPCSTR>(pArea->m_pLines->GetNext(line)->m_sText));
            }
            for (std::string& line : lines) {
                while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
                    line.pop_back();
                while (!line.empty() && line.front() == ' ')
                    line.erase(0, 1);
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
// apart; "" or what went wrong.
inline std::string LinesApart(CUIManager& manager, uint32_t panel, uint32_t control, const std::string& what)
{
    CUILayoutPanel* pPanel = manager.GetPanel(panel);
    auto* pArea = pPanel != nullptr ? dynamic_cast<CUIControlTextArea*>(pPanel->GetControl(control)) : nullptr;
    if (pArea == nullptr || pArea->m_pLines == nullptr)
        return "the " + what + " has no text area " + std::to_string(control);
    // The first two neighbouring visible lines that both hold text.
    std::string lines[2];
    const auto trimmed = [](CUITextAreaLine* pLine) {
        std::string text = static_cast<LPCSTR>(pLine->m_sText);
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return text;
    };
    int16_t seen = 0;
    for (POSITION pos = pArea->m_posTopLine; pos != nullptr && seen < pArea->GetVisibleLines(); ++seen) {
        lines[0] = lines[1];
        lines[1] = trimmed(pArea->m_pLines->GetNext(pos));
        if (seen > 0 && !lines[0].empty() && !lines[1].empty() && lines[0] != lines[1])
            break;
    }
    if (lines[0].empty() || lines[1].empty() || lines[0] == lines[1])
        return "the " + what + " shows no two neighbouring lines of text";
    const std::string font = static_cast<LPCSTR>(pArea->m_cTextFont.GetResourceName().GetString());
    glyphink::Found found[2];
    int32_t tops[2] = {};
    for (int n = 0; n < 2; ++n) {
        if (std::string error = TextLegible(manager, panel, control, lines[n], what, &found[n]); !error.empty())
            return error;
        tops[n] = found[n].y - glyphink::TextInk(font.c_str(), lines[n]).top;
    }
    CCellFont cFont;
    cFont.SetResource(CResourceName(font.c_str()));
    const int32_t step = cFont.GetBaseline(FALSE);
    if (tops[1] - tops[0] != step)
        return "the " + what + "'s lines \"" + lines[0] + "\" and \"" + lines[1] + "\" are drawn " +
               std::to_string(tops[1] - tops[0]) + " pixels apart, not the line height " + std::to_string(step);
    return "";
}

} // namespace playthrough
