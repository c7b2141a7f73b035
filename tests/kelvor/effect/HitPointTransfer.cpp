// Hit points moved between caster and target: the four modes, the damage
// and temporary hit points sent to the other side, the floating texts, the
// dice, the spells weakened or lost in the magic-altering area groups, and
// a caster that cannot be read.
#include "kelvor/effect/EffectHarness.h"

#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class HitPointTransferTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        World().m_hitPointGainText.m_text = "Gain";
        World().m_hitPointLossText.m_text = "Loss";
    }

    // A creature of the area with its saved and base maximum and current
    // hit points, outside the party.
    CGameSprite* Creature(int32_t maximum, int32_t hitPoints, int32_t baseMaximum = -1)
    {
        CGameSprite* pCreature = NewCreatureAt({200, 150});
        if (pCreature == nullptr)
            return nullptr;
        pCreature->m_previousStats.m_maxHitPoints = static_cast<uint16_t>(maximum);
        pCreature->m_derivedStats.m_maxHitPoints = static_cast<uint16_t>(maximum);
        SetBase16(pCreature, CGameSprite::OFS_MAX_HIT_POINTS,
                  static_cast<uint16_t>(baseMaximum < 0 ? maximum : baseMaximum));
        SetBase16(pCreature, CGameSprite::OFS_HIT_POINTS, static_cast<uint16_t>(hitPoints));
        pCreature->GetAIType().m_allegiance = 128;
        return pCreature;
    }
    static int32_t HitPoints(CGameSprite* pCreature)
    {
        return static_cast<int16_t>(Base16(pCreature, CGameSprite::OFS_HIT_POINTS));
    }
    // The transfer from caster to target, as the factory builds it.
    static std::unique_ptr<CGameEffect> Transfer(CGameSprite* pCaster, CGameSprite* pTarget, int32_t amount,
                                                 int32_t mode, const char* spell = "")
    {
        auto pEffect = Effect(CGameEffect::OPCODE_HIT_POINT_TRANSFER, amount, mode);
        EXPECT_NE(dynamic_cast<CGameEffectHitPointTransfer*>(pEffect.get()), nullptr);
        pEffect->sourceId = pCaster->GetId();
        pEffect->targetId = pTarget->GetId();
        pEffect->sourceResource = CResourceName(spell);
        return pEffect;
    }

    // What was sent: (opcode, param1, effect source, effect target, message
    // target) of each queued effect.
    struct Sent {
        uint16_t opcode;
        int32_t param1;
        int32_t sourceId;
        int32_t targetId;
        int32_t receiverId;
        bool operator==(const Sent&) const = default;
    };
    std::vector<Sent> SentEffects()
    {
        std::vector<Sent> sent;
        for (CMessageAddEffect* pMessage : QueuedOf<CMessageAddEffect>())
            sent.push_back({pMessage->m_pEffect->opcode, pMessage->m_pEffect->param1, pMessage->m_pEffect->sourceId,
                            pMessage->m_pEffect->targetId, pMessage->m_targetId});
        return sent;
    }
    size_t FailSounds()
    {
        size_t n = 0;
        for (CMessagePlaySound* pSound : QueuedOf<CMessagePlaySound>())
            n += pSound->m_name == "MAGIC02" ? 1 : 0;
        return n;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> texts;
        for (POSITION pos = m_area->floatingTexts.GetHeadPosition(); pos != nullptr;)
            texts.emplace_back(static_cast<LPCSTR>(m_area->floatingTexts.GetNext(pos)->m_text));
        return texts;
    }
    void ClearTexts()
    {
        while (!m_area->floatingTexts.IsEmpty())
            delete m_area->floatingTexts.RemoveHead();
    }
    const CFloatMessage* Text(int index)
    {
        POSITION pos = m_area->floatingTexts.FindIndex(index);
        return pos != nullptr ? m_area->floatingTexts.GetAt(pos) : nullptr;
    }
};

constexpr uint16_t kDamage = CGameEffect::OPCODE_DAMAGE;

