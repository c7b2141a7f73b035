// Summoning, random summons, replacement and leaving an area: where a new
// creature stands, which side it takes from its summoner, the removal it
// carries, the budget of a random summon, and the attempts that end instead
// of trying again at every pass.
#include "kelvor/effect/EffectHarness.h"

#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/CProjectile.h"

#include "game/CRuleTables.h"

#include "fixtures/AnimationData.h"
#include "fixtures/CellAnimWriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace summontest {

constexpr uint32_t kFooterAllegiance = 0x314;
constexpr uint32_t kFooterClass = 0x317;
constexpr uint8_t kOwnEA = 128;
constexpr uint8_t kFighter = 2;

// A creature resource of its own side and class worth the experience.
std::string CreatureFile(uint32_t experience)
{
    fixtures::CreatureWriter writer;
    writer.Set32(CGameSprite::OFS_EXPERIENCE, experience);
    writer.Set8(kFooterAllegiance, kOwnEA);
    writer.Set8(kFooterClass, kFighter);
    return writer.Bytes();
}

// A summoning table: one column of creature names.
std::string SummonTable(const std::vector<std::string>& names)
{
    fixtures::TwoDaWriter table("*");
    table.Columns({"RESREF"});
    for (size_t i = 0; i < names.size(); ++i)
        table.Row(std::to_string(i), {names[i]});
    return table.Text();
}

// The creatures' clown animation reads section "0" of the animation data: a
// standing figure in every sequence the demo's party member has, so the
// summoning visual finds a frame to aim at on a newly made creature.
std::string StandingCell()
{
    fixtures::CellAnimWriter cell;
    const uint16_t frame = uint16_t(cell.AddFrame(8, 16, 4, 14, std::vector<uint8_t>(8 * 16, 1), true));
    for (int cycle = 0; cycle < 9; ++cycle)
        cell.AddCycle({frame});
    return cell.Bytes();
}

} // namespace summontest

class SummoningTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        SetClockRunning(true);
        SetClock(1000);
        // Each table names its own creature, so the name tells the table.
        const std::vector<std::pair<std::string, std::string>> tables = {
            {"MONSUM01", summontest::SummonTable({"MON1"})}, {"MONSUM02", summontest::SummonTable({"MON2"})},
            {"MONSUM03", summontest::SummonTable({"MON3"})}, {"ANISUM01", summontest::SummonTable({"ANI1"})},
            {"ANISUM02", summontest::SummonTable({"NOBODY"})},
        };
        // Written before the files are indexed, which happens once.
        fixtures::AnimationData animations;
        animations.Animation(0xE000);
        for (int sequence : {4, 5, 20, 21}) {
            animations.Stem(sequence, "SUM" + std::to_string(sequence));
            m_dir.WriteFile("override/SUM" + std::to_string(sequence) + "B.BAM", summontest::StandingCell());
        }
        m_dir.WriteFile("override/resdata.ini", animations.Text());
        InstallFiles("CRE", {{"MON1", summontest::CreatureFile(1000)},
                             {"MON2", summontest::CreatureFile(0)},
                             {"MON3", summontest::CreatureFile(1000)},
                             {"ANI1", summontest::CreatureFile(1000)},
                             {"GOLEM", summontest::CreatureFile(1000)}});
        Game().m_resourceData.LoadFromResource("resdata");
        CRuleTables& rules = Game().m_ruleTables;
        C2daTable* const loaded[] = {&rules.MONSUM01, &rules.MONSUM02, &rules.MONSUM03, &rules.ANISUM01,
                                     &rules.ANISUM02};
        for (size_t i = 0; i < tables.size(); ++i)
            loaded[i]->Parse(CString(tables[i].second.c_str()));

        m_summoner = NewCreatureAt({100, 100});
        ASSERT_NE(m_summoner, nullptr);
        SetEA(m_summoner, 30);
        ClearQueue();
    }

    static void SetEA(CGameSprite* pCreature, uint8_t ea) { pCreature->m_typeAI.m_allegiance = ea; }

    // A summoning effect of the opcode, running until tick 1300 unless
    // permanent, aimed at the area point.
    static std::unique_ptr<CGameEffect> Effect(uint16_t opcode, const char* resource, POINT aim,
                                               bool permanent = false, int32_t param1 = 0, int32_t param2 = 0)
    {
        CGameEffectRecord record = Record(opcode, param1, param2);
        std::memset(record.resource, 0, sizeof record.resource);
        std::memcpy(record.resource, resource, strnlen(resource, sizeof record.resource));
        std::unique_ptr<CGameEffect> pEffect(Make(record));
        if (pEffect != nullptr) {
            pEffect->timing = permanent ? CGameEffect::TIMING_PERMANENT : CGameEffect::TIMING_RUNNING;
            pEffect->duration = permanent ? 0 : 1300;
            pEffect->targetPoint = aim;
        }
        return pEffect;
    }

    // The creatures made, in order, by the visuals announced for them.
    std::vector<CGameSprite*> Summoned()
    {
        std::vector<CGameSprite*> found;
        for (CMessagePointEvent* pEvent : QueuedOf<CMessagePointEvent>()) {
            CGameObject* pObject = nullptr;
            if (Game().m_objectRegistry.GetShareFast(pEvent->m_objectId, &pObject) == CGameObjectRegistry::kDone) {
                found.push_back(static_cast<CGameSprite*>(pObject));
                Game().m_objectRegistry.ReleaseShareFast(pEvent->m_objectId);
            }
        }
        return found;
    }
    bool Controlled(CGameSprite* pCreature) { return Game().m_controlledCreatures.Find(pCreature->GetId()) != nullptr; }

    static std::vector<CGameEffect*> Removals(CGameSprite* pCreature)
    {
        std::vector<CGameEffect*> found;
        for (CGameEffect* pEffect : Elements(pCreature->m_effects))
            if (pEffect->opcode == CGameEffect::OPCODE_UNSUMMON)
                found.push_back(pEffect);
        return found;
    }

    // Every object the area holds or is about to take in.
    std::vector<int32_t> AreaObjectIds()
    {
        CPtrList ids;
        m_area->GetAllObjectIds(ids);
        for (CPtrList& pending : m_area->pendingAdd)
            for (POSITION pos = pending.GetHeadPosition(); pos != nullptr;)
                ids.AddTail(pending.GetNext(pos));
        std::vector<int32_t> found;
        for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;)
            found.push_back(static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos))));
        return found;
    }

    CGameSprite* m_summoner = nullptr;
};

