// The opcodes that only show or play something: the school glow with its
// byte lifetime and the area it goes to, the spell-hit visuals and the values
// that have none, the waiting sequence, the text line and its switches, the
// movie, the hit overlay, and the launch height the visuals are fired at.
#include "kelvor/effect/EffectHarness.h"

#include "message/CMessage.h"
#include "projectile/CProjectile.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include "fixtures/KeyFileWriter.h"

#include <memory>
#include <string>
#include <vector>

namespace visualtextsoundtest {

// An animation whose height differs from every default, so that a launch
// height taken from it shows where it came from.
class TallAnimation : public creaturetest::TestAnimationType {
public:
    int16_t GetValueB() override { return 70; }
};

constexpr int16_t kTallHeight = 70;
constexpr uint16_t kMovieType = 2;
constexpr DWORD kTextColour = 0xBED7D7;
constexpr uint32_t kOffsetThirdColour = 0x2E;

class VisualTextSoundTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        m_creature = NewTall();
        ASSERT_NE(m_creature, nullptr);
        m_creature->AddToArea(m_area, {300, 200}, 0, CGameObject::LIST_SORTED);
        ClearQueue();
    }

    // A registered creature of the tall animation, in no area.
    CGameSprite* NewTall()
    {
        CGameSprite* pCreature = NewCreature();
        if (pCreature != nullptr) {
            delete pCreature->m_animation.m_animationType;
            pCreature->m_animation.m_animationType = new TallAnimation;
        }
        return pCreature;
    }

    // The effect as the factory makes it, applied once; the duration is
    // the absolute end tick as after the first timing step.
    std::unique_ptr<CGameEffect> Apply(uint16_t opcode, int32_t param1, int32_t param2, uint32_t duration = 0,
                                       const char* resource = "")
    {
        CGameEffectRecord record = Record(opcode, param1, param2, CGameEffect::TIMING_DURATION);
        CResourceName(resource).CopyTo(record.resource);
        std::unique_ptr<CGameEffect> pEffect(Make(record));
        EXPECT_NE(pEffect, nullptr);
        if (pEffect == nullptr)
            return pEffect;
        pEffect->duration = duration;
        EXPECT_EQ(pEffect->ApplyEffect(m_creature), 1);
        return pEffect;
    }

    // The registered objects of a class, in registry order.
    template <class T>
    std::vector<T*> Objects()
    {
        std::vector<T*> found;
        CGameObjectRegistry& registry = Game().m_objectRegistry;
        for (int i = 0; i <= registry.m_highestIndex; ++i)
            if (auto* pObject = dynamic_cast<T*>(registry.m_entries[i].m_object))
                found.push_back(pObject);
        return found;
    }
    size_t ProjectileCount() { return Objects<CProjectile>().size(); }

    CGameSprite* m_creature = nullptr;
};

TEST_F(VisualTextSoundTest, EveryOpcodeBuildsItsClassAndCopiesIt)
{
    const uint16_t opcodes[] = {
        CGameEffectVisualAnimationEffect::OPCODE, CGameEffectSetSequence::OPCODE, CGameEffectDisplayString::OPCODE,
        CGameEffectCastingGlow::OPCODE,           CGameEffectVisualSpellHit::OPCODE, CGameEffectPortraitIcon::OPCODE,
        CGameEffectPlayMovie::OPCODE,             CGameEffectHitOverlay::OPCODE,   CGameEffectPlaySound::OPCODE,
    };
    for (uint16_t opcode : opcodes) {
        SCOPED_TRACE(opcode);
        std::unique_ptr<CGameEffect> pEffect(Make(Record(opcode, 5, 6)));
        ASSERT_NE(pEffect, nullptr);
        std::unique_ptr<CGameEffect> pCopy(pEffect->Copy());
        ASSERT_NE(pCopy, nullptr);
        const CGameEffect& copy = *pCopy;
        const CGameEffect& original = *pEffect;
        EXPECT_EQ(typeid(copy), typeid(original));
        EXPECT_NE(typeid(original), typeid(CGameEffect));
        EXPECT_EQ(pCopy->opcode, opcode);
        EXPECT_EQ(pCopy->param1, 5);
        EXPECT_EQ(pCopy->param2, 6);
    }
}

