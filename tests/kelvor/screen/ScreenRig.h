// What the screen rigs set up alike: a talk table with the texts (and the
// spoken sounds) their screens read, and a visible area of 2560 x 1440 seen
// through the 1280 x 727 view, with a search map and fog map over the whole
// of it. A look into the game's message queue, a screen's ticks, the
// finding of its controls, the reading of captions and text areas, the key
// presses and the mouse clicks every screen rig makes alike.
#pragma once

#include "kelvor/area/AreaGameTest.h"

#include "area/Vantorix.h"
#include "game/CSelectionGroup.h"
#include "message/CMessage.h"
#include "object/CGameItemList.h"
#include "screen/CGameScreen.h"
#include "ui/controls/Caption.h"
#include "ui/controls/TextArea.h"

#include "fixtures/ScreenLayoutCommon.h"
#include "fixtures/SoundResourceWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/WorldLayoutWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace screenrig {

// A screen the tested screen switches to: it counts its activations and
// leaves without touching a layout of its own.
template <class Screen>
class ScreenProbe : public Screen {
public:
    void OnActivate() override { ++m_activations; }
    void OnDeactivate() override {}
    void OnLeave() override {}
    int m_activations = 0;
};

// The messages of one kind in the queue, oldest first.
template <class T>
std::vector<T*> QueuedOf(CMessageQueue& queue)
{
    std::vector<T*> found;
    for (POSITION pos = queue.m_list.GetHeadPosition(); pos != nullptr;)
        if (auto* pMessage = dynamic_cast<T*>(queue.m_list.GetNext(pos)))
            found.push_back(pMessage);
    return found;
}

// n ticks of a screen as the frame gives them: the queued messages run,
// then the screen's UpdateAsync.
inline void Tick(CMessageQueue& queue, CEngineScreen& screen, int n)
{
    for (int i = 0; i < n; ++i) {
        queue.RunMessages();
        screen.UpdateAsync();
    }
}

// A control of a screen's layout as a T: null when the panel or the id is
// not there, or the control is of another kind.
template <class T>
T* ControlOf(CGameScreen& screen, uint32_t panel, uint32_t id)
{
    CUILayoutPanel* pPanel = screen.m_manager.GetPanel(panel);
    return pPanel == nullptr ? nullptr : dynamic_cast<T*>(pPanel->GetControl(id));
}

// A caption's text ("<no caption>" when it is missing).
inline std::string CaptionText(CUIControlCaption* pCaption)
{
    if (pCaption == nullptr)
        return "<no caption>";
    CString text;
    pCaption->GetText(text);
    return static_cast<LPCSTR>(text);
}

// A text area's strings joined by '|' ("<no area>" when it is missing).
inline std::string AreaText(CUIControlTextArea* pArea)
{
    if (pArea == nullptr)
        return "<no area>";
    std::string out;
    CString label, text;
    for (int32_t n = 0; pArea->GetString(n, label, text); ++n)
        out += (n == 0 ? "" : "|") + std::string(static_cast<LPCSTR>(text));
    return out;
}

// One tick's keys, as the frame hands them over.
inline void PressKeys(CEngineScreen& screen, std::initializer_list<BYTE> keys)
{
    BYTE* pBuffer = screen.GetKeyBuffer();
    ASSERT_NE(pBuffer, nullptr) << "the screen has no key buffer";
    SHORT n = 0;
    for (BYTE key : keys)
        pBuffer[n++] = key;
    screen.OnKeysPressed(n);
}

// The screen's own mouse handlers at a point (a control's centre).
inline void ClickAt(CEngineScreen& screen, const fixtures::LayoutPoint& pt)
{
    screen.OnLButtonDown(pt.x, pt.y);
    screen.OnLButtonUp(pt.x, pt.y);
}
inline void RightClickAt(CEngineScreen& screen, const fixtures::LayoutPoint& pt)
{
    screen.OnRButtonDown(pt.x, pt.y);
    screen.OnRButtonUp(pt.x, pt.y);
}

} // namespace screenrig

class ScreenRigTest : public AreaGameTest {
protected:
    // The area's size in search-map cells of 16 x 12 pixels.
    static constexpr int32_t kCellsX = 160;
    static constexpr int32_t kCellsY = 120;
    static constexpr RECT kViewRect = {0, 0, 1280, 727};

    // The talk table "dialog.tlk" with texts, entry by entry up to the last
    // one (an entry without a text is empty); the world screen's spoken
    // texts carry their sounds, which go into the override folder.
    void InstallTalkTable(const std::map<uint32_t, std::string>& texts)
    {
        const auto& sounds = fixtures::WorldTextSounds();
        fixtures::TalkTableWriter tlk;
        const uint32_t last = texts.rbegin()->first;
        for (uint32_t n = 0; n <= last; ++n) {
            const auto text = texts.find(n);
            const auto sound = sounds.find(n);
            if (sound != sounds.end())
                tlk.AddEntry(fixtures::TalkTableWriter::HasText | fixtures::TalkTableWriter::HasSound, sound->second,
                             0, 0, text != texts.end() ? text->second : std::string());
            else
                tlk.AddEntry(text != texts.end() ? text->second : std::string());
        }
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
        for (const auto& sound : sounds)
            m_dir.WriteFile("override/" + sound.second + ".WAV",
                            fixtures::RiffWaveWriter()
                                .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                .AddChunk("data", std::string(2000, '\x11'))
                                .Bytes());
    }
    // A search map and fog map over the whole area, seen everywhere.
    void SetUpArea()
    {
        CSearchBitmap& map = m_area->searchMap;
        map.width = kCellsX;
        map.height = kCellsY;
        map.cellFlags = new uint8_t[kCellsX * kCellsY]();
        m_area->occupancy = new uint8_t[kCellsX * kCellsY / 2]();
        m_area->viewport.worldWidth = kCellsX * CSelectionGroup::CellWidth;
        m_area->viewport.worldHeight = kCellsY * CSelectionGroup::CellHeight;
        m_area->viewport.viewRect = kViewRect;
        m_area->visibility.Init(m_area);
        m_area->markerObject = CGameItemList::Create();
        ASSERT_NE(m_area->markerObject, nullptr);
    }
};
