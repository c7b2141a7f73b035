// Taking another creature's body: what the form gives and what the
// creature keeps, the locks, the end of every form, and a form that cannot
// be had.
#include "kelvor/effect/EffectHarness.h"

#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"

#include "fixtures/GameFormatWriter.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace polymorphtest {

// The values of a body and a mind, by creature-file offset.
struct Creature {
    int16_t armorClass, acCrushing, acMissile, acPiercing, acSlashing;
    uint8_t attacks;
    int8_t strength, strengthExtra, intelligence, wisdom, dexterity, constitution, charisma;
    int8_t saves;
    int8_t fireResistance;
};

fixtures::CreatureWriter Writer(const Creature& c, uint16_t animationId)
{
    fixtures::CreatureWriter writer;
    writer.animationId = animationId;
    writer.Set16(CGameSprite::OFS_ARMOR_CLASS_EFFECTIVE, static_cast<uint16_t>(c.armorClass));
    writer.Set16(0x04A, static_cast<uint16_t>(c.acCrushing));
    writer.Set16(0x04C, static_cast<uint16_t>(c.acMissile));
    writer.Set16(0x04E, static_cast<uint16_t>(c.acPiercing));
    writer.Set16(0x050, static_cast<uint16_t>(c.acSlashing));
    writer.Set8(0x053, c.attacks);
    const int8_t abilities[] = {c.strength,  c.strengthExtra, c.intelligence, c.wisdom,
                                c.dexterity, c.constitution,  c.charisma};
    for (uint32_t i = 0; i < 7; ++i)
        writer.Set8(CGameSprite::OFS_STRENGTH + i, static_cast<uint8_t>(abilities[i]));
    for (uint32_t i = 0; i < 5; ++i)
        writer.Set8(CGameSprite::OFS_SAVE_VS_DEATH + i, static_cast<uint8_t>(c.saves));
    writer.Set8(CGameSprite::OFS_RESIST_FIRE, static_cast<uint8_t>(c.fireResistance));
    return writer;
}

constexpr Creature kForm = {-2, 1, -1, 3, 4, 3, 18, 76, 3, 4, 17, 19, 5, 2, 90};
constexpr Creature kSelf = {8, 0, 0, 0, 0, 1, 9, 0, 15, 14, 11, 12, 13, 10, 0};
constexpr uint16_t kFormAnimation = 0x6100;
constexpr uint16_t kFormAnimationShown = 0xE100;

// The test animation, recording the helmet looks it is given.
class LookRecordingAnimation : public creaturetest::TestAnimationType {
public:
    void EquipHelmet(const CString& sCode, const uint8_t* /*pColors*/) override
    {
        helmets.push_back(static_cast<LPCSTR>(sCode));
    }
    std::vector<std::string> helmets;
};

class PolymorphTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        fixtures::AbilityFileWriter::ItemHeader helmet;
        helmet.itemType = 7;
        fixtures::AbilityFileWriter helmetItem = fixtures::AbilityFileWriter::Item();
        helmetItem.SetItemHeader(helmet).SetHeader16(CItem::AppearanceOffset, 'H' | ('1' << 8));
        // The item files lie in the override folder that the creature
        // files' installation indexes.
        m_dir.WriteFile("override/HELM.ITM", helmetItem.Bytes());
        m_dir.WriteFile("override/CLAW.ITM", fixtures::AbilityFileWriter::Item().Bytes());
        InstallFiles("CRE", {{"FORM", Writer(kForm, kFormAnimation).Bytes()}});
        SetClockRunning(true);
    }

    static CGameEffect* Polymorph(const char* szForm, uint16_t timing = CGameEffect::TIMING_DURATION)
    {
        CGameEffectRecord record = Record(CGameEffect::OPCODE_POLYMORPH, 0, 0, timing, 100);
        std::memset(record.resource, 0, sizeof record.resource);
        std::memcpy(record.resource, szForm, std::strlen(szForm));
        return Make(record);
    }
    static CItem* Put(CGameSprite* pCreature, int32_t nSlot, const char* szName)
    {
        CItem*& pSlot = pCreature->m_equipment.m_items[nSlot];
        delete pSlot;
        pSlot = new CItem(CResourceName(szName), 1, 0, 0, 0, 0);
        pSlot->SetResRef(CResourceName(szName), TRUE);
        return pSlot;
    }
    // The objects the registry holds.
    int RegisteredCount()
    {
        const CGameObjectRegistry& registry = Game().m_objectRegistry;
        int nCount = 0;
        for (int16_t i = 0; i <= registry.m_highestIndex; ++i)
            if (registry.m_entries[i].m_check != -1)
                ++nCount;
        return nCount;
    }
};