// Each school's glow goes up with the school's visual number; the glow's
// lifetime is the ticks left as a byte, and it rises from the creature's
// own height.
TEST_F(VisualTextSoundTest, CastingGlowShowsTheSchoolForTheTicksLeftAsAByte)
{
    struct Case {
        int32_t school;
        const char* cell;
        int16_t visual;
        uint32_t ticksLeft;
        uint8_t lifetime;
    };
    const Case cases[] = {
        {9, "CGNecrom", 110, 300, 44}, {12, "CGAbjura", 113, 255, 255}, {16, "CGDivina", 117, 256, 0},
        {14, "CGConjur", 115, 30, 30},
    };
    SetClock(1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.school);
        ClearQueue();
        const size_t nBefore = ProjectileCount();
        auto pEffect = Apply(CGameEffect::OPCODE_CASTINGGLOW, 0, c.school, 1000 + c.ticksLeft);
        EXPECT_EQ(pEffect->done, 1);
        auto glows = Objects<CProjectileCastingGlow>();
        ASSERT_EQ(ProjectileCount(), nBefore + 1);
        CProjectileCastingGlow* pGlow = glows.back();
        EXPECT_TRUE(pGlow->m_cell == c.cell);
        EXPECT_EQ(pGlow->m_duration, c.lifetime);
        EXPECT_EQ(pGlow->m_drawFlags, 8u);
        EXPECT_EQ(pGlow->m_launchFromHeightFlag, 1);
        EXPECT_EQ(pGlow->GetArea(), m_area);
        // It stands at the caster's launch point, the edge of its animation.
        POINT launch = {0, 0};
        CProjectile::GetObjectPosition(m_creature->GetId(), &launch, 1);
        EXPECT_EQ(pGlow->m_pos.x, launch.x);
        EXPECT_EQ(pGlow->m_pos.y, launch.y);
        EXPECT_EQ(pGlow->m_height, kTallHeight);
        EXPECT_EQ(pGlow->m_sourceId, m_creature->GetId());
        EXPECT_EQ(pGlow->m_targetId, m_creature->GetId());

        auto events = QueuedOf<CMessagePointEvent>();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->m_number, c.visual + 1);    // the message keeps the number plus one
        EXPECT_EQ(events[0]->m_objectId, m_creature->GetId());
        EXPECT_EQ(events[0]->m_point.x, 300);
        EXPECT_EQ(events[0]->m_point.y, 200);
        EXPECT_EQ(events[0]->m_value, kTallHeight);
    }
}

// The glow goes to the area the player looks at, not the caster's; a school
// outside the table shows nothing and still ends.
TEST_F(VisualTextSoundTest, CastingGlowUsesTheVisibleAreaAndIgnoresUnknownSchools)
{
    CGameArea* pOther = AddArea(1, "AR0200");
    pOther->loaded = 1;
    m_creature = NewTall();
    ASSERT_NE(m_creature, nullptr);
    m_creature->AddToArea(pOther, {40, 50}, 0, CGameObject::LIST_SORTED);
    SetClock(0);
    Apply(CGameEffect::OPCODE_CASTINGGLOW, 0, 11, 100);
    auto glows = Objects<CProjectileCastingGlow>();
    ASSERT_EQ(glows.size(), 1u);
    EXPECT_EQ(glows[0]->GetArea(), m_area);
    EXPECT_EQ(glows[0]->m_pos.x, 40);

    for (int32_t school : {-1, 0, 8, 17, 0x10009}) {
        SCOPED_TRACE(school);
        ClearQueue();
        auto pEffect = Apply(CGameEffect::OPCODE_CASTINGGLOW, 0, school, 100);
        EXPECT_EQ(pEffect->done, 1);
        EXPECT_EQ(ProjectileCount(), 1u);
        EXPECT_EQ(QueuedCount(), 0u);
    }
}

