// What the game's feedback shows a person: the lines it queues for the
// message panel (a string line, or a talk-table line named by its reference)
// in the feedback colour, and the remarks that float over a creature.
// Feedback shows only while the world screen is the current screen and the
// options let it through; ShowFeedbackOnWorld arranges both (with a world
// screen of the application's own where it has none).
#pragma once

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/TalkTableWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace feedbacktest {

// The colour of the feedback's panel lines, and its bit of the effect-text
// option.
constexpr DWORD kPanelColor = 0xC8FFC8;
constexpr int32_t kFeedbackTextBit = 0x10;

inline void ShowFeedbackOnWorld(CKelvorDravek& app)
{
    if (app.m_pScreenWorld == nullptr)
        app.m_pScreenWorld = new CZvVtxScreenWorld;
    app.m_pCurrentScreen.store(app.m_pScreenWorld);
    app.m_pVtxGame->m_options.effectTextLevel |= kFeedbackTextBit;
}

// The feedback lines queued for the message panel, oldest first: a string
// line as its text, a talk-table line as "#" and its reference.
inline std::vector<std::string> PanelLines(CKelvorDravek& app)
{
    std::vector<std::string> lines;
    auto& list = app.m_cMessageQueue.m_list;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        auto* pMessage = static_cast<CMessage*>(list.GetNext(pos));
        if (auto* pString = dynamic_cast<CMessageDisplayString*>(pMessage)) {
            if (pString->m_textColor == kPanelColor)
                lines.emplace_back(static_cast<LPCSTR>(pString->m_text));
        } else if (auto* pText = dynamic_cast<CMessageDisplayText*>(pMessage)) {
            if (pText->m_textColor == kPanelColor)
                lines.push_back("#" + std::to_string(pText->m_textRef));
        }
    }
    return lines;
}

// For a game without a talk table: one of empty lines, as far as the
// feedback's lines and the time units it tells reach, so that a number's
// line is the number alone.
inline void InstallEmptyTalkTable(CKelvorDravek& app, const fixtures::TempFolder& dir)
{
    fixtures::TalkTableWriter tlk;
    for (int i = 0; i <= 19320; ++i)
        tlk.AddEntry("");
    ASSERT_TRUE(tlk.WriteTo(dir / "feedback.tlk"));
    ASSERT_TRUE(app.m_cTlkTable.AddFile(CString((dir / "feedback.tlk").c_str()), 0, MaleTalkGender, TRUE));
}

// The texts floating over one object in an area, oldest first.
inline std::vector<std::string> Remarks(CGameArea& area, int32_t objectId)
{
    std::vector<std::string> texts;
    for (POSITION pos = area.floatingTexts.GetHeadPosition(); pos != nullptr;) {
        CFloatMessage* pText = area.floatingTexts.GetNext(pos);
        if (pText->GetObjectId() == objectId)
            texts.emplace_back(static_cast<LPCSTR>(pText->GetText()));
    }
    return texts;
}

} // namespace feedbacktest
