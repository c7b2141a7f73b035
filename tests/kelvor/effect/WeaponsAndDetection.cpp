// Destroying a carried item (by effect and by slot), uncovering the area on
// screen, the alignment flash, and the classes that do nothing but stay.
#include "kelvor/effect/EffectHarness.h"

#include "area/CGameArea.h"
#include "game/CItem.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/SoundResourceWriter.h"

#include <string>
#include <vector>

namespace weaponopcodetest {

using fixtures::AbilityFileWriter;

constexpr uint8_t kMeleeAbility = 1;
constexpr uint16_t kOnWeapon = 1;

// An item file with one melee ability of the given dice.
std::string MeleeItem(uint16_t itemType, uint16_t diceSides)
{
    AbilityFileWriter::ItemHeader header;
    header.itemType = itemType;
    AbilityFileWriter::ItemAbility ability;
    ability.type = kMeleeAbility;
    ability.location = kOnWeapon;
    ability.diceCount = 1;
    ability.diceSides = diceSides;
    AbilityFileWriter item = AbilityFileWriter::Item();
    item.SetItemHeader(header);
    item.AddItemAbility(ability);
    return item.Bytes();
}

class WeaponsAndDetectionTest : public EffectHarness {
protected:
    void SetUp() override
    {
        EffectHarness::SetUp();
        // The sound of a destroyed item lies in the folder the item files'
        // installation indexes.
        m_dir.WriteFile("override/EFF_M02.WAV", fixtures::RiffWaveWriter()
                                                    .AddChunk("fmt ", fixtures::PcmFormatBody(1, 22050, 16))
                                                    .AddChunk("data", std::string(64, '\0'))
                                                    .Bytes());
        // SWORD and FIST are worth less than AXE as melee weapons.
        InstallFiles("ITM", {{"SWORD", MeleeItem(20, 4)}, {"AXE", MeleeItem(25, 8)}, {"FIST", MeleeItem(28, 2)}});
        SetClockRunning(true);
    }

    static CItem* Put(CGameSprite* pCreature, int32_t nSlot, const char* szName)
    {
        CItem*& pSlot = pCreature->m_equipment.m_items[nSlot];
        delete pSlot;
        pSlot = new CItem(CResourceName(szName), 1, 0, 0, 0, 0);
        pSlot->SetResRef(CResourceName(szName), TRUE);
        return pSlot;
    }
    static void Select(CGameSprite* pCreature, uint8_t nSlot)
    {
        pCreature->m_equipment.m_selectedWeapon = nSlot;
        pCreature->m_equipment.m_selectedAbility = 0;
    }
    static void ClearFlags(CGameSprite* pCreature)
    {
        pCreature->m_colorEffectsChanged = FALSE;
        pCreature->m_colorRangesChanged = FALSE;
        pCreature->m_animationChanged = 0;
        pCreature->m_effectsDirty = FALSE;
    }
    bool Disposed(const CItem* pItem)
    {
        for (POSITION pos = Game().m_disposableItems.GetHeadPosition(); pos != nullptr;)
            if (Game().m_disposableItems.GetNext(pos) == pItem)
                return true;
        return false;
    }
    std::unique_ptr<CGameEffect> Destroy(const char* szName)
    {
        CGameEffectRecord record = Record(CGameEffect::OPCODE_DESTROY_WEAPON);
        std::memset(record.resource, 0, sizeof record.resource);
        std::memcpy(record.resource, szName, std::strlen(szName));
        return std::unique_ptr<CGameEffect>(Make(record));
    }
};

// Of two items of the name only the first in slot order goes, to the
// disposable list, with the sound; the look is redone in any case.
TEST_F(WeaponsAndDetectionTest, DestroyWeaponTakesOnlyTheFirstMatch)
{
    CGameSprite* pCreature = NewCreatureAt({100, 100});
    CItem* pFirst = Put(pCreature, 22, "SWORD");
    CItem* pSecond = Put(pCreature, 43, "SWORD");
    ClearFlags(pCreature);

    std::unique_ptr<CGameEffect> pEffect = Destroy("SWORD");
    EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pCreature->m_equipment.m_items[22], nullptr);
    EXPECT_TRUE(Disposed(pFirst));
    EXPECT_EQ(pCreature->m_equipment.m_items[43], pSecond);
    EXPECT_EQ(pEffect->sound.GetResRef(), CResourceName("EFF_M02"));
    EXPECT_EQ(pEffect->done, 1);
    EXPECT_TRUE(pCreature->m_colorEffectsChanged && pCreature->m_colorRangesChanged &&
                pCreature->m_animationChanged && pCreature->m_effectsDirty);