// The element hits: the element from the low two bits, the palette variant
// from the rest; 37 is the seventh air hit under its own number.
TEST_F(VisualTextSoundTest, SpellHitElementsChooseCellPaletteAndNumber)
{
    struct Case {
        int32_t param2;
        const char* cell;
        const char* palette;
        int16_t visual;
    };
    const Case cases[] = {
        {0, "SHAir", "", 118},          {1, "SHEarth", "", 119},        {2, "SHWater", "", 120},
        {4, "SHAir", "SHAir1", 121},    {9, "SHEarth", "SHEarth2", 125}, {28, "SHAir", "SHAir7", 139},
        {30, "SHWater", "SHWater7", 141}, {37, "SHAir", "SHAir7", 147},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param2);
        ClearQueue();
        auto pEffect = Apply(CGameEffect::OPCODE_VISUALSPELLHIT, 0, c.param2);
        EXPECT_EQ(pEffect->done, 1);
        auto hits = Objects<CProjectileBurst>();
        ASSERT_FALSE(hits.empty());
        CProjectileBurst* pHit = hits.back();
        EXPECT_TRUE(pHit->m_cell == c.cell);
        EXPECT_TRUE(pHit->m_bitmap == c.palette);
        EXPECT_EQ(pHit->m_useGlowBitmap, c.palette[0] != 0 ? 1 : 0);
        EXPECT_EQ(pHit->m_drawFlags, 8u);
        EXPECT_EQ(pHit->GetArea(), m_area);
        EXPECT_EQ(pHit->m_pos.x, 300);
        auto events = QueuedOf<CMessagePointEvent>();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->m_number, c.visual + 1);
        EXPECT_EQ(events[0]->m_value, kTallHeight);    // a hit rises from the creature's height
    }
    EXPECT_EQ(Objects<CProjectileBurst>().size(), std::size(cases));
}

// The single visuals: explosions of three colours just above the creature,
// the two strikes, and the door of two cells.
TEST_F(VisualTextSoundTest, SpellHitSingleVisuals)
{
    const int16_t colours[3] = {67, 65, 69};
    for (int32_t i = 0; i < 3; ++i) {
        auto pEffect = Apply(CGameEffect::OPCODE_VISUALSPELLHIT, 0, 32 + i);
        EXPECT_EQ(pEffect->done, 1);
        auto booms = Objects<CProjectileBoom>();
        ASSERT_EQ(booms.size(), static_cast<size_t>(i + 1));
        EXPECT_EQ(booms.back()->m_rangeColours[0], colours[i]);
        EXPECT_EQ(booms.back()->m_directionCount, 1);
        EXPECT_EQ(booms.back()->GetArea(), m_area);
        EXPECT_EQ(booms.back()->m_pos.x, 300);
        EXPECT_EQ(booms.back()->m_pos.y, 198);
    }

    struct Strike {
        int32_t param2;
        const char* cell;
        int32_t blend;
    };
    for (const Strike& s : {Strike{35, "FlmStrk", 0}, Strike{36, "HLYMITE", 1}}) {
        SCOPED_TRACE(s.param2);
        Apply(CGameEffect::OPCODE_VISUALSPELLHIT, 0, s.param2);
        CProjectileStrike* pStrike = Objects<CProjectileStrike>().back();
        EXPECT_TRUE(pStrike->m_cell == s.cell);
        EXPECT_EQ(pStrike->m_blendFlag, s.blend);
        EXPECT_EQ(pStrike->m_life, 30);
        EXPECT_EQ(pStrike->m_rangeColours[0], -1);    // no colour given
        EXPECT_EQ(pStrike->m_targetId, m_creature->GetId());
        EXPECT_EQ(pStrike->GetArea(), m_area);
    }

    Apply(CGameEffect::OPCODE_VISUALSPELLHIT, 0, 38);
    auto doors = Objects<CProjectileDimensionDoor>();
    ASSERT_EQ(doors.size(), 1u);
    EXPECT_TRUE(doors[0]->m_baseName == "SPDimDr");
    EXPECT_TRUE(doors[0]->m_cell == "SPDimDr2");
    EXPECT_EQ(doors[0]->m_pos.y, 199);
    // The strikes and the door hand over their (empty) effects as they are
    // fired: each delivery tells the creature twice who hit it.
    EXPECT_EQ(QueuedCount(), 6u);
}

