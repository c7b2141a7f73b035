// The creature's hit overlay: how long an overlay lasts, which request may
// replace a playing one, re-timing, the screen shake of critical hits, the
// arrival sound, the end of finished attached visuals, and the damage
// display that picks an overlay or a particle cloud.
#include "creature/ObjCreature.h"

#include "projectile/CParticle.h"
#include "projectile/NewSpellEffects.h"
#include "video/DkVideo.h"

#include "kelvor/area/AreaGameTest.h"
#include "kelvor/creature/TestAnimationType.h"
#include "fixtures/CellAnimWriter.h"
#include "fixtures/SoundResourceWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using creaturetest::TestAnimationType;

// A cell animation whose sequence 0 has the given number of frames.
std::string Overlay(int nFrames)
{
    fixtures::CellAnimWriter cells;
    std::vector<uint16_t> frames;
    for (int i = 0; i < nFrames; ++i)
        frames.push_back(static_cast<uint16_t>(cells.AddFrame(2, 2, 1, 1, {1, 1, 1, 1}, false)));
    cells.AddCycle(frames);
    return cells.Bytes();
}

class HitOverlayTest : public AreaGameTest {
protected:
    void SetUp() override
    {
        AreaGameTest::SetUp();
        m_dir.WriteFile("override/AR_PORT.WAV", fixtures::RiffWaveWriter()
                                                    .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                                    .AddChunk("data", std::string(2000, '\x11'))
                                                    .Bytes());
        InstallFiles("BAM", {{"DMGSPARK", Overlay(4)},
                             {"BLOODS", Overlay(10)},
                             {"BLOODM", Overlay(4)},
                             {"BLOODL", Overlay(4)},
                             {"D005DICE", Overlay(6)},
                             {"critALDR", Overlay(4)},
                             {"critBRYN", Overlay(4)}});
        m_creature = Creature(MakeCreature());
        delete m_creature->m_animation.m_animationType;
        m_anim = new TestAnimationType;
        m_creature->m_animation.m_animationType = m_anim;
        m_creature->m_pArea = m_area;
        m_creature->m_pos = {300, 200};
    }

    CCellImage& Image() { return m_creature->m_hitOverlay; }
    CString ImageName() { return Image().GetResourceName().GetString(); }
    // Shows the last frame of the overlay playing now.
    void ToLastFrame() { Image().SetFrame(static_cast<int16_t>(Image().GetFrameCount() - 1)); }

    template <class T>
    std::vector<T*> InFrontList(uint8_t nList = CGameObject::LIST_FRONT)
    {
        std::vector<T*> found;
        CPtrList& pending = m_area->pendingAdd[nList];
        for (POSITION pos = pending.GetHeadPosition(); pos != nullptr;) {
            const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(pending.GetNext(pos)));
            CGameObject* pObject = nullptr;
            if (Game().m_objectRegistry.GetShareFast(nId, &pObject) == CGameObjectRegistry::kDone) {
                if (auto* p = dynamic_cast<T*>(pObject))
                    found.push_back(p);
                Game().m_objectRegistry.ReleaseShareFast(nId);
            }
        }
        return found;
    }

    CGameSprite* m_creature = nullptr;
    TestAnimationType* m_anim = nullptr;
};

// A 10-frame overlay with no extra ticks lasts 9 ticks: frames 0 to 8 are
// drawn, and it ends on the tick it reaches frame 9.
TEST_F(HitOverlayTest, OverlayLastsItsFramesLessOne)
{
    m_creature->SetHitOverlay(0, 6, 0);
    EXPECT_EQ(ImageName(), "BLOODS");
    EXPECT_EQ(m_creature->m_hitOverlayTicks, 9);
    EXPECT_EQ(m_creature->m_hitOverlayKind, 6);
    EXPECT_EQ(m_creature->m_hitOverlayFlags, 8u);
    // The creature's frame rectangle and hot spot when the overlay was set.
    EXPECT_EQ(m_creature->m_overlayFrameRect.bottom, 64);
    EXPECT_EQ(m_creature->m_overlayFrameCenter.y, 60);
    std::vector<int> drawn;
    while (m_creature->m_hitOverlayTicks != 0) {
        drawn.push_back(Image().GetFrame());
        m_creature->UpdateOverlays();
    }
    EXPECT_EQ(drawn, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Image().GetFrame(), 9);
    // An idle overlay stays where it is.
    m_creature->UpdateOverlays();
    EXPECT_EQ(Image().GetFrame(), 9);
    EXPECT_EQ(m_creature->m_hitOverlayTicks, 0);
}