// The caster gives what the target lacks of its maximum and is sent that
// much damage of the transfer's kind; the gain floats over the target,
// green over a player character and white over any other.
TEST_F(HitPointTransferTest, GivingHealsTheLackAndDamagesTheCasterAsMuch)
{
    CGameSprite* pCaster = Creature(30, 30);
    CGameSprite* pTarget = Creature(20, 16);
    ASSERT_TRUE(pCaster && pTarget);
    pTarget->GetAIType().m_allegiance = 2;
    ClearQueue();
    auto pEffect = Transfer(pCaster, pTarget, 10, 0);
    EXPECT_EQ(pEffect->ApplyEffect(pTarget), 1);
    EXPECT_EQ(pEffect->done, 1);
    EXPECT_EQ(HitPoints(pTarget), 20);
    EXPECT_EQ(HitPoints(pCaster), 30);
    const int32_t nCaster = pCaster->GetId();
    EXPECT_EQ(SentEffects(), (std::vector<Sent>{{kDamage, 4, nCaster, nCaster, nCaster}}));
    ASSERT_EQ(QueuedOf<CMessageAddEffect>().size(), 1u);
    EXPECT_EQ(QueuedOf<CMessageAddEffect>()[0]->m_pEffect->param2, CGameEffectHitPointTransfer::DAMAGE_KIND);
    EXPECT_EQ(FailSounds(), 0u);
    ASSERT_EQ(Texts(), (std::vector<std::string>{"Gain 4"}));
    EXPECT_EQ(Text(0)->m_objectId, pTarget->GetId());
    EXPECT_EQ(Text(0)->m_colour, 0x00FA00u);
    EXPECT_EQ(Text(0)->m_kind, 0);
    EXPECT_EQ(Text(0)->m_flags, 7);

    // Not a player character: white, kind 2; the whole amount fits.
    CGameSprite* pOther = Creature(40, 10);
    ASSERT_NE(pOther, nullptr);
    Transfer(pCaster, pOther, 10, 0)->ApplyEffect(pOther);
    EXPECT_EQ(HitPoints(pOther), 20);
    ASSERT_NE(Text(1), nullptr);
    EXPECT_STREQ(static_cast<LPCSTR>(Text(1)->m_text), "Gain 10");
    EXPECT_EQ(Text(1)->m_colour, 0xFFFFFFu);
    EXPECT_EQ(Text(1)->m_kind, 2);
}