// Values with no visual, and a creature in no area, show nothing; the
// effect ends all the same.
TEST_F(VisualTextSoundTest, SpellHitWithoutVisualShowsNothing)
{
    for (int32_t param2 : {3, 7, 27, 31, 39, 100, -1}) {
        SCOPED_TRACE(param2);
        auto pEffect = Apply(CGameEffect::OPCODE_VISUALSPELLHIT, 0, param2);
        EXPECT_EQ(pEffect->done, 1);
    }
    m_creature = NewTall();
    ASSERT_NE(m_creature, nullptr);
    for (int32_t param2 : {0, 32, 35, 38}) {
        SCOPED_TRACE(param2);
        auto pEffect = Apply(CGameEffect::OPCODE_VISUALSPELLHIT, 0, param2);
        EXPECT_EQ(pEffect->done, 1);
    }
    EXPECT_EQ(ProjectileCount(), 0u);
    EXPECT_EQ(QueuedCount(), 0u);
}

// A sequence waits while the last evaluation's statistics say dead, and
// plays its low byte once the creature lives again.
TEST_F(VisualTextSoundTest, SetSequenceWaitsWhileDead)
{
    m_creature->m_previousStats.m_stateFlags |= CComputedStats::STATE_DEAD;
    m_creature->m_sequence = 6;
    CGameEffectRecord record = Record(CGameEffect::OPCODE_SETSEQUENCE, 0, 0x103);
    std::unique_ptr<CGameEffect> pEffect(Make(record));
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(pEffect->ApplyEffect(m_creature), 1);
        EXPECT_EQ(pEffect->done, 0);
        EXPECT_EQ(m_creature->m_sequence, 6);
    }
    m_creature->m_previousStats.m_stateFlags &= ~CComputedStats::STATE_DEAD;
    EXPECT_EQ(pEffect->ApplyEffect(m_creature), 1);
    EXPECT_EQ(pEffect->done, 1);
    EXPECT_EQ(m_creature->m_sequence, 3);
}

// The line goes up only for a string with the short-text switch on; the
// name comes in the colour of the third base colour (entry 0 past the
// table).
TEST_F(VisualTextSoundTest, DisplayStringHonoursTheStringAndTheTextSwitch)
{
    struct Case {
        int32_t param1;
        int32_t textLevel;
        bool shown;
    };
    const Case cases[] = {
        {4000, 0x8, true}, {4000, 62, true}, {4000, 0x37, false}, {-1, 0xFF, false}, {0, 0x8, true},
    };
    SetBase8(m_creature, kOffsetThirdColour, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param1);
        SCOPED_TRACE(c.textLevel);
        ClearQueue();
        Game().m_options.effectTextLevel = c.textLevel;
        auto pEffect = Apply(CGameEffect::OPCODE_DISPLAYSTRING, c.param1, 0);
        EXPECT_EQ(pEffect->done, 1);
        auto lines = QueuedOf<CMessageDisplayText>();
        ASSERT_EQ(lines.size(), c.shown ? 1u : 0u);
        if (!c.shown)
            continue;
        EXPECT_EQ(lines[0]->m_nameRef, static_cast<DWORD>(m_creature->GetNameStrref()));
        EXPECT_EQ(lines[0]->m_textRef, static_cast<DWORD>(c.param1));
        EXPECT_EQ(lines[0]->m_nameColor, 0x41A0D3u);
        EXPECT_EQ(lines[0]->m_textColor, kTextColour);
        EXPECT_EQ(lines[0]->m_marker, -1);
        EXPECT_EQ(lines[0]->m_targetId, m_creature->GetId());
    }

    ClearQueue();
    Game().m_options.effectTextLevel = 0x8;
    SetBase8(m_creature, kOffsetThirdColour, 200);
    Apply(CGameEffect::OPCODE_DISPLAYSTRING, 12, 0);
    auto lines = QueuedOf<CMessageDisplayText>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->m_nameColor, CGameEffect::nameColorTable[0]);
}

// Only a movie the key table lists reaches the world screen.
TEST_F(VisualTextSoundTest, PlayMovieOnlyForAListedMovie)
{
    m_dir.WriteFile("Dravek.key", fixtures::KeyFileWriter()
                                      .AddResource("INTRO", kMovieType, fixtures::KeyFileWriter::FolderLocator(0))
                                      .Bytes());
    ASSERT_TRUE(m_app->m_dimm.LoadKeyTable(".\\Dravek.key"));
    World().m_movieName = CResourceName();

    auto pMissing = Apply(CGameEffect::OPCODE_PLAYMOVIE, 0, 1, 0, "OUTRO");
    EXPECT_EQ(pMissing->done, 1);
    EXPECT_TRUE(World().m_movieName.IsEmpty());

    auto pListed = Apply(CGameEffect::OPCODE_PLAYMOVIE, 0, 1, 0, "INTRO");
    EXPECT_EQ(pListed->done, 1);
    EXPECT_TRUE(World().m_movieName == "INTRO");
}