    // A name the creature does not carry: only the flags, and the end.
    ClearFlags(pCreature);
    std::unique_ptr<CGameEffect> pNone = Destroy("HELM");
    EXPECT_EQ(pNone->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pCreature->m_equipment.m_items[43], pSecond);
    EXPECT_EQ(pNone->sound.GetResRef(), CResourceName());
    EXPECT_EQ(pNone->done, 1);
    EXPECT_TRUE(pCreature->m_colorEffectsChanged && pCreature->m_colorRangesChanged &&
                pCreature->m_animationChanged && pCreature->m_effectsDirty);
}

// A destroyed selected weapon leaves the fist selected even with a better
// weapon at hand; only a destroyed fist makes the creature choose anew.
TEST_F(WeaponsAndDetectionTest, TheSelectedWeaponGivesWayToTheFist)
{
    struct Case {
        const char* destroyed;
        uint8_t destroyedSlot;
        uint8_t expectedSelection;
    };
    const Case cases[] = {
        {"SWORD", 44, 10},
        {"FIST", 10, 43},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destroyed);
        CGameSprite* pCreature = NewCreatureAt({100, 100});
        Put(pCreature, 43, "AXE");
        Put(pCreature, c.destroyedSlot, c.destroyed);
        Select(pCreature, c.destroyedSlot);
        Destroy(c.destroyed)->ApplyEffect(pCreature);
        EXPECT_EQ(pCreature->m_equipment.m_items[c.destroyedSlot], nullptr);
        EXPECT_EQ(pCreature->m_equipment.m_selectedWeapon, c.expectedSelection);
        EXPECT_NE(pCreature->m_equipment.m_items[43], nullptr);
    }
}

// The slot routine: an empty slot or one outside the 47 changes nothing; a
// slot that is not the selected weapon's keeps the selection; the selected
// weapon's slot makes the creature choose its best melee weapon.
TEST_F(WeaponsAndDetectionTest, DestroyItemInSlotTakesOneSlot)
{
    CGameSprite* pCreature = NewCreatureAt({100, 100});
    Put(pCreature, 43, "AXE");
    CItem* pSword = Put(pCreature, 44, "SWORD");
    CItem* pPack = Put(pCreature, 22, "SWORD");
    Select(pCreature, 44);

    const size_t nDisposed = static_cast<size_t>(Game().m_disposableItems.GetCount());
    for (int32_t nSlot : {-1, 23, 47, 1000})
        DestroyItemInSlot(pCreature, nSlot);
    EXPECT_EQ(static_cast<size_t>(Game().m_disposableItems.GetCount()), nDisposed);

    DestroyItemInSlot(pCreature, 22);
    EXPECT_EQ(pCreature->m_equipment.m_items[22], nullptr);
    EXPECT_TRUE(Disposed(pPack));
    EXPECT_EQ(pCreature->m_equipment.m_selectedWeapon, 44);

    DestroyItemInSlot(pCreature, 44);
    EXPECT_EQ(pCreature->m_equipment.m_items[44], nullptr);
    EXPECT_TRUE(Disposed(pSword));
    EXPECT_EQ(pCreature->m_equipment.m_selectedWeapon, 43);
}

// The area on screen is uncovered, not the one the creature stands in.
TEST_F(WeaponsAndDetectionTest, ShowAreaUncoversTheVisibleArea)
{
    CGameSprite* pCreature = NewCreatureAt({100, 100});
    CGameArea* pShown = AddArea(1, "AR0200");
    pShown->viewport.worldWidth = 320;
    pShown->viewport.worldHeight = 240;
    pShown->visibility.Init(pShown);
    Game().m_visibleAreaIndex = 1;
    m_area->visibility.UnexploreAll();
    pShown->visibility.UnexploreAll();

    std::unique_ptr<CGameEffect> pEffect(Make(Record(CGameEffect::OPCODE_SHOW_AREA)));
    EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
    EXPECT_EQ(pEffect->done, 1);
    const CVisibility& shown = pShown->visibility;
    ASSERT_GT(shown.width * shown.height, 0);
    for (int32_t y = 0; y < shown.height; ++y)
        for (int32_t x = 0; x < shown.width; ++x)
            ASSERT_NE(shown.GetCell(x, y) & CVisibility::ExploredBit, 0) << x << ", " << y;
    const CVisibility& own = m_area->visibility;
    for (int32_t y = 0; y < own.height; ++y)
        for (int32_t x = 0; x < own.width; ++x)
            ASSERT_EQ(own.GetCell(x, y) & CVisibility::ExploredBit, 0) << x << ", " << y;
}

