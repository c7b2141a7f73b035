// Construction and destruction: the schedule hour, the starting hit points,
// the animation-dependent flags, the sound channel, the refused creature and
// what the destructor frees.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "game/CItem.h"
#include "game/CSpell.h"
#include "projectile/CParticle.h"
#include "projectile/CProjectile.h"
#include "resource/DkDataTypes.h"
#include "script/CScriptAction.h"
#include "util/ByteOrder.h"

#include "kelvor/creature/CreatureGameTest.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/CompiledScriptWriter.h"
#include "fixtures/CreatureWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using fixtures::CreatureWriter;

// Each test fills in a CreatureWriter, has Build turn its bytes into a creature, and then reads
// the creature's fields directly. Game state that construction depends on, such as the clock or
// the start flag, has to be set before Build is called. Tests of destruction first take the
// creature out of the object registry by its id and then delete the pointer they get back.
class CreatureConstructionTest : public CreatureGameTest {
protected:
    // The default schedule mask has bits 0 to 30 set, so it covers all 24 hours and a test that
    // does not care about the schedule can leave it out. The result can be null when the registry
    // refuses the creature, which is why callers check it before use.
    CGameSprite* Build(const CreatureWriter& w, uint32_t nScheduleHours = 0x7FFFFFFF)
    {
        const std::string bytes = w.Bytes();
        return CGameSprite::Create(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                                   0, 0xFFFFFFFF, 0, 0, nScheduleHours);
    }
    static uint32_t BaseState(CGameSprite& creature)
    {
        // The OFS_ constants count from the start of the creature file, while m_baseStats begins
        // at BASE_STATS_OFFSET, so the start has to be subtracted to index the block.
        constexpr uint32_t kState = CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET;
        return platform::ReadLE32(creature.m_baseStats + kState);
    }

};

TEST_F(CreatureConstructionTest, TheScheduleHourComesFromTheClock)
{
    // Bit h of the mask stands for hour h, and an hour lasts 4500 ticks: time 4499 is still hour 0
    // and matches mask 0x1, while 4500 is hour 1 and matches 0x2. A day is 24 * 4500 = 108000
    // ticks, so 108010 falls in hour 0 again.
    const struct {
        uint32_t time;
        uint32_t hours;
        BOOL active;
    } cases[] = {{4499, 0x1, TRUE}, {4499, 0x2, FALSE}, {4500, 0x1, FALSE}, {4500, 0x2, TRUE},
                 // The next day starts again at hour 0.
                 {108000 + 10, 0x1, TRUE}};
    for (const auto& c : cases) {
        // The clock is set before the build because the creature's schedule state is read straight
        // after construction, with no update in between.
        m_game->m_clock.m_gameTime = c.time;
        CGameSprite* pCreature = Build(CreatureWriter(), c.hours);
        ASSERT_NE(pCreature, nullptr);
        EXPECT_EQ(pCreature->m_scheduleActive, c.active) << c.time << " " << c.hours;
    }
}

TEST_F(CreatureConstructionTest, NoHitPointsMakeADeadCreatureUnlessAStateSavesIt)
{
    // Zero and negative hit points both count as none. Either state bit, 0x40 or 0x80, is enough
    // alone to keep a creature with 0 hit points from being marked dead, and 1 hit point needs no
    // such bit.
    const struct {
        int16_t hitPoints;
        uint32_t state;
        bool dead;
    } cases[] = {{0, 0, true}, {-3, 0, true}, {0, 0x40, false}, {0, 0x80, false}, {1, 0, false}};
    for (const auto& c : cases) {
        CreatureWriter w;
        w.hitPoints = c.hitPoints;
        w.stateFlags = c.state;
        CGameSprite* pCreature = Build(w);
        ASSERT_NE(pCreature, nullptr);
        // The dead bit has to agree in the base block and in the derived statistics, so both
        // copies are checked for each case.
        EXPECT_EQ((BaseState(*pCreature) & CComputedStats::STATE_DEAD) != 0, c.dead) << c.hitPoints << " " << c.state;
        EXPECT_EQ((pCreature->m_derivedStats.m_stateFlags & CComputedStats::STATE_DEAD) != 0, c.dead)
            << c.hitPoints << " " << c.state;
    }
}

