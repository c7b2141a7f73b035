// The start of a cast as the caster shows it (the glow of the spell's kind
// and its sound) and the range of the spell ability that fits the caster's
// level.
#include "kelvor/object/CreatureActionTest.h"

#include "effect/CGameEffect.h"
#include "game/CSpell.h"
#include "projectile/NewSpellEffects.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/SoundResourceWriter.h"

#include <string>
#include <vector>

namespace {

using Writer = fixtures::AbilityFileWriter;

// A mage spell of a glow kind with one ability.
std::string GlowSpell(uint16_t glowKind)
{
    Writer::SpellHeader header;
    header.spellType = 1;
    header.castingGraphics = glowKind;
    Writer::SpellAbility ability;
    return Writer::Spell().SetSpellHeader(header).AddSpellAbility(ability).Bytes();
}

// A mage spell whose abilities have these minimum levels and ranges.
std::string RangedSpell(const std::vector<std::pair<uint16_t, uint16_t>>& levelsAndRanges)
{
    Writer::SpellHeader header;
    header.spellType = 1;
    Writer w = Writer::Spell();
    w.SetSpellHeader(header);
    for (const auto& [level, range] : levelsAndRanges) {
        Writer::SpellAbility ability;
        ability.minLevel = level;
        ability.range = range;
        w.AddSpellAbility(ability);
    }
    return w.Bytes();
}

class CastingGlowTest : public CreatureActionTest {
protected:
    std::vector<std::pair<std::string, std::string>> RuleFiles() override
    {
        auto files = CreatureActionTest::RuleFiles();
        for (uint16_t kind : {0, 34, 37, 39, 43, 44, 45})
            files.emplace_back("SPGLOW" + std::to_string(kind) + ".spl", GlowSpell(kind));
        files.emplace_back("SPRANGE0.spl", RangedSpell({{1, 0}}));
        files.emplace_back("SPRANGE3.spl", RangedSpell({{1, 0}, {5, 10}, {3, 20}}));
        files.emplace_back("SPHIGH.spl", RangedSpell({{5, 10}}));
        const std::string wave = fixtures::RiffWaveWriter()
                                     .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                     .AddChunk("data", std::string(64, '\0'))
                                     .Bytes();
        for (const char* sound : {"AURA06", "AURA07", "AURA09"})
            files.emplace_back(std::string(sound) + ".wav", wave);
        return files;
    }

    // A mage of level 4.
    CGameSprite& Caster()
    {
        CGameSprite& caster = NewCreature("caster");
        caster.m_typeAI.m_class = CComputedStats::CLASS_MAGE;
        caster.m_derivedStats.m_level1 = 4;
        return caster;
    }

    // The glow the caster shows after a cast of the spell: the newest effect
    // of its list.
    static const CGameEffect* Glow(CGameSprite& caster)
    {
        return caster.m_effects.IsEmpty() ? nullptr : caster.m_effects.GetTail();
    }

    static void StartGlow(CGameSprite& caster, const char* spellName)
    {
        CSpell spell{CResourceName(spellName)};
        ASSERT_NE(spell.GetAbility(0), nullptr) << spellName;
        caster.StartCastingGlow(&spell, spell.GetAbility(0), caster.m_pos, nullptr);
    }
};

// Each glow kind shows its glow resource for its duration and plays its
// sound; kinds 39 and 43 look and sound the same; any other kind shows an
// opcode-0 effect without a resource and plays nothing.
TEST_F(CastingGlowTest, GlowFollowsTheSpellsGlowKind)
{
    struct Case {
        const char* spell;
        uint16_t opcode;
        const char* resource;
        const char* sound;
        uint32_t duration;
    };
    const Case cases[] = {
        {"SPGLOW37", 191, "A008CNJR", "AURA07", 0}, {"SPGLOW44", 191, "A009SKIL", "AURA09", 0},
        {"SPGLOW39", 191, "A005LDIV", "AURA06", 3}, {"SPGLOW43", 191, "A005LDIV", "AURA06", 3},
        {"SPGLOW0", 0, "", "", 0},                  {"SPGLOW34", 0, "", "", 0},
        {"SPGLOW45", 0, "", "", 0},
    };
    for (const Case& c : cases) {
        CGameSprite& caster = Caster();
        StartGlow(caster, c.spell);
        const CGameEffect* pGlow = Glow(caster);
        if (c.opcode == 0) {
            // The plain kind's effect lasts no time: its first step ends it.
            EXPECT_EQ(pGlow, nullptr) << c.spell;
            EXPECT_TRUE(caster.m_auraSound.GetResRef() == c.sound) << c.spell;
            continue;
        }
        if (c.duration == 0) {
            // Without a delay the glow works at its first step and ends; the
            // visual it started stays on the caster.
            EXPECT_EQ(pGlow, nullptr) << c.spell;
            ASSERT_EQ(caster.m_attachedEffectCount, 1) << c.spell;
            EXPECT_TRUE(caster.m_attachedEffects[0]->m_cell == CResourceName(c.resource)) << c.spell;
            EXPECT_TRUE(caster.m_auraSound.GetResRef() == c.sound) << c.spell;
            continue;
        }
        ASSERT_NE(pGlow, nullptr) << c.spell;
        EXPECT_EQ(pGlow->opcode, c.opcode) << c.spell;
        EXPECT_TRUE(pGlow->resource == c.resource) << c.spell;
        EXPECT_EQ(pGlow->sourceId, caster.GetId());
        if (c.opcode != 0)
            EXPECT_EQ(pGlow->param2, c.opcode == 191 && c.duration == 3 ? 0x321000 : 0x331000) << c.spell;
        EXPECT_TRUE(caster.m_auraSound.GetResRef() == c.sound) << c.spell;
        EXPECT_EQ(caster.m_auraSound.GetChannel(), 2);
    }
}

// A range of 0 reaches the 13 cells within 2 of the caster's cell; a caster
// of level 4 takes the range of the first ability only when the second needs
// level 5, though the third would fit; with no ability in reach of its level
// nothing is in range.
TEST_F(CastingGlowTest, SpellRangeOfTheAbilityThatFitsTheCastersLevel)
{
    CGameSprite& caster = Caster();
    caster.m_pos = {16 * 10 + 8, 12 * 10 + 6};
    CSpell near{CResourceName("SPRANGE0")};
    ASSERT_EQ(caster.GetCasterLevel(&near), 4);
    int nInRange = 0;
    for (int32_t dy = -5; dy <= 5; ++dy)
        for (int32_t dx = -5; dx <= 5; ++dx)
            nInRange += caster.IsInSpellRange(&near, {caster.m_pos.x + 16 * dx, caster.m_pos.y + 12 * dy});
    EXPECT_EQ(nInRange, 13);
    EXPECT_EQ(caster.IsInSpellRange(&near, {caster.m_pos.x + 16 * 2, caster.m_pos.y}), 1);
    EXPECT_EQ(caster.IsInSpellRange(&near, {caster.m_pos.x + 16 * 2, caster.m_pos.y + 12}), 0);

    CSpell walked{CResourceName("SPRANGE3")};
    EXPECT_EQ(caster.IsInSpellRange(&walked, {caster.m_pos.x + 16 * 5, caster.m_pos.y}), 0);
    EXPECT_EQ(caster.IsInSpellRange(&walked, {caster.m_pos.x + 16 * 2, caster.m_pos.y}), 1);

    CSpell high{CResourceName("SPHIGH")};
    EXPECT_EQ(caster.IsInSpellRange(&high, caster.m_pos), 0);
}

} // namespace
