// What the effect tests share: a game-state object with its registry and a
// clock the test sets by hand (no path-search thread), one area with a search
// map, creatures built from creature files, setters for the base record and
// the derived statistics, effects built from records, test effect classes
// whose work a test gives (a cure-like body that removes an opcode from the
// list whose pass runs it, a body that calls a function), talk-table texts
// and the "EFFTEXT" table, and a view of the queued messages and of the
// world screen the effects reach.
#pragma once

#include "effect/CGameEffect.h"
#include "effect/EffectOpcodes.h"

#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/CreatureWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "fixtures/TwoDaWriter.h"
#include "kelvor/AreaObjects.h"
#include "kelvor/creature/CreatureAreaTest.h"
#include "kelvor/creature/TestAnimationType.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace efftest {

// An effect whose body is a function the test gives (the stand-in for an
// opcode whose class comes later, or for a body with a side effect the test
// needs). It counts its body runs and both activation hooks; its copy shares
// the function.
class FunctionEffect : public CGameEffect {
public:
    using Body = std::function<int32_t(FunctionEffect& self, CGameSprite* target)>;

    FunctionEffect(const CGameEffectRecord& record, Body body)
        : CGameEffect(record, {-1, -1}, -1, {-1, -1}), m_body(std::move(body))
    {
    }

    CGameEffect* Copy() override
    {
        CGameEffectRecord* pRecord = GetRecord();
        FunctionEffect* pCopy = new FunctionEffect(*pRecord, m_body);
        delete pRecord;
        pCopy->source = source;
        pCopy->sourceId = sourceId;
        pCopy->targetPoint = targetPoint;
        return pCopy;
    }
    int32_t ApplyEffect(CGameSprite* target) override
    {
        ++m_applied;
        return m_body ? m_body(*this, target) : 1;
    }
    void OnActivate(CGameSprite* /*target*/) override { ++m_activated; }
    void OnActivateLate(CGameSprite* /*target*/) override { ++m_activatedLate; }

    Body m_body;
    int32_t m_applied = 0;
    int32_t m_activated = 0;
    int32_t m_activatedLate = 0;
};

// A cure-like body: removes every other effect of curedOpcode from the
// target's timed list, keeping the element whose pass runs it, as the cure
// opcodes do; done at once when endsItself is set.
inline FunctionEffect::Body CureBody(uint16_t curedOpcode, bool endsItself)
{
    return [curedOpcode, endsItself](FunctionEffect& self, CGameSprite* target) {
        target->m_effects.RemoveAllOfOpcode(curedOpcode, target->m_effects.currentPosition, -1);
        if (endsItself)
            self.done = 1;
        return 1;
    };
}

} // namespace efftest

// A creature that notes each effect it is handed: the record's fields, the
// list kind, the skip-save flag, the effect clock and the caller's count
// (`call`, which a test sets). It keeps the effect itself (in `effect`), so
// that a test sees exactly what was built whatever the opcode classes do,
// or with passOn takes it as any creature does.
class NotingCreature : public CGameSprite {
public:
    struct Handed {
        uint16_t opcode;
        int32_t param1;
        int32_t param2;
        uint16_t timing;
        int32_t sourceId;
        uint8_t listKind;
        uint8_t noSave;
        int32_t call;
        uint32_t tick;                         // the effect clock when handed
        std::shared_ptr<CGameEffect> effect;   // null when passed on
    };

    using CGameSprite::CGameSprite;

    void AddEffect(CGameEffect* effect, uint8_t listKind, uint8_t noSave) override
    {
        if (effect != nullptr)
            handed.push_back({effect->opcode, effect->param1, effect->param2, effect->timing, effect->sourceId,
                              listKind, noSave, call, GameTime(), nullptr});
        if (passOn) {
            CGameSprite::AddEffect(effect, listKind, noSave);
            return;
        }
        if (effect != nullptr)
            handed.back().effect.reset(effect);
    }
    // Registers the creature and finishes it as CGameSprite::Create does.
    bool Register()
    {
        int32_t nId = -1;
        if (g_pObjectRegistry->Add(&nId, this, INFINITE) != CGameObjectRegistry::kDone)
            return false;
        m_id = nId;
        m_baseTypeAI.m_instanceId = nId;
        m_startTypeAI.m_instanceId = nId;
        CompleteConstruction();
        return true;
    }

    std::vector<Handed> handed;
    int32_t call = 0;
    bool passOn = false;
};

class EffectHarness : public CreatureAreaTest {
protected:
    // ---- Clock ----