TEST_F(CreatureConstructionTest, MaximumHitPointsBelowTheLevelRiseInTheDerivedStatisticsOnly)
{
    // The file gives a maximum of 3, below the 5 stored at 0x234. The derived maximum is raised to
    // 5, which is neither the 3 of the file nor the sum 5 + 2 = 7 of the two bytes set here.
    CreatureWriter w;
    w.maxHitPoints = 3;
    w.hitPoints = 3;
    w.Set8(0x234, 5).Set8(0x317, 2);
    CGameSprite* pCreature = Build(w);
    ASSERT_NE(pCreature, nullptr);
    EXPECT_EQ(pCreature->m_derivedStats.m_maxHitPoints, 5);
    constexpr uint32_t kMax = CGameSprite::OFS_MAX_HIT_POINTS - CGameSprite::BASE_STATS_OFFSET;
    // The base block keeps the 3 from the file, so the raise is not written back into the
    // creature's stored values.
    EXPECT_EQ(platform::ReadLE16(pCreature->m_baseStats + kMax), 3);
}

TEST_F(CreatureConstructionTest, TheAnimationIdDecidesTheDeathFadeAndAlwaysVisible)
{
    // Neighbouring ids show that single values matter: 0xE02D starts with its death fade not done
    // but 0xE02E with it done, and 0x2000 is always visible but 0x2001 is not. Among these ids
    // only 0x0100 starts with its animation not running.
    const struct {
        uint16_t id;
        BOOL fadeDone;
        BOOL alwaysVisible;
        BOOL running;
    } cases[] = {{0xE02D, FALSE, FALSE, TRUE}, {0xE02E, TRUE, FALSE, TRUE}, {0x3000, TRUE, TRUE, TRUE},
                 {0xF000, TRUE, TRUE, TRUE},   {0x2000, TRUE, TRUE, TRUE},  {0x2001, TRUE, FALSE, TRUE},
                 {0x0100, TRUE, FALSE, FALSE}};
    for (const auto& c : cases) {
        CreatureWriter w;
        w.animationId = c.id;
        CGameSprite* pCreature = Build(w);
        ASSERT_NE(pCreature, nullptr);
        EXPECT_EQ(pCreature->m_deathFadeDone, c.fadeDone) << std::hex << c.id;
        EXPECT_EQ(pCreature->m_alwaysVisible, c.alwaysVisible) << std::hex << c.id;
        EXPECT_EQ(pCreature->m_animationRunning, c.running) << std::hex << c.id;
    }
}

// A per-class body built while the game waits for the protagonist's wake-up
// starts in the held wake-up; any other body, or any body once the wake-up
// began, starts standing.
TEST_F(CreatureConstructionTest, APerClassBodyStartsInTheWakeUpWhileTheGameWaitsForIt)
{
    // Only start flag 1 gives the held sequence 36: animation 0x6032 gets 36 with flag 1, but the
    // standing sequence 7 with 0 or 2. Animation 0x6001 gets 7 even with flag 1.
    const struct {
        uint16_t id;
        int16_t startFlag;
        int16_t sequence;
    } cases[] = {{0x6032, 1, 36}, {0xE02F, 1, 36}, {0x6032, 0, 7}, {0x6032, 2, 7}, {0x6001, 1, 7}};
    for (const auto& c : cases) {
        m_game->m_startFlag = c.startFlag;
        CreatureWriter w;
        w.animationId = c.id;
        CGameSprite* pCreature = Build(w);
        ASSERT_NE(pCreature, nullptr);
        EXPECT_EQ(pCreature->m_sequence, c.sequence) << std::hex << c.id << std::dec << " " << c.startFlag;
    }
}

TEST_F(CreatureConstructionTest, APartyMemberSpeaksOnItsOwnChannel)
{
    CGameSprite* pMember = Build(CreatureWriter());
    CGameSprite* pStranger = Build(CreatureWriter());
    ASSERT_NE(pMember, nullptr);
    ASSERT_NE(pStranger, nullptr);
    // The party is filled in after both creatures exist, so the channel has to follow the party
    // list at the time of the call. The member in the last of the six places, index 5, gets 13,
    // and a creature outside the party gets 14.
    m_game->m_partyCount = 6;
    m_game->m_partyIds[5] = pMember->GetId();
    EXPECT_EQ(pMember->GetSoundChannel(), 13);
    EXPECT_EQ(pStranger->GetSoundChannel(), 14);
}