// A creature of the group flashes in the group's colour for 30 ticks; any
// other alignment, or a group outside 0..2, gets nothing. The name line
// follows option bit 8. (The group's sound is sent to the other machines of
// a session only, so nothing of it is queued here.)
TEST_F(WeaponsAndDetectionTest, DetectAlignmentFlashesTheGroup)
{
    struct Case {
        int32_t group;
        uint8_t alignment;
        bool found;
        uint8_t red, green, blue;
    };
    const Case cases[] = {
        {0, 0x33, true, 255, 0, 0},
        {0, 0x13, true, 255, 0, 0},
        {0, 0x31, false, 0, 0, 0},
        {1, 0x22, true, 0, 128, 255},
        {1, 0x33, false, 0, 0, 0},
        {2, 0x11, true, 0, 255, 0},
        {2, 0x12, false, 0, 0, 0},
        {3, 0x33, false, 0, 0, 0},
        {-1, 0x13, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "group " << c.group << ", alignment 0x" << std::hex << int(c.alignment));
        ClearQueue();
        CGameSprite* pCreature = NewCreatureAt({100, 100});
        pCreature->GetAIType().m_alignment = c.alignment;
        std::unique_ptr<CGameEffect> pEffect(Make(Record(CGameEffect::OPCODE_DETECT_ALIGNMENT, 0, c.group)));
        EXPECT_EQ(pEffect->ApplyEffect(pCreature), 1);
        EXPECT_EQ(pEffect->done, 1);

        std::vector<CEffectStepColorPulse*> pulses;
        for (POSITION pos = pCreature->m_effectTimers.GetHeadPosition(); pos != nullptr;)
            if (auto* pPulse = dynamic_cast<CEffectStepColorPulse*>(pCreature->m_effectTimers.GetNext(pos)))
                pulses.push_back(pPulse);
        if (!c.found) {
            EXPECT_TRUE(pulses.empty());
            EXPECT_TRUE(QueuedOf<CMessageDisplayText>().empty());
            continue;
        }
        ASSERT_EQ(pulses.size(), 1u);
        EXPECT_EQ(pulses[0]->red.target, c.red);
        EXPECT_EQ(pulses[0]->green.target, c.green);
        EXPECT_EQ(pulses[0]->blue.target, c.blue);
        EXPECT_EQ(pulses[0]->length, 30);
        const std::vector<CMessageDisplayText*> texts = QueuedOf<CMessageDisplayText>();
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->m_textRef, static_cast<DWORD>(-1));
        EXPECT_EQ(texts[0]->m_textColor, 0xBED7D7u);
    }

    // Without option bit 8 the flash comes, the line does not.
    Game().m_options.effectTextLevel = 62 & ~8;
    ClearQueue();
    CGameSprite* pCreature = NewCreatureAt({100, 100});
    pCreature->GetAIType().m_alignment = 0x33;
    std::unique_ptr<CGameEffect>(Make(Record(CGameEffect::OPCODE_DETECT_ALIGNMENT, 0, 0)))->ApplyEffect(pCreature);
    EXPECT_EQ(pCreature->m_effectTimers.GetCount(), 1);
    EXPECT_TRUE(QueuedOf<CMessageDisplayText>().empty());
}

// CREATE_WEAPON ends at once; the other three stay in the list, doing
// nothing, until their time is up.
TEST_F(WeaponsAndDetectionTest, TheInertClassesLastTheirTime)
{
    struct Case {
        uint16_t opcode;
        bool stays;
    };
    const Case cases[] = {
        {CGameEffect::OPCODE_CREATE_WEAPON, false},
        {CGameEffect::OPCODE_EQUIP_WEAPON, true},
        {CGameEffect::OPCODE_DITHER, true},
        {CGameEffect::OPCODE_SHOW_CREATURES, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opcode);
        SetClock(1000);
        CGameSprite* pCreature = NewCreatureAt({100, 100});
        pCreature->AddEffect(Make(Record(c.opcode, 0, 0, CGameEffect::TIMING_DURATION, 4)), 1, 1);
        EXPECT_EQ(pCreature->m_effects.GetCount(), c.stays ? 1 : 0);
        SetClock(1059);
        pCreature->ApplyEffects();
        EXPECT_EQ(pCreature->m_effects.GetCount(), c.stays ? 1 : 0);
        SetClock(1060);
        pCreature->ApplyEffects();
        EXPECT_EQ(pCreature->m_effects.GetCount(), 0);
    }
}

} // namespace weaponopcodetest