    void SetClock(uint32_t nTicks) { Game().m_clock.m_gameTime = nTicks; }
    uint32_t Clock() { return Game().m_clock.m_gameTime; }
    // A running clock keeps AddEffect from evaluating the creature at once.
    void SetClockRunning(bool bRunning) { Game().m_clock.m_running = bRunning ? 1 : 0; }

    // The spell visuals of the cell in the area's object lists (sorted,
    // back, front), and the first of them or null.
    std::vector<CSpellVisualCell*> VisualsInArea(const char* cell)
    {
        std::vector<CSpellVisualCell*> found;
        m_area->RefreshObjectLists();
        areaobjects::VisitObjects(Game().m_objectRegistry,
                                  {&m_area->objectsSorted, &m_area->objectsBack, &m_area->objectsFront},
                                  [&](CGameObject& object, CPtrList*) {
                                      auto* pVisual = dynamic_cast<CSpellVisualCell*>(&object);
                                      if (pVisual != nullptr && pVisual->m_cell == CResourceName(cell))
                                          found.push_back(pVisual);
                                      return false;
                                  });
        return found;
    }
    CSpellVisualCell* VisualInArea(const char* cell)
    {
        const std::vector<CSpellVisualCell*> found = VisualsInArea(cell);
        return found.empty() ? nullptr : found.front();
    }

    // ---- Creatures ----

    // A registered creature from the default creature file that notes the
    // effects it is handed; it has the file's animation, in no area.
    NotingCreature* NewNotingCreature(bool bPassOn = false)
    {
        const std::string image = fixtures::CreatureWriter().Bytes();
        const BYTE* pData = reinterpret_cast<const BYTE*>(image.data());
        auto* pCreature = new NotingCreature(pData, static_cast<uint32_t>(image.size()));
        EXPECT_TRUE(pCreature->ReadCreatureResource(pData, static_cast<uint32_t>(image.size()), 0));
        if (!pCreature->Register()) {
            ADD_FAILURE() << "creature not registered";
            delete pCreature;
            return nullptr;
        }
        pCreature->passOn = bPassOn;
        return pCreature;
    }
    // A creature at (100, 100) with a script name.
    CGameSprite* NewNamed(const char* scriptName)
    {
        CGameSprite* pCreature = NewCreatureAt({100, 100});
        if (pCreature != nullptr)
            std::strncpy(pCreature->m_scriptName, scriptName, sizeof pCreature->m_scriptName - 1);
        return pCreature;
    }
    // The computed statistics as an evaluation starts them.
    static void Reload(CGameSprite* pCreature)
    {
        pCreature->m_derivedStats.Reload(pCreature->m_baseStats, nullptr, nullptr);
        pCreature->m_bonusStats.Clear();
    }

    // A registered creature from a creature file, with the test animation;
    // the default file unless the test gives one.
    CGameSprite* NewCreature(const fixtures::CreatureWriter& writer = fixtures::CreatureWriter())
    {
        const std::string image = writer.Bytes();
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
        EXPECT_NE(pCreature, nullptr);
        if (pCreature == nullptr)
            return nullptr;
        delete pCreature->m_animation.m_animationType;
        pCreature->m_animation.m_animationType = new creaturetest::TestAnimationType;
        return pCreature;
    }
    // A creature standing in the test area.
    CGameSprite* NewCreatureAt(POINT at, const fixtures::CreatureWriter& writer = fixtures::CreatureWriter())
    {
        CGameSprite* pCreature = NewCreature(writer);
        if (pCreature != nullptr)
            pCreature->AddToArea(m_area, at, 0, 0);
        return pCreature;
    }

    // Base record fields by creature-file offset (CGameSprite::OFS_...).
    static uint8_t* BaseField(CGameSprite* pCreature, uint32_t nFileOffset)
    {
        return pCreature->m_baseStats + (nFileOffset - CGameSprite::BASE_STATS_OFFSET);
    }
    static void SetBase8(CGameSprite* pCreature, uint32_t nFileOffset, uint8_t nValue)
    {
        *BaseField(pCreature, nFileOffset) = nValue;
    }
    static void SetBase16(CGameSprite* pCreature, uint32_t nFileOffset, uint16_t nValue)
    {
        uint8_t* p = BaseField(pCreature, nFileOffset);
        p[0] = static_cast<uint8_t>(nValue);
        p[1] = static_cast<uint8_t>(nValue >> 8);
    }
    static void SetBase32(CGameSprite* pCreature, uint32_t nFileOffset, uint32_t nValue)
    {
        uint8_t* p = BaseField(pCreature, nFileOffset);
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(nValue >> (8 * i));
    }
    static uint8_t Base8(CGameSprite* pCreature, uint32_t nFileOffset) { return *BaseField(pCreature, nFileOffset); }
    static uint16_t Base16(CGameSprite* pCreature, uint32_t nFileOffset)
    {
        const uint8_t* p = BaseField(pCreature, nFileOffset);
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }
    static uint32_t Base32(CGameSprite* pCreature, uint32_t nFileOffset)
    {
        const uint8_t* p = BaseField(pCreature, nFileOffset);
        return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
    }

