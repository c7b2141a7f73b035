// The journal screen's rig, over the party rig (the world screen with
// "AR0100", the shared talk table, party members, drawing by hand).
//
// JournalRigTest writes "GUIJRNL" with its cells and the pictures "DEFAULT"
// and "IMAGE" into the override folder, adds the journal's texts to the
// talk table, makes the journal screen (the application's, which deletes
// it) and one party member, the one the quest checks are read through.
// The definition files are written into the working folder with
// WriteQuests / WriteBeasts (or WriteQuestsText / WriteBeastsText for a
// file as it stands) before StartGame runs the screen's game start; Open
// makes the screen current and activates it. SetGlobal sets a global
// variable. Panel, Control, AreaText, CaptionText, LineIds find things;
// PressKeys, Click (a control's centre) and ClickLine (line n of a text
// area) drive it through the screen's own handlers; RenderFrame draws one
// frame (after AttachDisplay) and PictureName names the bitmap the picture
// holds.
#pragma once

#include "kelvor/gamescreens/SpellRig.h"

#include "game/CVariableHash.h"
#include "gamescreens/VtxScreenJournal.h"

#include "fixtures/JournalLayoutWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class JournalRigTest : public PartyRigTest {
protected:
    void SetUp() override
    {
        PartyRigTest::SetUp();
        if (HasFatalFailure())
            return;
        m_dir.WriteFile("override/GUIJRNL.chu", fixtures::JournalLayoutBytes());
        for (const auto& cell : fixtures::JournalLayoutCells())
            m_dir.WriteFile("override/" + cell.first + ".BAM", cell.second);
        for (const auto& picture : fixtures::JournalPictures())
            m_dir.WriteFile("override/" + picture.first + ".BMP", picture.second);
        IndexFolder(".\\override\\");
        AddTexts(fixtures::JournalTexts());
        m_journal = new CVtxScreenJournal;
        m_app->m_pScreenJournal = m_journal;
        m_member = AddMember();
        ASSERT_NE(m_member, -1);
    }
    void TearDown() override
    {
        DetachDisplay();
        if (m_journal != nullptr)
            m_journal->m_manager.Uninit();
        PartyRigTest::TearDown();
    }

    CVtxScreenJournal& Journal() { return *m_journal; }

    // ---- Files and game state ----
    void WriteQuests(const std::vector<fixtures::QuestDesc>& quests)
    {
        WriteQuestsText(fixtures::QuestsIni(quests));
    }
    void WriteQuestsText(const std::string& text) { m_dir.WriteFile("QUESTS.INI", text); }
    void WriteBeasts(const std::vector<fixtures::BeastDesc>& beasts) { WriteBeastsText(fixtures::BeastIni(beasts)); }
    void WriteBeastsText(const std::string& text) { m_dir.WriteFile("BEAST.INI", text); }
    // A creature of a class named by a text, nothing else set.
    static fixtures::BeastDesc Beast(uint32_t name, int cls = 0)
    {
        fixtures::BeastDesc beast;
        beast.name = name;
        beast.cls = cls;
        return beast;
    }
    // A bitmap "override/<name>.BMP" of one colour.
    void WritePicture(const std::string& name, uint32_t colour)
    {
        m_dir.WriteFile("override/" + name + ".BMP", fixtures::JournalPicture(colour));
        IndexFolder(".\\override\\");
    }
    void StartGame()
    {
        m_journal->OnGameStart();
        ASSERT_TRUE(m_journal->m_manager.m_bLoaded);
    }
    void Open()
    {
        m_app->m_pCurrentScreen.store(m_journal);
        m_journal->OnActivate();
    }
    void SetGlobal(const char* name, int32_t value)
    {
        if (CGameVariable* pVariable = m_game->GetVariables()->FindVariable(name)) {
            pVariable->m_intValue = value;
            return;
        }
        CGameVariable variable;
        variable.SetName(name);
        variable.m_intValue = value;
        ASSERT_TRUE(m_game->GetVariables()->AddVariable(variable));
    }

    // ---- Looking ----
    CUILayoutPanel* Panel(uint32_t id) { return m_journal->m_manager.GetPanel(id); }
    template <class T = CUIControl>
    T* Control(uint32_t panel, uint32_t id)
    {
        return screenrig::ControlOf<T>(*m_journal, panel, id);
    }
    // The strings of a text area joined by '|', each without the blank
    // the area keeps after its last word.
    std::string AreaText(uint32_t panel, uint32_t id)
    {
        CUIControlTextArea* pArea = Control<CUIControlTextArea>(panel, id);
        if (pArea == nullptr)
            return "<no area>";
        std::string out;
        CString label, text;
        for (int32_t n = 0; pArea->GetString(n, label, text); ++n) {
            std::string s = static_cast<LPCSTR>(text);
            while (!s.empty() && s.back() == ' ')
                s.pop_back();
            out += (n == 0 ? "" : "|") + s;
        }
        return out;
    }
    std::string CaptionText(uint32_t panel, uint32_t id)
    {
        return screenrig::CaptionText(Control<CUIControlCaption>(panel, id));
    }
    // The ids stored with the strings of a text area, in order.
    std::vector<int32_t> LineIds(uint32_t panel, uint32_t id)
    {
        std::vector<int32_t> ids;
        CUIControlTextArea* pArea = Control<CUIControlTextArea>(panel, id);
        if (pArea == nullptr)
            return ids;
        for (int32_t n = 0;; ++n) {
            const POSITION pos = pArea->GetStringPosition(n);
            if (pos == nullptr)
                break;
            ids.push_back(pArea->m_pLines->GetAt(pos)->m_nData);
        }
        return ids;
    }
    // Which of panels 0..3 are enabled, as a string of four 0/1.
    std::string EnabledPanels()
    {
        std::string s;
        for (uint32_t id = 0; id <= 3; ++id)
            s += Panel(id) != nullptr && Panel(id)->m_bEnabled ? '1' : '0';
        return s;
    }
    std::string PictureName() { return static_cast<LPCSTR>(m_journal->m_picture.GetResRef().GetString()); }

    // ---- Input ----
    void PressKeys(std::initializer_list<BYTE> keys) { screenrig::PressKeys(*m_journal, keys); }
    void PressKey(BYTE key) { PressKeys({key}); }
    void Click(uint32_t panel, uint32_t id)
    {
        screenrig::ClickAt(*m_journal, fixtures::JournalControlCentre(panel, id));
    }
    // A click on string n of a text area (its first line).
    void ClickLine(uint32_t panel, uint32_t id, int32_t n)
    {
        CUIControlTextArea* pArea = Control<CUIControlTextArea>(panel, id);
        ASSERT_NE(pArea, nullptr);
        const POSITION pos = pArea->GetStringPosition(n);
        ASSERT_NE(pos, nullptr) << "no string " << n;
        const int32_t line = pArea->GetLineIndex(pos) - pArea->GetTopLineIndex();
        const fixtures::LayoutRect panelRect = fixtures::JournalPanelRect(panel);
        screenrig::ClickAt(*m_journal, {panelRect.x + pArea->m_nX + 10,
                                        panelRect.y + pArea->m_nY + line * pArea->m_nLinePitch +
                                            pArea->m_nLinePitch / 2});
    }
    void RenderFrame() { m_journal->Render(); }

    CVtxScreenJournal* m_journal = nullptr;
    int32_t m_member = -1;
};