// Nothing moves, nothing is sent and the effect ends: a target already at
// its base maximum (giving), a caster at its base maximum (draining), a
// target at 0 hit points (any mode), and an effect past its first pass.
TEST_F(HitPointTransferTest, NothingMovesWhenThereIsNothingToMove)
{
    struct Case {
        const char* name;
        int32_t casterHitPoints;
        int32_t targetHitPoints;
        int32_t mode;
        bool firstPassDone;
    };
    const Case cases[] = {
        {"target full", 10, 20, 0, false},
        {"caster full", 30, 10, 1, false},
        {"target at 0, giving", 10, 0, 0, false},
        {"target at 0, swapping", 10, 0, 2, false},
        {"second pass", 10, 10, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGameSprite* pCaster = Creature(30, c.casterHitPoints);
        CGameSprite* pTarget = Creature(20, c.targetHitPoints);
        ASSERT_TRUE(pCaster && pTarget);
        ClearQueue();
        auto pEffect = Transfer(pCaster, pTarget, 10, c.mode);
        if (c.firstPassDone)
            pEffect->firstApply = 0;
        EXPECT_EQ(pEffect->ApplyEffect(pTarget), 1);
        EXPECT_EQ(pEffect->done, 1);
        EXPECT_EQ(HitPoints(pCaster), c.casterHitPoints);
        EXPECT_EQ(HitPoints(pTarget), c.targetHitPoints);
        EXPECT_EQ(QueuedCount(), 0u);
        EXPECT_EQ(m_area->floatingTexts.GetCount(), 0);
    }
}

// A drain fills the caster up to its base maximum and sends the target the
// whole amount. The drain spell gives what goes past the maximum to the
// caster as temporary hit points for 300 seconds; any other spell drops it.
// The gain floats over the caster.
TEST_F(HitPointTransferTest, DrainingFillsTheCasterAndDamagesTheTargetByTheWholeAmount)
{
    CGameSprite* pTarget = Creature(40, 40);
    CGameSprite* pCaster = Creature(50, 27, 30);
    ASSERT_TRUE(pCaster && pTarget);
    const int32_t nCaster = pCaster->GetId();
    const int32_t nTarget = pTarget->GetId();
    ClearQueue();
    Transfer(pCaster, pTarget, 10, 1, "SPWI309")->ApplyEffect(pTarget);
    EXPECT_EQ(HitPoints(pCaster), 30);
    EXPECT_EQ(HitPoints(pTarget), 40);
    EXPECT_EQ(SentEffects(), (std::vector<Sent>{{CGameEffect::OPCODE_HITPOINTS, 7, nTarget, nCaster, nCaster},
                                                {kDamage, 10, nCaster, nTarget, nTarget}}));
    const CGameEffect* pTemporary = QueuedOf<CMessageAddEffect>()[0]->m_pEffect;
    EXPECT_NE(dynamic_cast<const CGameEffectHitPoints*>(pTemporary), nullptr);
    EXPECT_EQ(pTemporary->param2, CGameEffectHitPoints::MODE_ADD_MAXIMUM);
    EXPECT_EQ(pTemporary->timing, CGameEffect::TIMING_DURATION);
    EXPECT_EQ(pTemporary->duration, 300u);
    ASSERT_EQ(Texts(), (std::vector<std::string>{"Gain 10"}));
    EXPECT_EQ(Text(0)->m_objectId, nCaster);

    // Another spell: capped, nothing temporary.
    SetBase16(pCaster, CGameSprite::OFS_HIT_POINTS, 27);
    ClearQueue();
    Transfer(pCaster, pTarget, 10, 1, "SPWI999")->ApplyEffect(pTarget);
    EXPECT_EQ(HitPoints(pCaster), 30);
    EXPECT_EQ(SentEffects(), (std::vector<Sent>{{kDamage, 10, nCaster, nTarget, nTarget}}));
}

// Swapping trades the two current values and shows nothing; the percentage
// adds to the target and takes from the caster by their own maxima without
// a limit, and both texts show the percentage; a mode above 3 moves nothing
// but still shows the gain text over the target.
TEST_F(HitPointTransferTest, SwapPercentageAndUnknownModes)
{
    CGameSprite* pCaster = Creature(20, 25);
    CGameSprite* pTarget = Creature(40, 15);
    ASSERT_TRUE(pCaster && pTarget);
    ClearQueue();
    Transfer(pCaster, pTarget, 10, 2)->ApplyEffect(pTarget);
    EXPECT_EQ(HitPoints(pTarget), 25);
    EXPECT_EQ(HitPoints(pCaster), 15);
    EXPECT_EQ(QueuedCount(), 0u);
    EXPECT_TRUE(Texts().empty());

    SetBase16(pTarget, CGameSprite::OFS_HIT_POINTS, 30);
    SetBase16(pCaster, CGameSprite::OFS_HIT_POINTS, 20);
    Transfer(pCaster, pTarget, 50, 3)->ApplyEffect(pTarget);
    EXPECT_EQ(HitPoints(pTarget), 50);
    EXPECT_EQ(HitPoints(pCaster), 10);
    EXPECT_EQ(QueuedCount(), 0u);
    ASSERT_EQ(Texts(), (std::vector<std::string>{"Gain 50", "Loss -50"}));
    EXPECT_EQ(Text(0)->m_objectId, pTarget->GetId());
    EXPECT_EQ(Text(1)->m_objectId, pCaster->GetId());
    EXPECT_EQ(Text(1)->m_colour, 0x0000FFu);
    EXPECT_EQ(Text(1)->m_kind, 0);

    ClearTexts();
    Transfer(pCaster, pTarget, 7, 4)->ApplyEffect(pTarget);
    EXPECT_EQ(HitPoints(pTarget), 50);
    EXPECT_EQ(HitPoints(pCaster), 10);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"Gain 7"}));
}

// The dice are added to param1 even when it is not 0, shifted by the
// target's saved luck (9: every die shows its top, -9: every die shows 1).
TEST_F(HitPointTransferTest, DiceAreAddedToTheAmount)
{
    for (auto [luck, expected] : {std::pair{9, 13}, std::pair{-9, 7}}) {
        CGameSprite* pCaster = Creature(30, 30);
        CGameSprite* pTarget = Creature(100, 10);
        ASSERT_TRUE(pCaster && pTarget);
        pTarget->m_previousStats.m_luck = static_cast<int8_t>(luck);
        auto pEffect = Transfer(pCaster, pTarget, 5, 0);
        pEffect->diceCount = 2;
        pEffect->diceSides = 4;
        pEffect->ApplyEffect(pTarget);
        EXPECT_EQ(pEffect->param1, expected) << luck;
        EXPECT_EQ(HitPoints(pTarget), 10 + expected) << luck;
    }
}

