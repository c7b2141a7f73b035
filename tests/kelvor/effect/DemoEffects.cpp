// The demo data's effects: the party member's creature file, read from the
// demo folder, carries a timed and a permanent effect that act when the
// creature is evaluated; the effect-text table, the animation data's armour
// and the talk-table lines the effects read are in the demo data.
#include "kelvor/effect/EffectHarness.h"

#include "app/C2daTable.h"
#include "fixtures/DemoAreaWriter.h"
#include "projectile/ZvGlobals.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using fixtures::DemoArea;

// Constitution's place in the creature file (strength's at 0x238, then the
// extra strength, intelligence, wisdom and dexterity).
constexpr uint32_t kOfsConstitution = 0x23D;

class DemoEffectsTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        ASSERT_TRUE(DemoArea::Write(m_dir.Path()));
        ASSERT_TRUE(DemoArea::WriteAnimationData(m_dir.Path()));
        InstallFiles("2DA", {});
    }

    // The party member as the demo folder holds it, standing in the area.
    CGameSprite* LoadPartyMember()
    {
        std::ifstream in(m_dir.Path() + "/override/" + DemoArea::PartyMember + ".CRE", std::ios::binary);
        const std::string image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        CGameSprite* pCreature =
            CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
        if (pCreature == nullptr)
            return nullptr;
        delete pCreature->m_animation.m_animationType;
        pCreature->m_animation.m_animationType = new creaturetest::TestAnimationType;
        pCreature->AddToArea(m_area, {100, 100}, 0, 0);
        return pCreature;
    }
};

TEST_F(DemoEffectsTest, ThePartyMembersStoredEffectsActWhenItIsEvaluated)
{
    SetClock(1000);
    CGameSprite* pMember = LoadPartyMember();
    ASSERT_NE(pMember, nullptr);
    ASSERT_EQ(Opcodes(pMember->m_effects), (std::vector<uint16_t>{0, 10}));
    const uint8_t nConstitution = Base8(pMember, kOfsConstitution);

    // The permanent gain goes into the creature's own record and its effect
    // ends; the armour bonus stays in the list for its time.
    pMember->ApplyEffects();
    EXPECT_EQ(Base8(pMember, kOfsConstitution), nConstitution + DemoArea::ConstitutionGain);
    EXPECT_EQ(Stats(pMember).m_constitution, nConstitution + DemoArea::ConstitutionGain);
    EXPECT_EQ(Opcodes(pMember->m_effects), (std::vector<uint16_t>{0}));
    const int16_t nArmourWithBonus = Stats(pMember).m_armorClass;

    // Evaluated again: the gain is not taken twice, the bonus still holds.
    pMember->ApplyEffects();
    EXPECT_EQ(Base8(pMember, kOfsConstitution), nConstitution + DemoArea::ConstitutionGain);
    EXPECT_EQ(Stats(pMember).m_armorClass, nArmourWithBonus);

    // Long after its time the bonus is gone and the armour class is worse by
    // it; the gain stays.
    SetClock(1000 + 1000 * DemoArea::ArmourClassSeconds);
    pMember->ApplyEffects();
    EXPECT_TRUE(Opcodes(pMember->m_effects).empty());
    EXPECT_EQ(Stats(pMember).m_armorClass, nArmourWithBonus + DemoArea::ArmourClassBonus);
    EXPECT_EQ(Stats(pMember).m_constitution, nConstitution + DemoArea::ConstitutionGain);
}

TEST_F(DemoEffectsTest, TheTablesTheEffectsReadHoldEveryDemoCreature)
{
    // A table of its own: the rule tables' copy was named before the demo
    // files were installed.
    C2daTable effectTexts;
    effectTexts.Load(DemoArea::EffectTextTable);
    EXPECT_EQ(effectTexts.GetAtByName("STRREF", "12"), CString(std::to_string(DemoArea::DamageTextStrRef).c_str()));
    EXPECT_EQ(effectTexts.GetAtByName("STRREF", "10"), CString("-1"));

    // The section of an animation is its id less 0xE000 as a signed number.
    ASSERT_GT(Game().m_resourceData.LoadFromResource("resdata"), 0);
    for (uint16_t animation : {DemoArea::PartyMemberAnimation, DemoArea::TownsfolkAnimation,
                               uint16_t(DemoArea::TownsfolkAnimation | 0x8000), DemoArea::WolfAnimation,
                               DemoArea::CatAnimation}) {
        const CString section = std::to_string(int32_t(animation) - 0xE000).c_str();
        CIniEntry* pArmour = Game().m_resourceData.GetValue(section, "armor");
        ASSERT_NE(pArmour, nullptr) << section;
        const int nArmour = std::atoi(pArmour->m_value);
        EXPECT_TRUE(nArmour >= 0 && nArmour <= 10) << section;
    }
    // The member's walk and run scales are still there beside its armour.
    EXPECT_NE(Game().m_resourceData.GetValue("50", "walkscale"), nullptr);
}

// Every line the effects fetch has its text: the fixed lines, the raised
// abilities of each of the eight companions and the lowered abilities of
// anyone, by the game's own table of lines.
TEST_F(DemoEffectsTest, EveryLineTheEffectsFetchHasItsText)
{
    const std::map<uint32_t, std::string> texts = DemoArea::EffectTexts();
    auto hasText = [&texts](uint32_t strRef) {
        auto it = texts.find(strRef);
        return it != texts.end() && !it->second.empty();
    };
    for (uint32_t strRef : {DemoArea::HitPointLossStrRef, DemoArea::HitPointGainStrRef,
                            DemoArea::MagicResistanceStrRef, DemoArea::DeathStrRef, DemoArea::DamageTextStrRef})
        EXPECT_TRUE(hasText(strRef)) << strRef;
    for (uint32_t strRef : DemoArea::SaveStrRefs)
        EXPECT_TRUE(hasText(strRef)) << strRef;
    for (const char* name : COMPANION_SCRIPT_NAMES)
        for (int32_t category = 1; category <= 6; ++category)
            EXPECT_TRUE(hasText(Game().GetStrrefByName(name, category))) << name << " " << category;
    for (int32_t category = 58; category <= 62; ++category)
        EXPECT_TRUE(hasText(Game().GetStrrefByName("DemoHero", category))) << category;
}

} // namespace