// A summon that ends at tick 1300: the creature stands at the aimed cell,
// arrives in the summoning visual and carries an UNSUMMON due at that tick.
TEST_F(SummoningTest, SummonPlacesTheCreatureWithItsRemoval)
{
    auto pSummon = Effect(CGameEffect::OPCODE_SUMMON, "GOLEM", {165, 130});
    EXPECT_EQ(pSummon->ApplyEffect(m_summoner), 1);
    EXPECT_EQ(pSummon->done, 1);

    const std::vector<CGameSprite*> made = Summoned();
    ASSERT_EQ(made.size(), 1u);
    CGameSprite* pGolem = made[0];
    EXPECT_EQ(pGolem->GetArea(), m_area);
    EXPECT_EQ(pGolem->GetPos().x, 160);
    EXPECT_EQ(pGolem->GetPos().y, 120);
    EXPECT_EQ(pGolem->m_resRef, CResourceName("GOLEM"));
    EXPECT_EQ(QueuedOf<CMessagePointEvent>()[0]->m_number, 144);
    EXPECT_EQ(QueuedOf<CMessagePointEvent>()[0]->m_value, 30);

    const std::vector<CGameEffect*> removals = Removals(pGolem);
    ASSERT_EQ(removals.size(), 1u);
    // Its delay runs out at the tick the summon ends.
    EXPECT_EQ(removals[0]->timing & 0xFF, CGameEffect::TIMING_DELAY_PERMANENT);
    EXPECT_EQ(removals[0]->duration, 1300u);
    EXPECT_TRUE(Opcodes(m_summoner->m_effects).empty());
}

// The summon applied by the summoner's own list pass goes with that pass; the
// creature it made stays until its list pass reaches the end tick.
TEST_F(SummoningTest, SummonedCreatureLeavesWhenTheSummonEnds)
{
    m_summoner->m_effects.AddTail(Effect(CGameEffect::OPCODE_SUMMON, "GOLEM", {300, 240}).release());
    m_summoner->m_effects.ProcessEffects(m_summoner);
    EXPECT_TRUE(Opcodes(m_summoner->m_effects).empty());
    const std::vector<CGameSprite*> made = Summoned();
    ASSERT_EQ(made.size(), 1u);
    CGameSprite* pGolem = made[0];

    SetClock(1299);
    pGolem->m_effects.ProcessEffects(pGolem);
    EXPECT_FALSE(pGolem->m_removePending);
    SetClock(1300);
    pGolem->m_effects.ProcessEffects(pGolem);
    EXPECT_TRUE(pGolem->m_removePending);
    EXPECT_TRUE(Removals(pGolem).empty());
}