// Where the caster stands decides what the three spells do: halved in the
// first group, exactly 1 in the third (with the failure sound), untouched
// elsewhere. The drain spell halves only the caster's gain in the first and
// third groups and leaves the second alone; other spells are never touched.
TEST_F(HitPointTransferTest, TheMagicAlteringAreasWeakenTheThreeSpells)
{
    struct Case {
        const char* area;
        const char* spell;
        int32_t mode;
        int32_t gained;      // by the target (giving) or the caster (draining)
        int32_t damage;      // sent to the other side
        size_t sounds;
    };
    const Case cases[] = {
        {"AR1203", "SPIN104", 0, 1, 1, 1},
        {"AR1200", "SPWI204", 0, 1, 1, 1},
        {"AR0901", "SPIN104", 0, 4, 4, 1},
        {"AR3016", "SPWI204", 0, 4, 4, 1},
        {"AR2000", "SPIN104", 0, 8, 8, 0},
        {"AR0900", "SPWI309", 1, 4, 8, 1},
        {"AR1204", "SPWI309", 1, 4, 8, 1},
        {"AR1000", "SPWI309", 1, 8, 8, 0},
        {"AR1203", "SPWI310", 1, 8, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.area) + " " + c.spell);
        m_area->resourceName = c.area;
        CGameSprite* pCaster = Creature(50, 20);
        CGameSprite* pTarget = Creature(50, 20);
        ASSERT_TRUE(pCaster && pTarget);
        ClearQueue();
        ClearTexts();
        Transfer(pCaster, pTarget, 8, c.mode, c.spell)->ApplyEffect(pTarget);
        CGameSprite* pGainer = c.mode == 0 ? pTarget : pCaster;
        CGameSprite* pLoser = c.mode == 0 ? pCaster : pTarget;
        EXPECT_EQ(HitPoints(pGainer), 20 + c.gained);
        const std::vector<Sent> sent = SentEffects();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].param1, c.damage);
        EXPECT_EQ(sent[0].receiverId, pLoser->GetId());
        EXPECT_EQ(FailSounds(), c.sounds);
        EXPECT_EQ(Texts(), (std::vector<std::string>{"Gain " + std::to_string(c.gained)}));
    }
}

// In the second group the two spells first test the target's save against
// spells with fresh rolls: a save loses the spell (only the failure sound);
// a failed save lets it work in full. The effect's saves are left as they
// were.
TEST_F(HitPointTransferTest, TheSecondGroupLosesTheSpellToASave)
{
    m_area->resourceName = "AR1001";
    for (auto [save, saved] : {std::pair{1, true}, std::pair{20, false}}) {
        SCOPED_TRACE(save);
        CGameSprite* pCaster = Creature(50, 50);
        CGameSprite* pTarget = Creature(50, 20);
        ASSERT_TRUE(pCaster && pTarget);
        Stats(pTarget).m_saveVsSpell = static_cast<int8_t>(save);
        Stats(pTarget).m_resistMagic = 0;
        ClearQueue();
        auto pEffect = Transfer(pCaster, pTarget, 8, 0, "SPIN104");
        EXPECT_EQ(pEffect->ApplyEffect(pTarget), 1);
        EXPECT_EQ(pEffect->done, 1);
        EXPECT_EQ(pEffect->saveType, 0);
        EXPECT_EQ(HitPoints(pTarget), saved ? 20 : 28);
        EXPECT_EQ(SentEffects().size(), saved ? 0u : 1u);
        EXPECT_EQ(FailSounds(), saved ? 1u : 0u);
    }
}

// A caster the registry cannot give stops the pass
// with nothing done; the effect ends at its next pass.
TEST_F(HitPointTransferTest, ACasterThatCannotBeReadStopsThePass)
{
    CGameSprite* pTarget = Creature(50, 20);
    ASSERT_NE(pTarget, nullptr);
    ClearQueue();
    auto pEffect = Transfer(pTarget, pTarget, 8, 0);
    pEffect->sourceId = 0x7FFF0000;
    pEffect->diceCount = 1;
    pEffect->diceSides = 6;
    EXPECT_EQ(pEffect->ApplyEffect(pTarget), 0);
    EXPECT_EQ(pEffect->done, 0);
    EXPECT_EQ(HitPoints(pTarget), 20);
    EXPECT_EQ(pEffect->param1, 8);
    EXPECT_EQ(QueuedCount(), 0u);
    EXPECT_TRUE(Texts().empty());
    EXPECT_EQ(pEffect->ApplyEffect(pTarget), 1);
    EXPECT_EQ(pEffect->done, 1);
}

} // namespace