// The form's armour classes, strength, strength bonus, dexterity,
// constitution and attacks; the creature's own hit points, mind, saves and
// resistances; casting and four buttons locked; the form's animation; and
// the form itself never outlives an application, which runs again at every
// evaluation.
TEST_F(PolymorphTest, TheFormGivesTheBodyAndTheCreatureKeepsItsMind)
{
    const POINT at = {160, 120};
    fixtures::CreatureWriter self = Writer(kSelf, 0x6000);
    self.hitPoints = 30;
    self.maxHitPoints = 40;
    CGameSprite* pCreature = NewCreatureAt(at, self);
    const int nFootprint = SearchCount(at);
    const int nRegistered = RegisteredCount();
    // Alone in the selection, its mage and priest quick spells go; the
    // innate one stays.
    Game().selectionGroup.AddMember(pCreature);
    const char* quickSpells[3] = {"SPWI112", "SPPR101", "SPIN101"};
    for (int i = 0; i < 3; ++i)
        pCreature->m_quickSpells[i].m_key.m_resRef = CResourceName(quickSpells[i]);
    // A walking creature is stopped: once for the change, once more when it
    // is settled on a free spot for its new size.
    pCreature->m_path = new int32_t[2]{0, 0};
    pCreature->m_pathLength = 2;

    ClearQueue();
    pCreature->AddEffect(Polymorph("FORM"), 1, 1);
    EXPECT_EQ(QueuedOf<CMessageClearPath>().size(), 2u);
    EXPECT_EQ(pCreature->m_quickSpells[0].m_key.m_resRef, CResourceName());
    EXPECT_EQ(pCreature->m_quickSpells[1].m_key.m_resRef, CResourceName());
    EXPECT_EQ(pCreature->m_quickSpells[2].m_key.m_resRef, CResourceName("SPIN101"));
    ASSERT_EQ(Opcodes(pCreature->m_effects), std::vector<uint16_t>{CGameEffect::OPCODE_POLYMORPH});
    for (int nPass = 0; nPass < 2; ++nPass) {
        SCOPED_TRACE(nPass);
        pCreature->ApplyEffects();
        const CComputedStats& stats = Stats(pCreature);
        EXPECT_EQ(stats.m_armorClass, kForm.armorClass);
        EXPECT_EQ(stats.m_acCrushingMod, kForm.acCrushing);
        EXPECT_EQ(stats.m_acMissileMod, kForm.acMissile);
        EXPECT_EQ(stats.m_acPiercingMod, kForm.acPiercing);
        EXPECT_EQ(stats.m_acSlashingMod, kForm.acSlashing);
        EXPECT_EQ(stats.m_numberOfAttacks, kForm.attacks);
        EXPECT_EQ(stats.m_strength, kForm.strength);
        EXPECT_EQ(stats.m_strengthExtra, kForm.strengthExtra);
        EXPECT_EQ(stats.m_dexterity, kForm.dexterity);
        EXPECT_EQ(stats.m_constitution, kForm.constitution);

        EXPECT_EQ(stats.m_intelligence, kSelf.intelligence);
        EXPECT_EQ(stats.m_wisdom, kSelf.wisdom);
        EXPECT_EQ(stats.m_charisma, kSelf.charisma);
        EXPECT_EQ(stats.m_saveVsDeath, kSelf.saves);
        EXPECT_EQ(stats.m_saveVsPoly, kSelf.saves);
        EXPECT_EQ(stats.m_saveVsSpell, kSelf.saves);
        EXPECT_EQ(stats.m_resistFire, kSelf.fireResistance);
        EXPECT_EQ(stats.m_maxHitPoints, 40);
        EXPECT_EQ(Base16(pCreature, CGameSprite::OFS_HIT_POINTS), 30);

        EXPECT_EQ(stats.m_polymorphed, 1u);
        EXPECT_EQ(stats.m_disabledSpellTypes[0], 1u);
        EXPECT_EQ(stats.m_disabledSpellTypes[1], 1u);
        EXPECT_EQ(stats.m_disabledSpellTypes[2], 0u);
        const uint32_t buttons[6] = {0, 0, 1, 1, 1, 1};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(stats.m_disabledButtons[i], buttons[i]) << "button " << i;

        // The form's clown animation reports the id of its character body.
        ASSERT_NE(pCreature->m_animation.m_animationType, nullptr);
        EXPECT_EQ(pCreature->m_animation.m_animationType->m_animationId, kFormAnimationShown);
        EXPECT_EQ(SearchCount(at), nFootprint);
        EXPECT_EQ(RegisteredCount(), nRegistered);
        EXPECT_EQ(Opcodes(pCreature->m_effects), std::vector<uint16_t>{CGameEffect::OPCODE_POLYMORPH});
    }
}