// Aimed nowhere, the creature stands at cell (0, 0); a permanent summon keeps
// its creature for good.
TEST_F(SummoningTest, PermanentSummonAimedNowhereLeavesNoRemoval)
{
    auto pSummon = Effect(CGameEffect::OPCODE_SUMMON, "GOLEM", {-1, -1}, /*permanent=*/true);
    pSummon->ApplyEffect(m_summoner);
    EXPECT_EQ(pSummon->done, 1);
    const std::vector<CGameSprite*> made = Summoned();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->GetPos().x, 0);
    EXPECT_EQ(made[0]->GetPos().y, 0);
    EXPECT_TRUE(Removals(made[0]).empty());
}

// The summoner's EA decides the creature's side; the new EA is in all three
// selectors, and the base one is the creature's former remembered selector.
TEST_F(SummoningTest, SummonTakesItsSideFromTheSummoner)
{
    struct Case {
        uint8_t summonerEA;
        uint8_t expectedEA;
        bool controlled;
    };
    for (const Case& c : {Case{2, 4, true}, Case{30, 4, true}, Case{31, summontest::kOwnEA, false},
                          Case{199, summontest::kOwnEA, false}, Case{200, 255, false}, Case{255, 255, false}}) {
        SCOPED_TRACE(static_cast<int>(c.summonerEA));
        ClearQueue();
        SetEA(m_summoner, c.summonerEA);
        Effect(CGameEffect::OPCODE_SUMMON, "GOLEM", {300, 240})->ApplyEffect(m_summoner);
        const std::vector<CGameSprite*> made = Summoned();
        ASSERT_EQ(made.size(), 1u);
        CGameSprite* pGolem = made[0];
        EXPECT_EQ(pGolem->GetAIType().m_allegiance, c.expectedEA);
        EXPECT_EQ(pGolem->m_baseTypeAI.m_allegiance, c.expectedEA);
        EXPECT_EQ(pGolem->m_startTypeAI.m_allegiance, c.expectedEA);
        EXPECT_EQ(pGolem->m_startTypeAI.m_class, summontest::kFighter);
        EXPECT_EQ(Controlled(pGolem), c.controlled);
    }
}

// The open square is sought with the summoner's terrain table and footprint:
// with the aimed cell taken, a summoner of footprint 3 finds the ring next to
// it and one of 5 the ring after. Under the creature's own table (every cell
// of this map is impassable for it) the search would keep the aimed cell.
TEST_F(SummoningTest, OpenSquareSearchUsesTheSummonersSizeAndTerrain)
{
    m_summoner->m_sightTerrainTable[0] = 5;
    m_summoner->m_sightTerrainTable[CSearchBitmap::OccupiedEntry] = 0xFF;
    m_area->searchMap.AddObject({20, 15}, 1);
    for (const auto& [space, ring] : std::vector<std::pair<uint8_t, int32_t>>{{3, 1}, {5, 2}}) {
        SCOPED_TRACE(static_cast<int>(space));
        ClearQueue();
        m_summoner->GetAnimation().m_animationType->m_personalSpace = space;
        Effect(CGameEffect::OPCODE_SUMMON, "GOLEM", {20 * 16, 15 * 12})->ApplyEffect(m_summoner);
        const std::vector<CGameSprite*> made = Summoned();
        ASSERT_EQ(made.size(), 1u);
        const int32_t dx = std::abs(made[0]->GetPos().x / 16 - 20);
        const int32_t dy = std::abs(made[0]->GetPos().y / 12 - 15);
        EXPECT_EQ(std::max(dx, dy), ring);
        made[0]->RemoveFromArea();
    }
}

// Nothing is made, and the effect ends instead of trying at every pass: a
// dying or dead summoner, a summoner in no area, an empty creature name and
// a name without a creature resource.
TEST_F(SummoningTest, SummonThatCanNeverSucceedEnds)
{
    struct Case {
        const char* what;
        const char* resource;
        int16_t hitPoints;
        uint32_t state;
        bool inArea;
    };
    for (const Case& c : {Case{"at -10", "GOLEM", -10, 0, true}, Case{"dead", "GOLEM", 10, 0x800, true},
                          Case{"no area", "GOLEM", 10, 0, false}, Case{"empty name", "", 10, 0, true},
                          Case{"unknown name", "NOSUCH", 10, 0, true}}) {
        SCOPED_TRACE(c.what);
        CGameSprite* pSummoner = c.inArea ? NewCreatureAt({100, 200}) : NewCreature();
        ASSERT_NE(pSummoner, nullptr);
        SetBase16(pSummoner, CGameSprite::OFS_HIT_POINTS, static_cast<uint16_t>(c.hitPoints));
        SetBase32(pSummoner, CGameSprite::OFS_STATE_FLAGS, c.state);
        ClearQueue();
        for (uint16_t opcode : {CGameEffect::OPCODE_SUMMON, CGameEffect::OPCODE_RANDOM_SUMMON}) {
            if (opcode == CGameEffect::OPCODE_RANDOM_SUMMON && c.hitPoints > -10 && c.state == 0 && c.inArea)
                continue; // the name of a random summon comes from its table
            auto pEffect = Effect(opcode, c.resource, {300, 240});
            EXPECT_EQ(pEffect->ApplyEffect(pSummoner), 1);
            EXPECT_EQ(pEffect->done, 1);
        }
        EXPECT_TRUE(QueuedOf<CMessagePointEvent>().empty());
    }
}

