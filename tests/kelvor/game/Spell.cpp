// The spell handle: its load request, the header fields, abilities and their
// effects, casting effects from the start of the effect table, and the empty
// answers of an empty name, an unknown name and unusable data.
#include "game/CSpell.h"

#include "app/KvResTypes.h"
#include "effect/CGameEffect.h"

#include "fixtures/GameFormatWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using fixtures::AbilityFileWriter;

class SpellTest : public OverrideFolderTest {
protected:
    // "FIREBALL": two casting effects (opcodes 100, 101) at the start of the
    // effect table, ability 0 with effects 2..4 (102..104), ability 1 with
    // effect 0 (100).
    void SetUp() override
    {
        AbilityFileWriter::SpellHeader header;
        header.name = 4001;
        header.castingSound = "CAS_M03";
        header.spellType = 1;
        header.usabilityFlags = 0x80402001;
        header.castingGraphics = 37;
        header.level = 3;
        header.icon = "SPWI304C";
        header.description = 4002;
        const std::string fireball = AbilityFileWriter::Spell()
                                         .SetSpellHeader(header)
                                         .SetHeaderEffectCount(2)
                                         .AddAbility(3, 2, 1)
                                         .AddAbility(1, 0, 2)
                                         .AddEffects(5)
                                         .Bytes();
        ASSERT_EQ(fireball.size(), AbilityFileWriter::HeaderSize + 2 * 40 + 5 * 48);
        InstallFiles("SPL", {{"FIREBALL", fireball},
                             {"BADSIG", AbilityFileWriter::Spell().SetVersion("V2").SetSpellHeader(header).Bytes()},
                             {"SHORT", AbilityFileWriter::Spell().SetSpellHeader(header).Bytes().substr(0, 90)}});
    }

    static uint16_t Opcode(CGameEffect* pEffect)
    {
        std::unique_ptr<CGameEffect> owned(pEffect);
        return owned != nullptr ? owned->opcode : 0xFFFF;
    }

    // Every accessor gives its empty answer.
    static void ExpectEmptyAnswers(CSpell& spell, bool bIconAnswer)
    {
        EXPECT_EQ(spell.GetAbilityCount(), 0);
        EXPECT_EQ(spell.GetLevel(), 0);
        EXPECT_EQ(spell.GetUsabilityFlags(), 0u);
        EXPECT_EQ(spell.GetName(), 0u);
        EXPECT_EQ(spell.GetDescription(), 0u);
        EXPECT_EQ(spell.GetSpellType(), 0);
        EXPECT_EQ(spell.GetCastingEffectCount(), 0);
        EXPECT_EQ(spell.GetCastingGraphics(), 0);
        EXPECT_TRUE(spell.GetCastingSound().IsEmpty());
        EXPECT_EQ(spell.GetAbility(0), nullptr);
        EXPECT_EQ(spell.GetAbilityEffect(0, 0), nullptr);
        EXPECT_EQ(spell.GetCastingEffect(0), nullptr);
        CResourceName icon("KEEP");
        EXPECT_EQ(spell.GetIcon(icon), bIconAnswer);
        EXPECT_EQ(icon, "KEEP");
    }
};

} // namespace

TEST_F(SpellTest, HeaderFieldsComeFromTheSpellData)
{
    CSpell spell(CResourceName("FIREBALL"));
    EXPECT_EQ(spell.GetName(), 4001u);
    EXPECT_EQ(spell.GetDescription(), 4002u);
    EXPECT_EQ(spell.GetCastingSound(), "CAS_M03");
    EXPECT_EQ(spell.GetSpellType(), 1);
    EXPECT_EQ(spell.GetUsabilityFlags(), 0x80402001u);
    EXPECT_EQ(spell.GetCastingGraphics(), 37);
    EXPECT_EQ(spell.GetLevel(), 3);
    CResourceName icon;
    EXPECT_TRUE(spell.GetIcon(icon));
    EXPECT_EQ(icon, "SPWI304C");
    EXPECT_EQ(spell.GetAbilityCount(), 2);
    EXPECT_EQ(spell.GetCastingEffectCount(), 2);
}