TEST_F(CreatureConstructionTest, ACreatureTheRegistryRefusesReachesItsCreatorAsNull)
{
    // With the check counter at its maximum the registry takes no further object, so creation has
    // to end in null even though the file bytes describe a complete creature.
    m_game->m_objectRegistry.m_checkCounter = CGameObjectRegistry::kMaxCheck;
    EXPECT_EQ(Build(CreatureWriter::FullCreature()), nullptr);
}

TEST_F(CreatureConstructionTest, TheFileValuesAreTakenOver)
{
    // The four values all differ, so a field filled from a neighbouring offset would show up. The
    // writes also differ in width: 16 bits at 0x28C and 0x292, 8 bits at 0x28E and 0x291.
    CreatureWriter w;
    w.Set16(0x28C, 3).Set8(0x28E, 4).Set8(0x291, 5).Set16(0x292, 6);
    // Bits 31 and 2 are both set, so the later check for 0x4 shows that bit 2 survives while bit
    // 31 is dropped.
    w.Set32(0x10, 0x80000004);
    CGameSprite* pCreature = Build(w);
    ASSERT_NE(pCreature, nullptr);
    EXPECT_EQ(pCreature->m_wardGroup0, 3);
    EXPECT_EQ(pCreature->m_wardGroup1, 4);
    EXPECT_EQ(pCreature->m_wardGroup4, 5);
    EXPECT_EQ(pCreature->m_wardGroup7, 6);
    // The creature flags lose bit 31 at construction.
    EXPECT_EQ(platform::ReadLE32(pCreature->m_baseStats + (CGameSprite::OFS_FLAGS - CGameSprite::BASE_STATS_OFFSET)),
              0x4u);
    EXPECT_EQ(pCreature->m_sequence, 7);
    EXPECT_EQ(pCreature->m_shownWeaponSlot, CGameSpriteEquipment::SLOT_DEFAULT_WEAPON);
    // The timer is checked against a range, not one value; both ends, 300 and 900, are allowed.
    EXPECT_GE(pCreature->m_portraitAltTimer, 300);
    EXPECT_LE(pCreature->m_portraitAltTimer, 900);
}

TEST_F(CreatureConstructionTest, ADamageCloudNeedsTheMemoryLevel)
{
    // A bare root animation: placing the cloud asks the frame's bounds,
    // which a character animation has only with its animation data.
    CreatureWriter w;
    w.animationId = 0xD000;
    CGameSprite* pCreature = Build(w);
    ASSERT_NE(pCreature, nullptr);
    // The first and last calls pass the same arguments, so the memory level alone decides between
    // no cloud at level 0 and one at level 1. The call between them shows that level 1 is not
    // sufficient: a last argument of 8 still adds nothing, while 9 does.
    m_game->m_options.m_memoryLevel = 0;
    pCreature->ShowDamageEffect(0, 5, 9);
    EXPECT_TRUE(pCreature->m_particleClouds.IsEmpty());
    m_game->m_options.m_memoryLevel = 1;
    pCreature->ShowDamageEffect(0, 5, 8);
    EXPECT_TRUE(pCreature->m_particleClouds.IsEmpty());
    pCreature->ShowDamageEffect(0, 5, 9);
    EXPECT_EQ(pCreature->m_particleClouds.GetCount(), 1);
    // The destructor frees the cloud with everything the file gave.
}

TEST_F(CreatureConstructionTest, Action111CountsOnlyBehindInstantActions)
{
    // This creature is built directly, without file data, as only its action queue matters here.
    CGameSprite creature(nullptr, 0);
    EXPECT_FALSE(creature.IsAction111Queued());
    creature.m_actionQueue.AddTail(new CScriptAction(111, POINT{0, 0}, 0, 0));
    EXPECT_TRUE(creature.IsAction111Queued());
    // Action 3 goes in at the head, in front of the 111. The 111 is still in the queue, but the
    // answer turns false because of what now stands before it.
    creature.m_actionQueue.AddHead(new CScriptAction(3, POINT{0, 0}, 0, 0));
    EXPECT_FALSE(creature.IsAction111Queued());
}

TEST_F(CreatureConstructionTest, DestructionFreesWhatTheFileGave)
{
    // A full creature is built and deleted; the leak check sees every list,
    // entry, effect, item and visual go.
    CGameSprite* pCreature = Build(CreatureWriter::FullCreature());
    ASSERT_NE(pCreature, nullptr);
    CGameObject* pObject = nullptr;
    // Delete only takes the object out of the registry and hands its pointer back; freeing it is
    // left to the caller. Removing it first keeps the id from leading to freed memory.
    ASSERT_EQ(m_game->m_objectRegistry.Delete(pCreature->GetId(), CGameObjectRegistry::kGameThread, &pObject, INFINITE),
              CGameObjectRegistry::kDone);
    delete pObject;
}