// The overlay is renewed at every evaluation and never ends the effect;
// values outside 1..9 show nothing.
TEST_F(VisualTextSoundTest, HitOverlayRenewsAndNeverEnds)
{
    auto pSparks = Apply(CGameEffect::OPCODE_HIT_OVERLAY, 0, 8);
    EXPECT_EQ(pSparks->done, 0);
    EXPECT_EQ(m_creature->m_hitOverlayFlags, 8u);
    EXPECT_GE(m_creature->m_hitOverlayTicks, 0x7F);
    m_creature->m_hitOverlayTicks = 0;
    EXPECT_EQ(pSparks->ApplyEffect(m_creature), 1);
    EXPECT_GE(m_creature->m_hitOverlayTicks, 0x7F);
    EXPECT_EQ(pSparks->done, 0);

    m_creature->m_hitOverlayTicks = 0;
    m_creature->m_hitOverlayFlags = 0;
    auto pRetime = Apply(CGameEffect::OPCODE_HIT_OVERLAY, 0, 5);
    EXPECT_EQ(pRetime->done, 0);
    EXPECT_GE(m_creature->m_hitOverlayTicks, 0x7F);
    EXPECT_EQ(m_creature->m_hitOverlayFlags, 0u);

    for (int32_t param2 : {0, 10, -1}) {
        SCOPED_TRACE(param2);
        m_creature->m_hitOverlayTicks = 0;
        auto pNone = Apply(CGameEffect::OPCODE_HIT_OVERLAY, 0, param2);
        EXPECT_EQ(pNone->done, 0);
        EXPECT_EQ(m_creature->m_hitOverlayTicks, 0);
        EXPECT_EQ(m_creature->m_hitOverlayFlags, 0u);
    }
}

TEST_F(VisualTextSoundTest, ThePlainOpcodesEndOrStayAsTheyShould)
{
    EXPECT_EQ(Apply(CGameEffect::OPCODE_VISUAL_ANIMATION_EFFECT, 1, 1)->done, 0);
    EXPECT_EQ(Apply(CGameEffect::OPCODE_PORTRAITICON, 1, 1)->done, 1);
    EXPECT_EQ(Apply(CGameEffect::OPCODE_PLAY_SOUND, 0, 0, 0, "NOSOUND")->done, 1);
    EXPECT_EQ(ProjectileCount(), 0u);
    EXPECT_EQ(QueuedCount(), 0u);
}

// The launch height: none unless asked for, a fixed one for an object that
// is no creature, the animation's for a creature.
TEST_F(VisualTextSoundTest, LaunchHeightComesFromTheCreaturesAnimation)
{
    CProjectile projectile;
    CGameObject plain;
    EXPECT_EQ(projectile.GetLaunchHeight(m_creature), 0);
    EXPECT_EQ(projectile.GetLaunchHeight(&plain), 0);
    projectile.SetLaunchFromHeight(1);
    EXPECT_EQ(projectile.GetLaunchHeight(m_creature), kTallHeight);
    EXPECT_EQ(projectile.GetLaunchHeight(&plain), 32);
}

// A visual that cannot enter an area is deleted, not left to leak (the
// sanitizers see a leak).
TEST_F(VisualTextSoundTest, AVisualWithoutAnAreaIsDeleted)
{
    auto* pBurst = new CProjectileBurst(CResourceName("SHAir"), CResourceName(), CResourceName(), 8, 0);
    pBurst->Fire(nullptr, -1, -1, 0, 0, 0, 0);
    auto* pBoom = new CProjectileBoom;
    pBoom->PlaceAt(nullptr, 0, 0);
    Game().m_visibleAreaIndex = 5;    // an empty slot
    Apply(CGameEffect::OPCODE_CASTINGGLOW, 0, 9, 10);
    EXPECT_EQ(ProjectileCount(), 0u);
}

} // namespace visualtextsoundtest