// A request of an equal or lower kind waits until the playing overlay shows
// its last frame; a higher kind replaces it at once. A kind outside 4..17
// that gets through switches the overlay off.
TEST_F(HitOverlayTest, PriorityOfMode0Requests)
{
    struct Row {
        uint8_t current;
        bool atLastFrame;
        uint8_t requested;
        bool accepted;
    };
    const Row rows[] = {
        {11, false, 5, false}, {11, true, 5, true}, {6, false, 6, false}, {6, true, 6, true},
        {6, false, 7, true},   {5, true, 2, true},  {5, false, 0, false}, {5, false, 11, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << int{row.current} << (row.atLastFrame ? " at its last frame" : "")
                                        << ", then kind " << int{row.requested});
        m_creature->m_hitOverlayKind = 0;
        m_creature->SetHitOverlay(0, row.current, 0);
        ASSERT_EQ(m_creature->m_hitOverlayKind, row.current);
        if (row.atLastFrame)
            ToLastFrame();
        else
            m_creature->UpdateOverlays();
        const CString sBefore = ImageName();
        const int nFrameBefore = Image().GetFrame();
        const uint8_t nTicksBefore = m_creature->m_hitOverlayTicks;
        m_creature->SetHitOverlay(0, row.requested, 0);
        if (!row.accepted) {
            EXPECT_EQ(m_creature->m_hitOverlayKind, row.current);
            EXPECT_EQ(ImageName(), sBefore);
            EXPECT_EQ(Image().GetFrame(), nFrameBefore);
            EXPECT_EQ(m_creature->m_hitOverlayTicks, nTicksBefore);
        } else if (row.requested < 4) {
            EXPECT_EQ(m_creature->m_hitOverlayTicks, 0);
            EXPECT_EQ(ImageName(), sBefore);
        } else {
            EXPECT_EQ(m_creature->m_hitOverlayKind, row.requested);
            EXPECT_EQ(Image().GetFrame(), 0);
            EXPECT_EQ(m_creature->m_hitOverlayTicks, Image().GetFrameCount() - 1);
        }
    }
}

// The other modes: re-timing keeps the image and frame; sparks and the die
// roll set their image without touching the kind; the arrival clears it.
TEST_F(HitOverlayTest, ModesOneToFive)
{
    m_creature->SetHitOverlay(0, 6, 0);
    m_creature->UpdateOverlays();
    m_creature->UpdateOverlays();
    m_creature->SetHitOverlay(1, 0, 80);
    EXPECT_EQ(ImageName(), "BLOODS");
    EXPECT_EQ(Image().GetFrame(), 2);
    EXPECT_EQ(m_creature->m_hitOverlayTicks, 80 + 10 - 1);

    m_creature->SetHitOverlay(3, 0, 128);
    EXPECT_EQ(ImageName(), "D005DICE");
    EXPECT_EQ(Image().GetFrame(), 0);
    EXPECT_EQ(m_creature->m_hitOverlayTicks, 128 + 6 - 1);
    EXPECT_EQ(m_creature->m_hitOverlayKind, 6);
    m_creature->SetHitOverlay(2, 0, 0);
    EXPECT_EQ(ImageName(), "DMGSPARK");
    EXPECT_EQ(m_creature->m_hitOverlayTicks, 3);
    // With 128 extra ticks the last frame holds for 128 ticks.
    m_creature->SetHitOverlay(2, 0, 128);
    for (int tick = 0; tick < 130; ++tick)
        m_creature->UpdateOverlays();
    EXPECT_EQ(Image().GetFrame(), 3);
    EXPECT_EQ(m_creature->m_hitOverlayTicks, 1);

    m_creature->SetHitOverlay(5, 0, 0);
    EXPECT_EQ(m_creature->m_hitOverlayKind, 0);
    EXPECT_TRUE(m_creature->m_arrivalSoundPending);
}