// A step object that counts its deletions.
class CountedStep : public CEffectStep {
public:
    explicit CountedStep(int& deleted) : m_deleted(deleted) {}
    ~CountedStep() override { ++m_deleted; }
    int32_t Step(CGameSprite* /*target*/, int32_t /*elapsedTicks*/) override { return 0; }

private:
    // The counter belongs to the test and is held by reference, so it can still be read once the
    // steps are gone. It must outlive every step that refers to it.
    int& m_deleted;
};

TEST_F(CreatureConstructionTest, DestructionDeletesTheStepObjectsLeft)
{
    // The step list does not own its steps: the creature deletes those still
    // in it, finished or not.
    CGameSprite* pCreature = Build(CreatureWriter());
    ASSERT_NE(pCreature, nullptr);
    int deleted = 0;
    pCreature->m_effectTimers.AddTail(new CountedStep(deleted));
    CountedStep* pFinished = new CountedStep(deleted);
    // One step is left unfinished and one is marked done, so the expected count of 2 fails if the
    // destructor skips either kind.
    pFinished->done = 1;
    pCreature->m_effectTimers.AddTail(pFinished);
    CGameObject* pObject = nullptr;
    ASSERT_EQ(m_game->m_objectRegistry.Delete(pCreature->GetId(), CGameObjectRegistry::kGameThread, &pObject, INFINITE),
              CGameObjectRegistry::kDone);
    delete pObject;
    EXPECT_EQ(deleted, 2);
}

// The images a creature holds from its construction, and scripts of one
// block and of none, in the override folder.
class CreatureConstructionResourcesTest : public CreatureConstructionTest {
protected:
    void SetUp() override
    {
        // One image with a single 1 x 1 frame in a single cycle serves under all six names, since
        // the tests look at names, palettes and request counts and not at pixels.
        fixtures::CellAnimWriter cells;
        cells.AddCycle({static_cast<uint16_t>(cells.AddFrame(1, 1, 0, 0, {1}, false))});
        for (const char* name : {"STATES", "SANCTRY", "WEBENTD", "MINORGLB", "SPSHIELD", "GREASED"})
            m_dir.WriteFile(std::string("override/") + name + ".BAM", cells.Bytes());
        fixtures::ScriptBlockText block;
        // The one response is empty: the block has to exist to be counted, but needs no actions.
        block.responses.push_back({});
        m_dir.WriteFile("override/ONEBLOCK.BCS", fixtures::CompiledScriptWriter().AddBlock(block).Text());
        InstallFiles("BCS", {{"NOBLOCK", fixtures::CompiledScriptWriter().Text()}});
        // The base set-up runs last, so the images and scripts are already in place when it
        // starts.
        CreatureConstructionTest::SetUp();
    }
};

TEST_F(CreatureConstructionResourcesTest, AScriptWithoutBlocksLeavesItsLevelEmpty)
{
    // Levels 0, 4, 5, 6 and 7 sit in slots 0, 3, 4, 5 and 6.
    CreatureWriter w;
    w.SetName(CGameSprite::OFS_SCRIPT_LEVEL0, "ONEBLOCK");
    w.SetName(CGameSprite::OFS_SCRIPT_LEVEL4, "NOBLOCK");
    w.SetName(CGameSprite::OFS_SCRIPT_LEVEL5, "ONEBLOCK");
    w.SetName(CGameSprite::OFS_SCRIPT_LEVEL6, "NOBLOCK");
    w.SetName(CGameSprite::OFS_SCRIPT_LEVEL7, "UNKNOWN");
    CGameSprite* pCreature = Build(w);
    ASSERT_NE(pCreature, nullptr);
    // Slots 1 and 2 stay empty because the test names no script for them, 3 and 5 because NOBLOCK
    // has no blocks, and 6 because the set-up provides no script called UNKNOWN.
    const struct {
        int slot;
        bool kept;
    } kCases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}, {5, false}, {6, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.slot);
        CCompiledScript* pScript = pCreature->m_scripts[c.slot];
        EXPECT_EQ(pScript != nullptr, c.kept);
        if (pScript != nullptr)
            EXPECT_EQ(pScript->m_blocks.GetCount(), 1);
    }
}