    // The derived (active) statistics.
    static CComputedStats& Stats(CGameSprite* pCreature) { return pCreature->GetDerivedStats(); }
    // The five saving-throw values: death, wands, polymorph, breath, spell.
    static void SetSaves(CGameSprite* pCreature, int8_t death, int8_t wands, int8_t poly, int8_t breath, int8_t spell)
    {
        CComputedStats& stats = Stats(pCreature);
        stats.m_saveVsDeath = death;
        stats.m_saveVsWands = wands;
        stats.m_saveVsPoly = poly;
        stats.m_saveVsBreath = breath;
        stats.m_saveVsSpell = spell;
    }
    // The six roll bytes of this tick: five saves and magic resistance.
    static void SetRolls(CGameSprite* pCreature, const std::vector<uint8_t>& rolls)
    {
        for (size_t i = 0; i < rolls.size() && i < 6; ++i)
            pCreature->m_saveRolls[i] = rolls[i];
    }

    // ---- Effects ----

    static CGameEffectRecord Record(uint16_t opcode, int32_t param1 = 0, int32_t param2 = 0,
                                    uint16_t timing = CGameEffect::TIMING_PERMANENT, int32_t duration = 0)
    {
        CGameEffectRecord record;
        InitEffectRecord(record, opcode, param1, param2, timing, duration);
        return record;
    }
    // The factory's object for a record.
    static CGameEffect* Make(CGameEffectRecord record)
    {
        return CGameEffect::CreateEffect(record, {-1, -1}, -1, {-1, -1});
    }
    // An effect of the opcode as the factory builds it, owned by the test.
    static std::unique_ptr<CGameEffect> Effect(uint16_t opcode, int32_t param1 = 0, int32_t param2 = 0,
                                               uint16_t timing = CGameEffect::TIMING_PERMANENT, int32_t duration = 0)
    {
        return std::unique_ptr<CGameEffect>(Make(Record(opcode, param1, param2, timing, duration)));
    }
    static efftest::FunctionEffect* MakeFunction(const CGameEffectRecord& record,
                                                 efftest::FunctionEffect::Body body = {})
    {
        return new efftest::FunctionEffect(record, std::move(body));
    }

    // The opcodes of a list, in order.
    static std::vector<uint16_t> Opcodes(CEffectList& list)
    {
        std::vector<uint16_t> opcodes;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            opcodes.push_back(list.GetNext(pos)->opcode);
        return opcodes;
    }
    static std::vector<CGameEffect*> Elements(CEffectList& list)
    {
        std::vector<CGameEffect*> elements;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            elements.push_back(list.GetNext(pos));
        return elements;
    }

    // ---- Texts and tables ----

    // A talk table holding the texts at their references ("dialog.tlk").
    void InstallTexts(const std::map<uint32_t, std::string>& texts)
    {
        fixtures::TalkTableWriter tlk;
        tlk.AddTexts(texts);
        m_dir.WriteFile("dialog.tlk", tlk.Bytes());
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(".\\dialog.tlk", 0, MaleTalkGender, TRUE));
    }
    // The "EFFTEXT" table (row: opcode, column "STRREF") and any other
    // tables, loaded from the override folder; the rule tables' copy of
    // "EFFTEXT" is loaded. Call once per test: it installs the key table.
    void InstallTables(const std::map<uint16_t, int32_t>& effText,
                       std::vector<std::pair<std::string, std::string>> otherTables = {})
    {
        fixtures::TwoDaWriter table("-1");
        table.Columns({"STRREF"});
        for (const auto& row : effText)
            table.Row(std::to_string(row.first), {std::to_string(row.second)});
        otherTables.emplace_back("EFFTEXT", table.Text());
        InstallFiles("2DA", otherTables);
        Game().m_ruleTables.EFFTEXT.Load("EFFTEXT");
    }

    // ---- What the code under test left behind ----

    void ClearQueue() { m_app->m_cMessageQueue.RemoveAll(); }
    size_t QueuedCount() { return static_cast<size_t>(m_app->m_cMessageQueue.m_list.GetCount()); }
    // The world screen the effects show their texts and visuals on.
    CZvVtxScreenWorld& World() { return *m_app->m_pScreenWorld; }
};