TEST_F(SpellTest, AbilitiesAndTheirEffects)
{
    CSpell spell(CResourceName("FIREBALL"));
    ASSERT_NE(spell.GetAbility(1), nullptr);
    EXPECT_EQ(spell.GetAbility(1)[0], 2);
    EXPECT_EQ(spell.GetAbility(2), nullptr);
    EXPECT_EQ(spell.GetAbility(-1), nullptr);

    EXPECT_EQ(Opcode(spell.GetAbilityEffect(0, 0)), 102);
    EXPECT_EQ(Opcode(spell.GetAbilityEffect(0, 2)), 104);
    EXPECT_EQ(Opcode(spell.GetAbilityEffect(1, 0)), 100);
    // An effect index equal to the ability's count, or an ability outside
    // the abilities, gives nothing.
    EXPECT_EQ(spell.GetAbilityEffect(0, 3), nullptr);
    EXPECT_EQ(spell.GetAbilityEffect(1, 1), nullptr);
    EXPECT_EQ(spell.GetAbilityEffect(2, 0), nullptr);
    EXPECT_EQ(spell.GetAbilityEffect(-1, 0), nullptr);

    // Casting effects are counted from the start of the effect table.
    EXPECT_EQ(Opcode(spell.GetCastingEffect(0)), 100);
    EXPECT_EQ(Opcode(spell.GetCastingEffect(1)), 101);
    EXPECT_EQ(spell.GetCastingEffect(2), nullptr);
    EXPECT_EQ(spell.GetCastingEffect(-1), nullptr);
}

TEST_F(SpellTest, TheSpellHoldsARequestAndEveryReadGivesItsDemandBack)
{
    auto spell = std::make_unique<CSpell>(CResourceName("FIREBALL"));
    CResource* pResource = spell->m_pResource;
    ASSERT_NE(pResource, nullptr);
    EXPECT_EQ(spell->m_requested, 1);
    EXPECT_EQ(pResource->GetRequestCount(), 1);
    spell->GetLevel();
    delete spell->GetCastingEffect(0);
    EXPECT_EQ(pResource->GetDemandCount(), 0);

    EXPECT_TRUE(spell->Demand());
    EXPECT_EQ(pResource->GetDemandCount(), 1);
    // The record stays in memory while the caller's demand holds it.
    const BYTE* pAbility = spell->GetAbility(0);
    ASSERT_NE(pAbility, nullptr);
    EXPECT_EQ(pAbility[0], 1);
    EXPECT_TRUE(spell->Release());
    EXPECT_EQ(pResource->GetDemandCount(), 0);

    // A change of name gives the request back; without requesting, none is
    // taken.
    spell->SetResRef(CResourceName("SHORT"), FALSE);
    ASSERT_NE(spell->m_pResource, nullptr);
    EXPECT_EQ(spell->m_requested, 0);
    EXPECT_EQ(spell->m_pResource->GetRequestCount(), 0);
    spell->SetResRef(CResourceName("FIREBALL"), TRUE);
    EXPECT_EQ(spell->GetLevel(), 3);
    spell.reset();
}

TEST_F(SpellTest, AnEmptyNameAnswersEmpty)
{
    CSpell spell;
    ExpectEmptyAnswers(spell, false);
    EXPECT_FALSE(spell.Demand());
    EXPECT_FALSE(spell.Release());
    CSpell named(CResourceName(""));
    EXPECT_EQ(named.m_pResource, nullptr);
    ExpectEmptyAnswers(named, false);
}

TEST_F(SpellTest, AnUnknownNameOrUnusableDataAnswersEmpty)
{
    // No resource object: the icon query still answers true, copying
    // nothing.
    CSpell unknown(CResourceName("NOSUCH"));
    EXPECT_EQ(unknown.m_pResource, nullptr);
    ExpectEmptyAnswers(unknown, true);
    EXPECT_FALSE(unknown.Demand());

    // A wrong version, or data cut short before the fields read.
    for (const char* name : {"BADSIG", "SHORT"}) {
        SCOPED_TRACE(name);
        CSpell spell{CResourceName(name)};
        ASSERT_NE(spell.m_pResource, nullptr);
        ExpectEmptyAnswers(spell, true);
        EXPECT_TRUE(spell.Demand());
        EXPECT_TRUE(spell.Release());
        EXPECT_EQ(spell.m_pResource->GetDemandCount(), 0);
    }
}