// UNSUMMON sends a creature away at its next update, but not one that has
// joined the party.
TEST_F(SummoningTest, UnsummonSparesPartyMembers)
{
    CGameSprite* pStranger = NewCreatureAt({200, 200});
    CGameSprite* pMember = NewCreatureAt({240, 200});
    MakePartyMember(pMember);
    for (CGameSprite* pCreature : {pStranger, pMember}) {
        auto pUnsummon = Effect(CGameEffect::OPCODE_UNSUMMON, "", {-1, -1});
        EXPECT_EQ(pUnsummon->ApplyEffect(pCreature), 1);
        EXPECT_EQ(pUnsummon->done, 1);
    }
    EXPECT_TRUE(pStranger->m_removePending);
    EXPECT_FALSE(pMember->m_removePending);
    Game().m_partyCount = 0;
}

// The budget is spent creature by creature, at least one creature is made,
// and a creature worth nothing stops the summoning after itself.
TEST_F(SummoningTest, RandomSummonSpendsItsBudget)
{
    struct Case {
        int32_t budget;
        int32_t param2;
        size_t made;
        int32_t left;
    };
    for (const Case& c : {Case{2500, 0, 3, -500}, Case{3000, 0, 3, 0}, Case{0, 0, 1, -1000}, Case{-50, 0, 1, -1050},
                          Case{5000, 1, 1, 5000}}) {
        SCOPED_TRACE(c.budget);
        ClearQueue();
        auto pSummon = Effect(CGameEffect::OPCODE_RANDOM_SUMMON, "", {300, 240}, false, c.budget, c.param2);
        EXPECT_EQ(pSummon->ApplyEffect(m_summoner), 1);
        EXPECT_EQ(pSummon->done, 1);
        EXPECT_EQ(pSummon->param1, c.left);
        const std::vector<CGameSprite*> made = Summoned();
        ASSERT_EQ(made.size(), c.made);
        for (CGameSprite* pCreature : made) {
            EXPECT_EQ(pCreature->GetObjectType(), CGameObject::TYPE_CREATURE);
            EXPECT_EQ(pCreature->m_resRef, CResourceName(c.param2 == 0 ? "MON1" : "MON2"));
            const std::vector<CGameEffect*> removals = Removals(pCreature);
            ASSERT_EQ(removals.size(), 1u);
            EXPECT_EQ(removals[0]->duration, 1300u);
            EXPECT_LE(std::abs(pCreature->GetPos().x - 300), 3 * 16);
        }
    }
}

// The table of each param2 and the side of each variant: the turned-round
// variants swap the ends, and a summoner of the middle keeps the creature's
// own side either way. A permanent random summon leaves no removal.
TEST_F(SummoningTest, RandomSummonTablesAndSides)
{
    struct Case {
        int32_t param2;
        uint8_t summonerEA;
        const char* name;
        uint8_t expectedEA;
        bool controlled;
    };
    for (const Case& c : {Case{0, 30, "MON1", 4, true}, Case{2, 30, "MON3", 4, true}, Case{3, 30, "ANI1", 4, true},
                          Case{5, 30, "MON1", 255, false}, Case{8, 30, "ANI1", 255, false},
                          Case{0, 200, "MON1", 255, false}, Case{7, 200, "MON3", 4, true},
                          Case{5, 100, "MON1", summontest::kOwnEA, false}, Case{10, 30, "MON1", 4, true},
                          Case{-1, 30, "MON1", 4, true}}) {
        SCOPED_TRACE(c.param2 * 1000 + c.summonerEA);
        ClearQueue();
        SetEA(m_summoner, c.summonerEA);
        Effect(CGameEffect::OPCODE_RANDOM_SUMMON, "", {300, 240}, true, 0, c.param2)->ApplyEffect(m_summoner);
        const std::vector<CGameSprite*> made = Summoned();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0]->m_resRef, CResourceName(c.name));
        EXPECT_EQ(made[0]->GetAIType().m_allegiance, c.expectedEA);
        EXPECT_EQ(made[0]->m_startTypeAI.m_allegiance, c.expectedEA);
        EXPECT_EQ(Controlled(made[0]), c.controlled);
        EXPECT_TRUE(Removals(made[0]).empty());
        made[0]->RemoveFromArea();
    }
}