// An empty resource ends every form in both lists, destroys the form's
// weapon in slot 42 and ends at once; other effects stay.
TEST_F(PolymorphTest, AnEmptyResourceEndsEveryForm)
{
    CGameSprite* pCreature = NewCreatureAt({160, 120});
    const uint16_t kOther = CGameEffect::OPCODE_EQUIP_WEAPON;
    pCreature->m_effects.AddTail(Polymorph("FORM"));
    pCreature->m_effects.AddTail(Make(Record(kOther, 0, 0, CGameEffect::TIMING_DURATION, 100)));
    pCreature->m_effects.AddTail(Polymorph("FORM"));
    pCreature->m_equippedEffects.AddTail(Polymorph("FORM", CGameEffect::TIMING_WHILE_EQUIPPED));
    pCreature->m_equippedEffects.AddTail(Make(Record(kOther, 0, 0, CGameEffect::TIMING_WHILE_EQUIPPED)));
    CItem* pClaw = Put(pCreature, 42, "CLAW");
    pCreature->m_animationChanged = 0;

    std::unique_ptr<CGameEffect> pRevert(Polymorph(""));
    EXPECT_EQ(pRevert->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pRevert->done, 1);
    EXPECT_EQ(pRevert->permanentApplied, 1);
    EXPECT_NE(pCreature->m_animationChanged, 0);
    EXPECT_EQ(Opcodes(pCreature->m_effects), std::vector<uint16_t>{kOther});
    EXPECT_EQ(Opcodes(pCreature->m_equippedEffects), std::vector<uint16_t>{kOther});
    EXPECT_EQ(pCreature->m_equipment.m_items[42], nullptr);
    bool bDisposed = false;
    for (POSITION pos = Game().m_disposableItems.GetHeadPosition(); pos != nullptr;)
        bDisposed = bDisposed || Game().m_disposableItems.GetNext(pos) == pClaw;
    EXPECT_TRUE(bDisposed);
}

// A resource with no creature file: the effect stays to try again, nothing
// of the form is laid on, and the equipment's look taken off for the change
// is put back on.
TEST_F(PolymorphTest, AFormThatCannotBeBuiltLeavesTheCreatureAsItWas)
{
    CGameSprite* pCreature = NewCreatureAt({160, 120}, Writer(kSelf, 0x6000));
    auto* pAnimation = new LookRecordingAnimation;
    delete pCreature->m_animation.m_animationType;
    pCreature->m_animation.m_animationType = pAnimation;
    Put(pCreature, 1, "HELM");
    const int nRegistered = RegisteredCount();

    std::unique_ptr<CGameEffect> pEffect(Polymorph("NOFORM"));
    EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pEffect->done, 0);
    EXPECT_EQ(pCreature->m_animation.m_animationType, pAnimation);
    EXPECT_EQ(pAnimation->helmets, (std::vector<std::string>{"", "H1"}));
    const CComputedStats& stats = Stats(pCreature);
    EXPECT_EQ(stats.m_polymorphed, 0u);
    EXPECT_EQ(stats.m_disabledSpellTypes[0], 0u);
    EXPECT_EQ(stats.m_disabledButtons[2], 0u);
    EXPECT_EQ(stats.m_armorClass, kSelf.armorClass);
    EXPECT_EQ(RegisteredCount(), nRegistered);
}

} // namespace polymorphtest