TEST_F(CreatureConstructionResourcesTest, TheStateOverlaysStartHiddenAndTheWebsTakeTheGamePalettes)
{
    CGameSprite* pCreature = Build(CreatureWriter());
    ASSERT_NE(pCreature, nullptr);
    // The table is read by overlay index, so its order matters and it needs an entry for each of
    // the NUM_STATE_OVERLAYS overlays. WEBENTD stands at indexes 1 and 5, and both use a custom
    // palette.
    const struct {
        const char* name;
        BOOL customPalette;
    } kOverlays[] = {{"SANCTRY", FALSE}, {"WEBENTD", TRUE},   {"MINORGLB", FALSE},
                     {"SPSHIELD", FALSE}, {"GREASED", FALSE}, {"WEBENTD", TRUE}};
    for (int i = 0; i < CGameSprite::NUM_STATE_OVERLAYS; ++i) {
        SCOPED_TRACE(i);
        const CGameSpriteStateOverlay& overlay = pCreature->m_stateOverlays[i];
        EXPECT_EQ(overlay.m_shown, 0);
        EXPECT_EQ(overlay.m_image.GetResourceName(), CResourceName(kOverlays[i].name));
        EXPECT_NE(overlay.m_image.GetResourceObject(), nullptr);
        EXPECT_EQ(overlay.m_image.m_customPalette, kOverlays[i].customPalette);
    }
}

TEST_F(CreatureConstructionResourcesTest, EachCreatureHoldsTwoRequestsOfTheStateIconsAndGivesThemBack)
{
    CGameSprite* pFirst = Build(CreatureWriter());
    ASSERT_NE(pFirst, nullptr);
    CBamResource* pStates = pFirst->m_statesImage.GetResourceObject();
    ASSERT_NE(pStates, nullptr);
    EXPECT_EQ(pStates->GetRequestCount(), 2);

    CGameSprite* pSecond = Build(CreatureWriter());
    ASSERT_NE(pSecond, nullptr);
    // Both creatures must share one resource object, or the counts could not add up: 2 requests
    // for the first, 2 + 2 = 4 with the second, and 2 again after the first is deleted.
    ASSERT_EQ(pSecond->m_statesImage.GetResourceObject(), pStates);
    EXPECT_EQ(pStates->GetRequestCount(), 4);

    CGameObject* pObject = nullptr;
    ASSERT_EQ(m_game->m_objectRegistry.Delete(pFirst->GetId(), CGameObjectRegistry::kGameThread, &pObject, INFINITE),
              CGameObjectRegistry::kDone);
    delete pObject;
    // The second creature keeps the resource object alive.
    EXPECT_EQ(pStates->GetRequestCount(), 2);
}

TEST_F(CreatureConstructionTest, DestructionFreesTheCastingSpellAndProjectile)
{
    // The leak check sees both go; the item in use is not the creature's.
    CGameSprite* pCreature = Build(CreatureWriter());
    ASSERT_NE(pCreature, nullptr);
    // The item lives on the stack, so a destructor that deleted m_useItem would free memory that
    // never came from new. The spell and projectile are allocated with new and pass to the
    // creature.
    CItem item;
    pCreature->m_castSpell = new CSpell();
    pCreature->m_castProjectile = new CProjectile();
    pCreature->m_useItem = &item;
    CGameObject* pObject = nullptr;
    ASSERT_EQ(m_game->m_objectRegistry.Delete(pCreature->GetId(), CGameObjectRegistry::kGameThread, &pObject, INFINITE),
              CGameObjectRegistry::kDone);
    delete pObject;
}

TEST_F(CreatureConstructionTest, TheGeneralAndFirstTurningSoundsTakeTheirVariation)
{
    CGameSprite* pCreature = Build(CreatureWriter());
    ASSERT_NE(pCreature, nullptr);
    // Both general sounds get a variance of 50, but of the turning sounds only the first does; the
    // second stays at 0. The turning index starts at 0, the sound that has the variance.
    EXPECT_EQ(pCreature->m_generalSounds[0].m_volumeVariance, 50);
    EXPECT_EQ(pCreature->m_generalSounds[1].m_volumeVariance, 50);
    EXPECT_EQ(pCreature->m_turnSounds[0].m_volumeVariance, 50);
    EXPECT_EQ(pCreature->m_turnSounds[1].m_volumeVariance, 0);
    EXPECT_EQ(pCreature->m_turnSoundIndex, 0);
}

} // namespace