// Every accepted request of kinds 10..17 shakes the screen, also the same
// kind again once its overlay shows its last frame.
TEST_F(HitOverlayTest, CriticalHitsShakeTheScreen)
{
    m_creature->SetHitOverlay(0, 12, 0);
    m_creature->SetHitOverlay(0, 12, 0); // ignored: the first still plays
    ASSERT_EQ(InFrontList<CGameScreenShake>(CGameObject::LIST_BACK).size(), 1u);
    ToLastFrame();
    m_creature->SetHitOverlay(0, 12, 0);
    m_creature->SetHitOverlay(0, 5, 0); // ignored
    ToLastFrame();
    m_creature->SetHitOverlay(0, 9, 0); // accepted, no shake
    EXPECT_EQ(ImageName(), "BLOODL");
    const auto shakes = InFrontList<CGameScreenShake>(CGameObject::LIST_BACK);
    ASSERT_EQ(shakes.size(), 2u);
    EXPECT_EQ(shakes[0]->magnitude, 20);
    EXPECT_EQ(shakes[0]->endTime, 0u);
    EXPECT_EQ(shakes[0]->GetPos().x, 300);
    EXPECT_EQ(shakes[0]->GetPos().y, 200);
    EXPECT_EQ(shakes[0]->GetArea(), m_area);
}

// The arrival sound plays on the next drawn frame, once, even when the
// arrival overlay has no image to draw. The mixer's audio callback is held,
// so a started sound stays in its playing list.
TEST_F(HitOverlayTest, ArrivalSoundPlaysOnTheNextDrawnFrame)
{
    platform::HoldAudioCallback(true);
    Mixer().StartUp(nullptr, 12, 21);
    ASSERT_TRUE(Mixer().IsAvailable());
    Mixer().SetListenPosition(300, 200, 0);
    Mixer().SetCurrentArea(m_area);
    CEmptyDisplayMode mode;
    m_creature->SetHitOverlay(5, 0, 0);
    EXPECT_EQ(Image().GetResourceObject(), nullptr); // "EF02TPR2" is not there
    EXPECT_EQ(Mixer().GetPlayingCount(), 0);
    m_creature->RenderHitOverlay(&mode, 0);
    ASSERT_EQ(Mixer().GetPlayingCount(), 1);
    EXPECT_EQ(static_cast<CSoundVoice*>(Mixer().m_playing.GetHead())->m_channel, 15);
    EXPECT_FALSE(m_creature->m_arrivalSoundPending);
    m_creature->RenderHitOverlay(&mode, 0);
    EXPECT_EQ(Mixer().GetPlayingCount(), 1);

    Mixer().ShutDown();
    platform::HoldAudioCallback(false);
}

// A finished attached visual ends: the shield drop shows for most groups
// (for 3 and 16 only while the group-3 protection lasts) and the group's
// protection ends; group 7 also drops its effects.
TEST_F(HitOverlayTest, FinishedAttachedVisualsEnd)
{
    struct Row {
        uint8_t group;
        uint8_t ward3;
        bool shieldDrop;
    };
    const Row rows[] = {
        {3, 2, true}, {3, 0, false}, {16, 1, true}, {0, 0, true}, {2, 0, false}, {7, 0, true}, {9, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "group " << int{row.group} << ", group-3 protection " << int{row.ward3});
        m_area->pendingAdd[CGameObject::LIST_FRONT].RemoveAll();
        m_creature->m_wardGroup0 = 5;
        m_creature->m_wardGroup2 = 5;
        m_creature->m_wardGroup3 = row.ward3;
        m_creature->m_wardGroup7 = 5;
        m_creature->m_effects.AddTail(new CGameEffect(8, 0, 0, 1, 0, POINT{-1, -1}, -1, 1, 100, 0, CResourceName(),
                                                      0, 0, 0, 0, 0));
        m_creature->m_effects.AddTail(new CGameEffect(0, 0, 16, 1, 0, POINT{-1, -1}, -1, 1, 100, 0, CResourceName(),
                                                      0, 0, 0, 0, 0));
        auto* pVisual = new CSpellVisualCellOffset(CResourceName("SPWARD"), 0, 0, 0, row.group, 0);
        pVisual->finished = 1;
        ASSERT_EQ(m_creature->AttachVisualEffect(pVisual), 0);
        const uint8_t nMarked = m_creature->m_attachedEffectsMarked;
        m_creature->UpdateOverlays();
        EXPECT_EQ(m_creature->m_attachedEffectCount, 0);
        EXPECT_EQ(m_creature->m_attachedEffects[0], nullptr);
        EXPECT_EQ(m_creature->m_attachedEffectsMarked, nMarked - 1);
        const auto drops = InFrontList<CSpellVisualCell>();
        ASSERT_EQ(drops.size(), row.shieldDrop ? 1u : 0u);
        if (row.shieldDrop)
            EXPECT_EQ(drops[0]->m_cell, CResourceName("S034DSPR"));
        EXPECT_EQ(m_creature->m_wardGroup3, (row.group == 3 || row.group == 16) ? 0 : row.ward3);
        EXPECT_EQ(m_creature->m_wardGroup0, row.group == 0 ? 0 : 5);
        EXPECT_EQ(m_creature->m_wardGroup2, row.group == 2 ? 0 : 5);
        EXPECT_EQ(m_creature->m_wardGroup7, row.group == 7 ? 0 : 5);
        EXPECT_EQ(m_creature->m_effects.GetCount(), row.group == 7 ? 0 : 2);
        m_creature->m_effects.Clear();
    }
}

