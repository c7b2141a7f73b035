// The event feedback a creature shows, made visible to the tests of the code
// that asks for it. While a probe lives, the world screen is the current
// screen, an area of the probe's own is the visible one, and the talk table
// (file 0, which it replaces) gives the protagonist's line of every category
// the text "line <category>" and the casting word the text "Casting". Name
// the creature with Speaker: only a party character's script name has lines.
// The game's "Effect Text Level" is left as it is (the default lets every
// remark and casting line through, not the hit rolls).
#pragma once

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/TalkTableWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

class FeedbackProbe {
public:
    static constexpr const char* kSpeaker = "HERO";
    static constexpr uint32_t kCastingWord = 19278;

    // tlkPath: where the probe writes its talk table (a POSIX path).
    FeedbackProbe(CKelvorDravek& app, CVtxGame& game, const std::string& tlkPath) : m_app(app), m_game(game)
    {
        std::map<uint32_t, std::string> texts = {{kCastingWord, "Casting"}};
        for (int32_t category = 0; category <= 66; ++category) {
            const DWORD ref = game.GetStrrefByName(kSpeaker, category);
            if (ref != 0xFFFFFFFF && ref < 40000)
                texts[ref] = Line(category);
        }
        fixtures::TalkTableWriter tlk;
        for (uint32_t ref = 0; ref <= texts.rbegin()->first; ++ref) {
            const auto found = texts.find(ref);
            tlk.AddEntry(found != texts.end() ? found->second : "");
        }
        EXPECT_TRUE(tlk.WriteTo(tlkPath));
        EXPECT_TRUE(app.m_cTlkTable.AddFile(CString(tlkPath.c_str()), 0, MaleTalkGender, TRUE));

        m_previousWorld = app.m_pScreenWorld;
        m_previousScreen = app.GetCurrentScreen();
        if (app.m_pScreenWorld == nullptr) {
            m_ownWorld = new CZvVtxScreenWorld;
            app.m_pScreenWorld = m_ownWorld;
        }
        app.m_pCurrentScreen.store(app.m_pScreenWorld);

        m_previousVisible = game.m_visibleAreaIndex;
        for (uint8_t slot = 0; slot < CVtxGame::kAreaSlotCount; ++slot) {
            if (game.m_areaSlots[slot] == nullptr) {
                m_slot = slot;
                break;
            }
        }
        EXPECT_GE(m_slot, 0) << "no free area slot";
        if (m_slot >= 0) {
            m_area = new CGameArea(static_cast<uint8_t>(m_slot));
            m_area->game = &game;
            game.m_areaSlots[m_slot] = m_area;
            game.m_visibleAreaIndex = static_cast<uint8_t>(m_slot);
        }
    }
    ~FeedbackProbe()
    {
        if (m_slot >= 0) {
            m_game.m_areaSlots[m_slot] = nullptr;
            delete m_area;
        }
        m_game.m_visibleAreaIndex = m_previousVisible;
        m_app.m_pCurrentScreen.store(m_previousScreen);
        m_app.m_pScreenWorld = m_previousWorld;
        delete m_ownWorld;
    }
    FeedbackProbe(const FeedbackProbe&) = delete;
    FeedbackProbe& operator=(const FeedbackProbe&) = delete;

    static std::string Line(int32_t category) { return "line " + std::to_string(category); }

    // Gives the creature the protagonist's script name.
    static void Speaker(CGameSprite& creature)
    {
        std::memset(creature.m_scriptName, 0, sizeof creature.m_scriptName);
        std::memcpy(creature.m_scriptName, kSpeaker, std::strlen(kSpeaker));
    }
    // The texts shown since the last call, oldest first; with an object id,
    // only those over that object (the others stay for a later call).
    std::vector<std::string> Shown(int32_t ownerId = -1)
    {
        std::vector<std::string> out;
        if (m_area == nullptr)
            return out;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;) {
            const POSITION here = pos;
            CFloatMessage* pText = m_area->floatingTexts.GetNext(pos);
            if (ownerId != -1 && pText->m_objectId != ownerId)
                continue;
            out.push_back(static_cast<LPCSTR>(pText->m_text));
            m_area->floatingTexts.RemoveAt(here);
            delete pText;
        }
        return out;
    }

private:
    CKelvorDravek& m_app;
    CVtxGame& m_game;
    CZvVtxScreenWorld* m_ownWorld = nullptr;
    CZvVtxScreenWorld* m_previousWorld = nullptr;
    CEngineScreen* m_previousScreen = nullptr;
    uint8_t m_previousVisible = 0;
    int32_t m_slot = -1;
    CGameArea* m_area = nullptr;
};