// A table whose name gives no creature ends the summoning at once, without a
// creature and without looping on the unspent budget.
TEST_F(SummoningTest, RandomSummonOfANameWithoutCreatureEnds)
{
    auto pSummon = Effect(CGameEffect::OPCODE_RANDOM_SUMMON, "", {300, 240}, false, 2000, 4);
    EXPECT_EQ(pSummon->ApplyEffect(m_summoner), 1);
    EXPECT_EQ(pSummon->done, 1);
    EXPECT_EQ(pSummon->param1, 2000);
    EXPECT_TRUE(Summoned().empty());
}

// The animal tables of the plain variant give the cell visual colour 49 in
// range 0; every other variant leaves the visual's own colour.
TEST_F(SummoningTest, SummoningVisualColourByVariant)
{
    for (const auto& [param2, colour] :
         std::vector<std::pair<int32_t, int16_t>>{{3, 49}, {4, 49}, {8, -1}, {9, -1}, {0, -1}, {5, -1}}) {
        SCOPED_TRACE(param2);
        CProjectileCell visual(CResourceName("SPSUMMON"));
        ColourSummoningVisual(&visual, param2);
        EXPECT_EQ(visual.m_rangeColours[0], colour);
        EXPECT_EQ(visual.m_rangeColours[1], -1);
    }
    CProjectile plain;
    ColourSummoningVisual(&plain, 3);
    ColourSummoningVisual(nullptr, 3);

    CProjectileCell visual(CResourceName("SPSUMMON"));
    visual.SetCellColour(6, 12);
    visual.SetCellColour(7, 13);
    visual.SetCellColour(-1, 14);
    EXPECT_EQ(visual.m_rangeColours[6], 12);
}

// REPLACESELF puts the new creature where the target stands; a stranger
// leaves, a party member stays beside it. Without a creature resource nothing
// is made and the effect ends.
TEST_F(SummoningTest, ReplaceSelfTakesTheTargetsPlace)
{
    CGameSprite* pStranger = NewCreatureAt({208, 180});
    CGameSprite* pMember = NewCreatureAt({400, 180});
    MakePartyMember(pMember);
    for (CGameSprite* pTarget : {pStranger, pMember}) {
        ClearQueue();
        auto pReplace = Effect(CGameEffect::OPCODE_REPLACESELF, "GOLEM", {-1, -1});
        EXPECT_EQ(pReplace->ApplyEffect(pTarget), 1);
        EXPECT_EQ(pReplace->done, 1);
    }
    EXPECT_TRUE(pStranger->m_removePending);
    EXPECT_FALSE(pMember->m_removePending);
    int32_t nPlaced = 0;
    for (CGameSprite* pTarget : {pStranger, pMember}) {
        for (int32_t id : AreaObjectIds()) {
            CGameObject* pObject = nullptr;
            if (id == pTarget->GetId() ||
                Game().m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
                continue;
            if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE &&
                static_cast<CGameSprite*>(pObject)->m_resRef == CResourceName("GOLEM") &&
                pObject->GetPos().x == pTarget->GetPos().x && pObject->GetPos().y == pTarget->GetPos().y)
                ++nPlaced;
            Game().m_objectRegistry.ReleaseShareFast(id);
        }
    }
    EXPECT_EQ(nPlaced, 2);

    auto pEmpty = Effect(CGameEffect::OPCODE_REPLACESELF, "NOSUCH", {-1, -1});
    pEmpty->ApplyEffect(pMember);
    EXPECT_EQ(pEmpty->done, 1);
    Game().m_partyCount = 0;
}

// Opcode 168 sends even a party member away and never ends by itself.
TEST_F(SummoningTest, LeaveAreaMarksAnyCreature)
{
    CGameSprite* pMember = NewCreatureAt({200, 200});
    MakePartyMember(pMember);
    auto pLeave = Effect(CGameEffect::OPCODE_LEAVE_AREA, "", {-1, -1});
    EXPECT_EQ(pLeave->ApplyEffect(pMember), 1);
    EXPECT_EQ(pLeave->done, 0);
    EXPECT_TRUE(pMember->m_removePending);
    Game().m_partyCount = 0;
}