// The last attached visual takes a finished one's place and is stepped in
// the same pass; one still running stays.
TEST_F(HitOverlayTest, TheLastVisualTakesAFinishedOnesPlace)
{
    auto* pFirst = new CSpellVisualCellOffset(CResourceName("SPONE"), 0, 0, 0, 9, 0);
    auto* pSecond = new CSpellVisualCellOffset(CResourceName("SPTWO"), 0, 0, 0, 10, 0);
    auto* pThird = new CSpellVisualCellOffset(CResourceName("SPTHREE"), 0, 0, 0, 11, 0);
    m_creature->AttachVisualEffect(pFirst);
    m_creature->AttachVisualEffect(pSecond);
    m_creature->AttachVisualEffect(pThird);
    pFirst->finished = 1;
    pThird->finished = 1;
    m_creature->m_pos = {340, 220};
    m_creature->UpdateOverlays();
    EXPECT_EQ(m_creature->m_attachedEffectCount, 1);
    EXPECT_EQ(m_creature->m_attachedEffects[0], pSecond);
    EXPECT_EQ(m_creature->m_attachedEffects[1], nullptr);
    EXPECT_EQ(m_creature->m_attachedEffects[2], nullptr);
    // The one left followed the creature.
    EXPECT_EQ(pSecond->m_pos.x, 340);
    EXPECT_EQ(pSecond->m_pos.y, 220);
}

// "Memory Level" 1: damage kind 9 makes a particle cloud and no overlay,
// the other kinds their overlay; any other level shows nothing for 6..9.
TEST_F(HitOverlayTest, DamageDisplayByMemoryLevel)
{
    struct Row {
        int32_t memoryLevel;
        int16_t kind;
        const char* overlay; // null: none
        bool cloud;
    };
    const Row rows[] = {
        {1, 9, nullptr, true}, {1, 6, "BLOODS", false}, {1, 5, "DMGSPARK", false}, {0, 6, nullptr, false},
        {0, 9, nullptr, false}, {0, 5, "DMGSPARK", false}, {0, 11, "CRITALDR", false},
    };
    m_anim->frameSize = {40, 90};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "memory level " << row.memoryLevel << ", kind " << row.kind);
        Game().m_options.m_memoryLevel = row.memoryLevel;
        m_creature->m_hitOverlayKind = 0;
        m_creature->m_hitOverlayTicks = 0;
        Image().SetResource(CResourceName());
        m_creature->ShowDamageEffect(0, 17, row.kind);
        if (row.overlay != nullptr) {
            EXPECT_EQ(ImageName(), row.overlay);
            EXPECT_NE(m_creature->m_hitOverlayTicks, 0);
        } else {
            EXPECT_EQ(ImageName(), "");
            EXPECT_EQ(m_creature->m_hitOverlayTicks, 0);
        }
        ASSERT_EQ(m_creature->m_particleClouds.GetCount(), row.cloud ? 1 : 0);
        if (row.cloud) {
            CParticleCloud* pCloud = m_creature->m_particleClouds.GetHead();
            EXPECT_EQ(pCloud->m_area, m_area);
            EXPECT_EQ(pCloud->m_point.x, 300);
            EXPECT_EQ(pCloud->m_point.y, 200);
            EXPECT_EQ(pCloud->m_height, 45);
            EXPECT_EQ(pCloud->m_direction, 17);
            EXPECT_EQ(pCloud->m_kind, 9);
            EXPECT_EQ(pCloud->m_strength, 90);
            delete m_creature->m_particleClouds.RemoveHead();
        }
    }
}

} // namespace
