// The demo data's effects: the party member's creature file, read from the
// demo folder, carries a timed and a permanent effect that act when the
// creature is evaluated; the sage in the demo area wears the ring, whose
// equipping effects make it glow and resist fire; the effect-text table, the
// experience bonus by wisdom, the animation data's armour and the talk-table
// lines the effects read are in the demo data.
#include "kelvor/area/DemoAreaTest.h"
#include "kelvor/effect/EffectHarness.h"
#include "kelvor/OverrideFolderTest.h"
#include "kelvor/game/VtxGamePartyTestSupport.h"

#include "app/C2daTable.h"
#include "area/CGameArea.h"
#include "creature/ccoloreffects.h"
#include "fixtures/DemoAreaWriter.h"
#include "fixtures/TalkTableWriter.h"
#include "game/CItem.h"
#include "projectile/CProjectile.h"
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

// The experience bonus by wisdom, as the experience opcode reads it: a
// row per wisdom named in decimal, the percentage in "XPBONUS".
TEST_F(DemoEffectsTest, TheWisdomTableGivesTheExperienceBonus)
{
    C2daTable table;
    table.Load(DemoArea::WisdomXpTable);
    for (int32_t wisdom : {0, 12, 13, 16, 18, 21, 25}) {
        const CString row = std::to_string(wisdom).c_str();
        EXPECT_EQ(std::atoi(table.GetAtByName("XPBONUS", row)), DemoArea::WisdomXpBonus(wisdom)) << wisdom;
    }
    EXPECT_EQ(DemoArea::WisdomXpBonus(12), 0);
    EXPECT_GT(DemoArea::WisdomXpBonus(18), DemoArea::WisdomXpBonus(13));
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

// The demo area loaded as the game loads it: its actors come from their
// creature files, and the sage puts on the ring it wears.
class DemoAreaWearerTest : public DemoAreaTest {
protected:
    static bool Glows(CGameSprite* pCreature)
    {
        const CColorEffectList& list = pCreature->GetDerivedStats().m_colorEffects;
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
            const CColorEffectEntry* pEntry = list.GetNext(pos);
            if (pEntry->m_kind == CColorEffectEntry::KIND_GLOW && pEntry->m_range == DemoArea::RingGlowRange &&
                pEntry->m_color == DemoArea::RingGlowColour && pEntry->m_period == 1)
                return true;
        }
        return false;
    }

};

// The ring's glow is in the wearer's statistics at every evaluation while it
// is worn; the bandit, without the ring, does not glow.
TEST_F(DemoAreaWearerTest, TheRingsWearerGlows)
{
    CGameSprite* pSage = AreaCreature(DemoArea::Neutral);
    CGameSprite* pBandit = AreaCreature(DemoArea::Hostile);
    ASSERT_NE(pSage, nullptr);
    ASSERT_NE(pBandit, nullptr);
    CItem* pRing = pSage->m_equipment.m_items[DemoArea::NeutralItems[1].slot];
    ASSERT_NE(pRing, nullptr);
    EXPECT_EQ(pRing->m_resRef, DemoArea::Ring);
    std::vector<uint16_t> equipped;
    for (POSITION pos = pSage->m_equippedEffects.GetHeadPosition(); pos != nullptr;)
        equipped.push_back(pSage->m_equippedEffects.GetNext(pos)->opcode);
    EXPECT_EQ(equipped, (std::vector<uint16_t>{CGameEffect::OPCODE_COLORGLOW_SOLID, CGameEffect::OPCODE_RESISTFIRE}));
    // The creatures' state pass evaluates them; here it is done by hand,
    // twice, since every evaluation rebuilds the list.
    for (int pass = 0; pass < 2; ++pass) {
        pSage->ApplyEffects();
        pBandit->ApplyEffects();
        EXPECT_TRUE(Glows(pSage)) << pass;
        EXPECT_FALSE(Glows(pBandit)) << pass;
    }
}

// The ring's fire resistance is added to the wearer's own while it is worn.
TEST_F(DemoAreaWearerTest, TheRingsWearersFireResistanceRaised)
{
    CGameSprite* pSage = AreaCreature(DemoArea::Neutral);
    ASSERT_NE(pSage, nullptr);
    const int32_t nOwn =
        static_cast<int8_t>(pSage->m_baseStats[CGameSprite::OFS_RESIST_FIRE - CGameSprite::BASE_STATS_OFFSET]);
    pSage->ApplyEffects();
    EXPECT_EQ(static_cast<int32_t>(pSage->GetDerivedStats().m_resistFire), nOwn + DemoArea::RingFireResistance);
}

} // namespace

namespace {

// The sage's script applies the ward once as the area runs: the absorbing
// ward with its visual, and the casting glow in the visible area.
TEST_F(DemoAreaWearerTest, TheSageWardsItselfOnceAsTheAreaRuns)
{
    CGameSprite* pSage = AreaCreature(DemoArea::Neutral);
    ASSERT_NE(pSage, nullptr);
    // The lines the effects fetch, as the demo's talk table has them.
    fixtures::TalkTableWriter tlk;
    tlk.AddTexts(DemoArea::EffectTexts());
    ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
    ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    pSage->m_visibleCountdown = 10;
    std::srand(1);
    m_game->m_clock.m_running = 1;
    int ticks = 0;
    for (; ticks < 600 && pSage->m_wardGroup0 == 0; ++ticks) {
        m_app->m_cMessageQueue.RunMessages();
        ++m_app->m_tickCount;
        ++m_game->m_clock.m_gameTime;
        m_pArea->Update();
    }
    ASSERT_LT(ticks, 600) << "the sage never warded itself";
    // 3 + the level + 0..9.
    EXPECT_GE(static_cast<int16_t>(pSage->m_wardGroup0), 4);
    EXPECT_LE(static_cast<int16_t>(pSage->m_wardGroup0), 3 + 30 + 9);
    bool bVisual = false;
    for (int32_t i = 0; i < pSage->m_attachedEffectCount; ++i)
        bVisual = bVisual || pSage->m_attachedEffects[i]->m_cell == CResourceName(DemoArea::WardVisual);
    EXPECT_TRUE(bVisual);
    int nGlows = 0;
    for (CPtrList* pList : {&m_pArea->objectsFront, &m_pArea->objectsSorted, &m_pArea->objectsBack})
        for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
            const auto id = static_cast<int32_t>(reinterpret_cast<intptr_t>(pList->GetNext(pos)));
            CGameObject* pObject = nullptr;
            if (m_game->m_objectRegistry.GetShareFast(id, &pObject) == CGameObjectRegistry::kDone)
                nGlows += dynamic_cast<CProjectileCastingGlow*>(pObject) != nullptr ? 1 : 0;
        }
    EXPECT_EQ(nGlows, 1);

    // The ward ends with its visual, and the global keeps the script from
    // casting it again.
    for (int i = 0; i < 300; ++i) {
        m_app->m_cMessageQueue.RunMessages();
        ++m_app->m_tickCount;
        ++m_game->m_clock.m_gameTime;
        m_pArea->Update();
    }
    EXPECT_EQ(pSage->m_wardGroup0, 0);
}

} // namespace
