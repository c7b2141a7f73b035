// The record panel (panel 3): ability and hit-point captions, name, class,
// title, gender, alignment and faction pictures, the information text and the
// portrait of the selected party member.
#include "charscreens/VtxScreenCharacter.h"
#include "screen/VtxScreenCharacterData.h"

#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/ObjCreature.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "game/CRuleTables.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "projectile/ZvGlobals.h"
#include "script/CAIObjectType.h"
#include "ui/controls/Caption.h"
#include "ui/controls/PushButtons.h"
#include "ui/controls/TextArea.h"
#include "util/ByteOrder.h"

#include <cstdint>
#include <iterator>

namespace recordinfo {

// Offsets in the creature's base block (file offset less 8).
constexpr uint32_t kName = 0x00;
// A signed 16-bit value holding the current hit points; the maximum comes from the derived stats
// instead.
constexpr uint32_t kHitPoints = 0x1C;
// First of five signed bytes in a row, 0x4C to 0x50, in the order death, wands, polymorph, breath,
// spell.
constexpr uint32_t kSaves = 0x4C;
constexpr uint32_t kStrength = 0x230;
constexpr uint32_t kStrengthBonus = 0x231;
constexpr uint32_t kIntelligence = 0x232;
constexpr uint32_t kWisdom = 0x233;
constexpr uint32_t kDexterity = 0x234;
constexpr uint32_t kConstitution = 0x235;
constexpr uint32_t kCharisma = 0x236;
constexpr uint32_t kKit = 0x23E;

// Captions of panel 3.
constexpr uint32_t kNameCaption = 0x1000000A;
constexpr uint32_t kArmourCaption = 0x1000000B;
constexpr uint32_t kHitPointsCaption = 0x1000000C;
constexpr uint32_t kMaxHitPointsCaption = 0x1000000D;
// First of six ability captions in a row. The other five are reached by counting up from here,
// 0x1000000F to 0x10000013, and end just before the title caption.
constexpr uint32_t kStrengthCaption = 0x1000000E;
constexpr uint32_t kTitleCaption = 0x10000014;
constexpr uint32_t kGenderCaption = 0x10000015;
constexpr uint32_t kClassCaption = 0x10000016;

// Controls of panel 3.
constexpr uint32_t kTextArea = 0;
constexpr uint32_t kPortrait = 2;
constexpr uint32_t kAlignmentPicture = 5;
constexpr uint32_t kFactionPicture = 6;
constexpr uint32_t kDetailsButton = 7;
constexpr uint32_t kPartySelectButton = 8;
constexpr uint32_t kLevelUpButton = 9;

constexpr DWORD kHeadingColour = 0x00FAFAFA;
constexpr DWORD kClassColour = 0x001EC8C8;
// Shown under the armour and resistance headings when no value there differs from 0.
constexpr DWORD kNoLine = 41275;
constexpr DWORD kFactionCycleTooltip = 67048;
// The one-half sign of the text fonts.
constexpr char kOneHalf = static_cast<char>(189);

// Titles of the protagonist (0) and the companions (1 to 7).
constexpr DWORD kTitles[8] = {19746, 21489, 19746, 3135, 2798, 3240, 274, 1741};

// Frames 0 to 8 of the alignment picture, in this order.
constexpr uint8_t kAlignments[9] = {0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33};

// Gender 0 to 5; 0 shows the text of no reference.
constexpr DWORD kGenders[6] = {0xFFFFFFFF, 4190, 4191, 19862, 19863, 19864};

// The faction picture's frame and description by faction byte; the
// description of faction 8 depends on the flag.
struct FactionPicture {
    int32_t faction;
    // Not the same number as the faction: faction 2, for example, uses frame 3.
    uint16_t frame;
    DWORD description;
    // Used when the caller's flag is not 0. Entries without a second text repeat the first one, so
    // the choice needs no special case.
    DWORD flaggedDescription;
};
// The faction numbers have gaps, so the table is searched and not indexed.
constexpr FactionPicture kFactionPictures[] = {
    {0, 0, 34584, 34584}, {2, 3, 34588, 34588}, {3, 7, 34585, 34585}, {4, 2, 34587, 34587},
    {5, 4, 34589, 34589}, {8, 5, 34590, 34591}, {9, 6, 3789, 3789},   {12, 1, 34586, 34586},
};

// The story's faction memberships of the protagonist: a "GLOBAL" variable,
// the value that means membership, and the faction and flag shown for it,
// in the order the pages are collected. One variable may give several
// entries. A missing variable counts as 0 and is not created.
struct FactionMembership {
    const char* variable;
    // Compared for equality and not as a minimum: a variable that has moved past this value no
    // longer counts.
    int32_t value;
    int32_t faction;
    int32_t flag;
};
// The two entries for the same variable need different values, so at most one of them matches and
// at most five pages can be collected.
constexpr FactionMembership kMemberships[] = {
    {"Join_Orthans", 6, 3, 0},  {"Join_Quillens", 1, 4, 0}, {"Join_Morvals", 1, 2, 0},
    {"Join_Brennics", 1, 5, 0}, {"Join_Velkirs", 1, 8, 0},  {"Join_Velkirs", 3, 8, 1},
};

// State bits with a line, and the label of each.
struct StateLine {
    // A bit number, not a mask; it is shifted into place when the flags are tested.
    uint32_t bit;
    DWORD text;
};
// Bits 6, 7 and 9 to 11 are in neither range and produce no line when set.
constexpr StateLine kLowStateLines[] = {{0, 59824}, {1, 59825}, {2, 59826}, {3, 59830},
                                        {4, 59831}, {5, 59832}, {8, 59833}};
constexpr uint32_t kFirstHighStateBit = 12;
// From bit 12 on the texts follow the bits without a gap: bit 14 uses 59836 and bit 31 uses 59853.
constexpr DWORD kFirstHighStateText = 59834;

// Single classes of a class id, in block order; the multi-class ids first.
struct ClassParts {
    uint8_t classId;
    // How many entries of parts are in use; the rest are filled with 0 and are not read.
    uint8_t count;
    uint8_t parts[3];
};
// Class 10, for example, gives three blocks, for classes 2, 1 and 4 in that order. An id that is
// not listed counts as a single class.
constexpr ClassParts kClassParts[] = {
    {7, 2, {2, 1, 0}},  {8, 2, {2, 3, 0}},  {9, 2, {2, 4, 0}},  {10, 3, {2, 1, 4}}, {13, 2, {1, 4, 0}},
    {14, 2, {3, 1, 0}}, {15, 2, {3, 4, 0}}, {16, 2, {2, 11, 0}}, {17, 3, {2, 1, 3}}, {18, 2, {3, 12, 0}},
};

using characterdata::HeaderSignedByte;

CString Text(DWORD ref)
{
    return CGameScreen::FetchString(ref);
}

// "a", "b" for a attacks below 6; half attacks count from 6.
CString AttacksText(int32_t attacks)
{
    CString s;
    // 2 gives "2", 6 gives the half sign alone, and 7 gives 7 - 6 = 1 followed by the half sign.
    // The case of 6 stands apart so that no "0" appears before the sign.
    if (attacks <= 5)
        s.Format("%d", attacks);
    else if (attacks == 6)
        s = CString(kOneHalf);
    else
        s.Format("%d%c", attacks - 6, kOneHalf);
    return s;
}

// The to-hit bonus of the selected weapon's selected ability; 0x7FFF marks
// none.
int32_t SelectedWeaponHitBonus(CGameSprite& creature)
{
    // Each step may find nothing, no weapon or no such ability, and then the bonus is 0.
    CItem* pItem = creature.SelectedWeapon();
    if (pItem == nullptr)
        return 0;
    const BYTE* pAbility = pItem->GetAbility(creature.m_equipment.m_selectedAbility);
    if (pAbility == nullptr)
        return 0;
    const uint16_t value = platform::ReadLE16(pAbility + 0x14);
    // The marker is tested on all 16 bits before the value is cut down; its low byte 0xFF would
    // otherwise be read as a bonus of -1.
    if (value == 0x7FFF)
        return 0;
    // The bonus is the low byte taken as signed, so 0xFE means -2.
    return static_cast<int8_t>(value & 0xFF);
}

// Gives null for a missing panel, a missing control or a control of another type alike, so callers
// need a single test.
template <class T>
T* PanelControl(CUILayoutPanel* pPanel, uint32_t nId)
{
    return pPanel != nullptr ? dynamic_cast<T*>(pPanel->GetControl(nId)) : nullptr;
}

} // namespace recordinfo

// Rebuilds the record panel from the selected member. The member's share is held from the registry
// call to the end, because the creature, its stats and its class selector are used by reference
// throughout; each exit after the share is granted has to release it.
void CVtxScreenCharacter::UpdateInformation(BOOL bScrollToTop)
{
    using namespace recordinfo;
    // Nothing is refreshed under an open pop-up. m_informationCurrent is left as it is, since it
    // is set only at the end of a full pass.
    if (GetTopPopup() != nullptr)
        return;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    const int32_t nId = GetSelectedMemberId();
    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return;
    // The share was granted even though the object is of no use here, so it is given back before
    // leaving.
    if (pObject == nullptr || pObject->GetObjectType() != CGameObject::TYPE_CREATURE) {
        pGame->m_objectRegistry.ReleaseShareFast(nId);
        return;
    }
    CGameSprite& creature = *static_cast<CGameSprite*>(pObject);
    CComputedStats& stats = creature.GetDerivedStats();
    const CAIObjectType& selector = creature.m_typeAI;
    CRuleTables& rules = pGame->m_ruleTables;
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelRecord);
    DK_ASSERT(pPanel != nullptr);
    if (pPanel == nullptr) {
        pGame->m_objectRegistry.ReleaseShareFast(nId);
        return;
    }

    // Abilities, in red where an effect changed them.
    const int32_t nStrength = stats.m_strength;
    const int32_t nBonus = stats.m_strengthExtra;
    // The extra part is shown only at strength 18 and with two digits: 7 gives "18/07", and 100
    // gives "18/00" through the remainder.
    if (nStrength == 18 && nBonus > 0)
        SetLabelText(pPanel, kStrengthCaption, "%d/%02d", nStrength, nBonus % 100);
    else
        SetLabelText(pPanel, kStrengthCaption, "%d", nStrength);
    // Strength is one label for two values, so a change in either of them highlights it.
    SetLabelHighlight(pPanel, kStrengthCaption,
                      nStrength != HeaderSignedByte(creature, kStrength) || nBonus != HeaderSignedByte(creature, kStrengthBonus));
    // The order of the rows must follow the order of the captions, as the caption number is only
    // counted up in the loop.
    const struct {
        int32_t current;
        uint32_t base;
    } abilities[] = {{stats.m_intelligence, kIntelligence}, {stats.m_wisdom, kWisdom},
                     {stats.m_dexterity, kDexterity},       {stats.m_constitution, kConstitution},
                     {stats.m_charisma, kCharisma}};
    uint32_t nCaption = kStrengthCaption + 1;
    for (const auto& ability : abilities) {
        SetLabelText(pPanel, nCaption, "%d", ability.current);
        SetLabelHighlight(pPanel, nCaption, ability.current != HeaderSignedByte(creature, ability.base));
        ++nCaption;
    }

    SetLabelText(pPanel, kHitPointsCaption, "%d",
                 static_cast<int32_t>(platform::ReadLE16s(creature.m_baseStats + kHitPoints)));
    SetLabelText(pPanel, kMaxHitPointsCaption, "%d", static_cast<int32_t>(stats.m_maxHitPoints));
    SetLabelText(pPanel, kArmourCaption, "%d", static_cast<int32_t>(stats.m_armorClass));

    const int32_t nCompanion = GetCompanionIndex(CString(creature.GetScriptName()));
    if (nCompanion >= 0 && nCompanion < static_cast<int32_t>(std::size(kTitles)))
        SetLabelText(pPanel, kTitleCaption, "%s", static_cast<LPCSTR>(Text(kTitles[nCompanion])));

    UpdateAlignmentPicture(pPanel, selector.m_alignment);
    UpdateGenderLabel(pPanel, selector.m_gender);

    // Only the protagonist, index 0, gets pages from the story variables; other members show their
    // own faction byte. This has to come before the button is set up below, which reads the page
    // count that UpdateFactionDisplay stores.
    if (nCompanion == 0)
        UpdateFactionDisplay(&creature);
    else
        UpdateFactionPicture(pPanel, selector.m_faction, 0);
    if (auto* pFaction = PanelControl<CUIControlButtonCharacterFaction>(pPanel, kFactionPicture)) {
        // There is something to cycle through only with two or more pages, and only for the member
        // in slot 0. The tooltip follows the same condition, and -1 stands for none.
        pFaction->m_bPressable = m_selectedMember == 0 && m_factionCount >= 2 ? 1 : 0;
        pFaction->m_bPressed = 0;
        pFaction->SetTooltipRef(pFaction->m_bPressable ? static_cast<int32_t>(kFactionCycleTooltip) : -1);
    }

    const DWORD nName = platform::ReadLE32(creature.m_baseStats + kName);
    const CString sName = nName == 0xFFFFFFFF ? creature.GetName() : Text(nName);
    SetLabelText(pPanel, kNameCaption, "%s", static_cast<LPCSTR>(sName));
    const uint16_t nKit = platform::ReadLE16(creature.m_baseStats + kKit);
    CString sClass;
    // The caption names the class id as a whole, while AddClassLines below lists its single
    // classes one by one.
    rules.GetClassText(selector.m_class, nKit, sClass);
    SetLabelText(pPanel, kClassCaption, "%s", static_cast<LPCSTR>(sClass));

    auto* pArea = PanelControl<CUIControlTextArea>(pPanel, kTextArea);
    DK_ASSERT(pArea != nullptr);
    if (pArea != nullptr) {
        // The scroll position is read before the area is emptied, because it refers to lines that
        // RemoveAll takes away; it is applied again after the new lines are in.
        const int32_t nTopLine = bScrollToTop ? 0 : pArea->GetTopLineIndex();
        pArea->RemoveAll();
        AddClassLines(pArea, &creature);

        // Texts go in as arguments of "%s" and not as the format itself, so a percent sign inside
        // a text is printed and not interpreted.
        auto heading = [&](DWORD ref) { DisplayTextColor(pArea, kHeadingColour, "%s", static_cast<LPCSTR>(Text(ref))); };
        auto label = [&](DWORD ref) { DisplayText(pArea, "%s", static_cast<LPCSTR>(Text(ref))); };
        auto blank = [&]() { DisplayText(pArea, "%s", ""); };

        // States.
        heading(59856);
        // Tells whether the section has printed a line. It is reset for the armour and resistance
        // sections, which put a "nothing" line under an empty heading in the same way.
        bool bAny = false;
        for (const StateLine& line : kLowStateLines)
            if ((stats.m_stateFlags & (1u << line.bit)) != 0) {
                label(line.text);
                bAny = true;
            }
        for (uint32_t bit = kFirstHighStateBit; bit < 32; ++bit)
            if ((stats.m_stateFlags & (1u << bit)) != 0) {
                label(kFirstHighStateText + (bit - kFirstHighStateBit));
                bAny = true;
            }
        if (!bAny)
            label(67220);
        blank();

        // Armour: a lower value is the better one.
        heading(67049);
        bAny = false;
        const struct {
            int32_t value;
            DWORD text;
        } armour[] = {{stats.m_acSlashingMod, 67204},
                      {stats.m_acPiercingMod, 67205},
                      {stats.m_acCrushingMod, 67206},
                      {stats.m_acMissileMod, 67207}};
        // The sign is turned round for display: a modifier of -2 reads "+2" and one of 3 reads
        // "-3". A value of 0 skips the rest of the pass, so bAny is not set for it.
        for (const auto& line : armour) {
            if (line.value < 0)
                DisplayText(pArea, "%s: +%d", static_cast<LPCSTR>(Text(line.text)), -line.value);
            else if (line.value > 0)
                DisplayText(pArea, "%s: -%d", static_cast<LPCSTR>(Text(line.text)), line.value);
            else
                continue;
            bAny = true;
        }
        if (!bAny)
            label(kNoLine);
        blank();

        heading(67208);
        bAny = false;
        const struct {
            int32_t value;
            DWORD text;
        } resistances[] = {{stats.m_resistFire, 67209},       {stats.m_resistMagicFire, 67210},
                           {stats.m_resistCold, 67211},       {stats.m_resistMagicCold, 67212},
                           {stats.m_resistElectricity, 67213}, {stats.m_resistAcid, 67214},
                           {stats.m_resistMagic, 67215},      {stats.m_resistSlashing, 67216},
                           {stats.m_resistPiercing, 67217},   {stats.m_resistCrushing, 67218},
                           {stats.m_resistMissile, 67219}};
        // Negative resistances are listed too; only 0 is left out.
        for (const auto& line : resistances)
            if (line.value != 0) {
                DisplayText(pArea, "%s: %d%%", static_cast<LPCSTR>(Text(line.text)), line.value);
                bAny = true;
            }
        if (!bAny)
            label(kNoLine);
        blank();

        // Combat.
        heading(4220);
        DisplayText(pArea, "%s: %d", static_cast<LPCSTR>(Text(4208)), rules.GetThac0(selector, stats));
        DisplayText(pArea, "%s: %s", static_cast<LPCSTR>(Text(4209)),
                    static_cast<LPCSTR>(AttacksText(stats.m_numberOfAttacks)));
        DisplayText(pArea, "%s: %d", static_cast<LPCSTR>(Text(4210)), static_cast<int32_t>(stats.m_lore));
        // The four skills and the backstab multiplier appear only for a member who is of class 4;
        // a skill of 0 is still listed.
        if (selector.IsOfClass(4, TRUE)) {
            const struct {
                int32_t value;
                DWORD text;
            } skills[] = {{stats.m_lockPicking, 4211},
                          {stats.m_stealth, 4212},
                          {stats.m_findTraps, 4213},
                          {stats.m_pickPockets, 4214}};
            for (const auto& skill : skills)
                DisplayText(pArea, "%s: %d%%", static_cast<LPCSTR>(Text(skill.text)), skill.value);
            DisplayText(pArea, "%s: x%d", static_cast<LPCSTR>(Text(4219)),
                        static_cast<int32_t>(stats.m_backstabMultiplier));
        }
        blank();

        heading(4221);
        const int32_t saves[5] = {stats.m_saveVsDeath, stats.m_saveVsWands, stats.m_saveVsPoly, stats.m_saveVsBreath,
                                  stats.m_saveVsSpell};
        // The text references 4222 to 4226 and the base bytes both run in the order of the saves
        // array, so the three must be changed together.
        for (uint32_t i = 0; i < 5; ++i)
            AddComparedLine(pArea, 4222 + i, HeaderSignedByte(creature, kSaves + i), saves[i]);
        blank();

        heading(4227);
        // Taken from the progress field of the stats, not from the member's slot. It decides the
        // line of free points here and the class used for the constitution bonus further down.
        const bool bMainCharacter = stats.m_perClassProgress != 0;
        if (bMainCharacter)
            DisplayText(pArea, "%s: %d", static_cast<LPCSTR>(Text(55011)), creature.GetProficiencyPoints());
        // The position in this array is the proficiency slot, so the order is not free.
        const DWORD proficiencies[6] = {33642, 33649, 33651, 19897, 33653, 33655};
        for (int32_t slot = 0; slot < 6; ++slot)
            AddProficiencyLine(pArea, creature.GetProficiency(slot), proficiencies[slot]);
        blank();

        // What the abilities give, from the ability tables.
        heading(4228);
        const int32_t nStr = stats.m_strength;
        const int32_t nStrBonus = stats.m_strengthExtra;
        // The first column of both strength tables is added up. The THAC0 value is subtracted
        // because lower is better there: 1 + 0 - (-2) + 1 shows as "+4".
        AddModifierLine(pArea,
                        rules.STRMOD.GetAtInt(0, nStr) + rules.STRMODEX.GetAtInt(0, nStrBonus) -
                            creature.m_bonusStats.m_thac0 + SelectedWeaponHitBonus(creature),
                        4229);
        // The second column of the same tables, with the damage bonus of the stats on top.
        AddModifierLine(pArea,
                        rules.STRMOD.GetAtInt(1, nStr) + rules.STRMODEX.GetAtInt(1, nStrBonus) + stats.m_damageBonus,
                        4230);
        // This line and the next use a plain "%d", so their values carry no plus sign.
        DisplayText(pArea, "%s: %d", static_cast<LPCSTR>(Text(4231)),
                    rules.STRMOD.GetAtInt(2, nStr) + rules.STRMODEX.GetAtInt(2, nStrBonus));
        DisplayText(pArea, "%s: %d", static_cast<LPCSTR>(Text(4232)),
                    rules.STRMOD.GetAtInt(3, nStr) + rules.STRMODEX.GetAtInt(3, nStrBonus));
        AddModifierLine(pArea, rules.DEXMOD.GetAtInt(2, stats.m_dexterity), 4233);
        AddModifierLine(pArea, rules.DEXMOD.GetAtInt(1, stats.m_dexterity), 4234);
        int32_t nConBonus = 0;
        int32_t nMinimum = 0;
        // A member with per-class progress is looked up as class 2 whatever the class id says. The
        // call also returns a minimum, which has no line on this panel.
        rules.GetConstitutionBonus(bMainCharacter ? uint8_t(2) : selector.m_class, stats.m_constitution, nConBonus,
                                   nMinimum);
        AddModifierLine(pArea, nConBonus, 4236);
        // In this table charisma is the first index and starts at 1, so charisma 16 reads index
        // 15; in the strength and dexterity tables the ability is the second index and is not
        // shifted.
        AddModifierLine(pArea, rules.RModCHR.GetAtInt(stats.m_charisma - 1, 0), 4240);

        if (selector.IsOfClass(3, TRUE) || selector.IsOfClass(11, TRUE) || selector.IsOfClass(12, TRUE) ||
            selector.IsOfClass(6, TRUE)) {
            int32_t nWisdomBonus = 0;
            // The first level is asked for ahead of the loop, so that the heading appears only if
            // there is at least one line to go under it.
            int32_t nSlots = rules.GetMaxPriestSpells(selector, stats, 1, nWisdomBonus);
            if (nSlots > 0) {
                blank();
                heading(4238);
            }
            // Stops at the first level without bonus or normal slots, whatever comes after it:
            // counts of 3, 2 and 0 give two lines.
            for (int32_t nLevel = 1; nLevel <= 6 && nSlots > 0; ++nLevel) {
                CString sLevel;
                sLevel.Format("%d", nLevel);
                // The level has to be in the token table before AddModifierLine runs, since that
                // method fetches the text itself.
                g_pKelvorDravek->m_cTlkTable.m_tokens.SetAt("SPELLLEVEL", sLevel);
                AddModifierLine(pArea, nSlots, 4239);
                nSlots = rules.GetMaxPriestSpells(selector, stats, nLevel + 1, nWisdomBonus);
            }
        }

        pArea->SetTopLine(pArea->GetLinePosition(nTopLine));
    }

    // The record portrait: "STP" and letters 4 to 6 of the animation's name.
    if (auto* pPortrait = PanelControl<CUIControlButtonCharacterPortrait>(pPanel, kPortrait)) {
        CString sAnimation;
        creature.GetAnimation().GetPartResourceName(sAnimation, 0);
        // Mid counts from 0, so a part name ABCDEFGH gives EFG and the portrait STPEFG.
        const CString sPortrait = CString("STP") + sAnimation.Mid(4, 3);
        pPortrait->SetPortrait(CResourceName(static_cast<LPCSTR>(sPortrait)));
    }

    if (auto* pButton = PanelControl<CUIControlPushButton>(pPanel, kDetailsButton))
        pButton->SetEnabled(m_memberSelected[0] != 0);
    if (auto* pButton = PanelControl<CUIControlPushButton>(pPanel, kPartySelectButton))
        pButton->SetEnabled(CanSelectParty());
    if (auto* pButton = PanelControl<CUIControlPushButton>(pPanel, kLevelUpButton))
        pButton->SetEnabled(CanLevelUp(&creature));

    // Copied out while the share is still held, because the creature must not be touched after the
    // release on the next line. A member with no hit points left gets an inactive panel.
    const int32_t nHitPoints = platform::ReadLE16s(creature.m_baseStats + kHitPoints);
    pGame->m_objectRegistry.ReleaseShareFast(nId);
    pPanel->SetActive(nHitPoints > 0);
    m_informationCurrent = 1;
}

// Writes one block for each single class of the member. Two different classes from GetClassPair
// take the first branch; otherwise the class id is split through kClassParts, and an id outside 1
// to 18 adds no lines.
void CVtxScreenCharacter::AddClassLines(CUIControlTextArea* pArea, CGameSprite* pCreature)
{
    using namespace recordinfo;
    DK_ASSERT(pArea != nullptr && pCreature != nullptr);
    if (pArea == nullptr || pCreature == nullptr)
        return;
    const CAIObjectType& selector = pCreature->m_typeAI;
    CComputedStats& stats = pCreature->GetDerivedStats();
    const uint16_t nKit = platform::ReadLE16(pCreature->m_baseStats + kKit);
    uint8_t nFirst = 0;
    uint8_t nSecond = 0;
    selector.GetClassPair(nFirst, nSecond);
    // The pair also sets the order of the blocks: the first class comes before the second.
    if (nFirst != nSecond) {
        DisplayText(pArea, "%s", static_cast<LPCSTR>(Text(19416)));
        DisplayText(pArea, "%s", "");
        AddClassLevelLines(pArea, selector, stats, nKit, nFirst, nSecond, nFirst);
        AddClassLevelLines(pArea, selector, stats, nKit, nFirst, nSecond, nSecond);
        return;
    }
    const uint8_t nClass = selector.m_class;
    DK_ASSERT(nClass != 0 && nClass <= 18);
    if (nClass == 0 || nClass > 18)
        return;
    // The class itself is the preset, so an id that the table does not list ends up with exactly
    // one block.
    uint8_t parts[3] = {nClass, 0, 0};
    uint8_t nCount = 1;
    for (const ClassParts& entry : kClassParts)
        if (entry.classId == nClass) {
            nCount = entry.count;
            for (uint8_t i = 0; i < nCount; ++i)
                parts[i] = entry.parts[i];
        }
    // The line above the blocks is for several classes only; a single class starts straight with
    // its own name.
    if (nCount > 1) {
        DisplayText(pArea, "%s", static_cast<LPCSTR>(Text(19414)));
        DisplayText(pArea, "%s", "");
    }
    for (uint8_t i = 0; i < nCount; ++i)
        AddClassLevelLines(pArea, selector, stats, nKit, nFirst, nSecond, parts[i]);
}

// Writes the name, level, experience and next threshold of one class. nClass is that single class,
// while selector.m_class is the member's full id; the stats need both to pick the right level.
void CVtxScreenCharacter::AddClassLevelLines(CUIControlTextArea* pArea, const CAIObjectType& selector,
                                             CComputedStats& stats, uint16_t nKit, BYTE nFirst, BYTE nSecond,
                                             BYTE nClass)
{
    using namespace recordinfo;
    CVtxGame* pGame = Game();
    DK_ASSERT(pArea != nullptr && pGame != nullptr);
    if (pArea == nullptr || pGame == nullptr)
        return;
    const int32_t nLevel = stats.GetClassLevel(selector.m_class, nClass);
    CString sClass;
    pGame->m_ruleTables.GetClassText(nClass, nKit, sClass);
    DisplayTextColor(pArea, kClassColour, "%s", static_cast<LPCSTR>(sClass));
    DisplayText(pArea, "%s: %d", static_cast<LPCSTR>(Text(48156)), nLevel);
    DisplayText(pArea, "%s: %d", static_cast<LPCSTR>(Text(19673)),
                static_cast<int32_t>(stats.GetClassExperience(selector.m_class, nClass, nFirst, nSecond)));
    // The threshold belongs to the level after the present one, so level 7 asks for level 8.
    DisplayText(pArea, "%s: %d", static_cast<LPCSTR>(Text(19674)),
                static_cast<int32_t>(
                    pGame->m_ruleTables.GetExperienceForLevel(nClass, static_cast<uint8_t>(nLevel + 1))));
    DisplayText(pArea, "%s", "");
}

// An alignment outside the nine leaves the picture as it was.
void CVtxScreenCharacter::UpdateAlignmentPicture(CUILayoutPanel* pPanel, BYTE nAlignment)
{
    using namespace recordinfo;
    auto* pPicture = PanelControl<CUIControlPushButton>(pPanel, kAlignmentPicture);
    if (pPicture == nullptr)
        return;
    // The position in kAlignments is the frame: alignment 0x21 is the fourth entry and gives frame
    // 3.
    for (uint16_t nFrame = 0; nFrame < std::size(kAlignments); ++nFrame)
        if (kAlignments[nFrame] == nAlignment) {
            pPicture->m_nNormalFrame = nFrame;
            // The pressed frame is set to the same picture, so that a click does not bring up
            // another alignment.
            pPicture->m_nPressedFrame = nFrame;
            pPicture->m_cellImage.SetFrame(static_cast<int16_t>(nFrame));
            pPicture->Invalidate();
            return;
        }
}

void CVtxScreenCharacter::UpdateGenderLabel(CUILayoutPanel* pPanel, BYTE nGender)
{
    using namespace recordinfo;
    // The gender is used directly as an index; a value above 5 leaves the label unchanged.
    DK_ASSERT(nGender < std::size(kGenders));
    if (nGender >= std::size(kGenders))
        return;
    SetLabelText(pPanel, kGenderCaption, "%s", static_cast<LPCSTR>(Text(kGenders[nGender])));
}

// Looks the faction up and sets both the frame and the description. A faction that is not in the
// table changes neither.
void CVtxScreenCharacter::UpdateFactionPicture(CUILayoutPanel* pPanel, int32_t nFaction, int32_t nFlag)
{
    using namespace recordinfo;
    auto* pPicture = PanelControl<CUIControlButtonCharacterFaction>(pPanel, kFactionPicture);
    for (const FactionPicture& entry : kFactionPictures)
        if (entry.faction == nFaction) {
            if (pPicture != nullptr)
                pPicture->SetFactionFrame(entry.frame);
            // Stored in the screen even when the control is missing, as the description does not
            // depend on the picture.
            m_factionDescription = nFlag != 0 ? entry.flaggedDescription : entry.description;
            break;
        }
    if (pPicture != nullptr)
        pPicture->Invalidate();
}

// Collects the protagonist's memberships in table order, stores their number and shows the page
// that m_factionPage points to. It is run again on each refresh, so pages come and go with the
// story variables.
void CVtxScreenCharacter::UpdateFactionDisplay(CGameSprite* pCreature)
{
    using namespace recordinfo;
    DK_ASSERT(pCreature != nullptr);
    if (pCreature == nullptr)
        return;
    struct Entry {
        int32_t faction;
        int32_t flag;
    };
    // One place for each table entry, so nCount cannot run past the end even if all of them
    // matched.
    Entry entries[std::size(kMemberships)] = {};
    int32_t nCount = 0;
    for (const FactionMembership& membership : kMemberships) {
        const CGameVariable* pVariable = pCreature->GetScriptVariable("GLOBAL", membership.variable);
        // No entry of the table has the value 0, so a missing variable never counts as a
        // membership.
        const int32_t nValue = pVariable != nullptr ? pVariable->m_intValue : 0;
        if (nValue == membership.value)
            entries[nCount++] = Entry{membership.faction, membership.flag};
    }
    m_factionCount = nCount;
    // The page kept from before may no longer exist: page 2 with 2 pages left becomes 0, while
    // page 1 of 3 stays. The test for 0 pages avoids a remainder by zero.
    m_factionPage = nCount > 0 ? m_factionPage % nCount : 0;
    // In C++ the remainder keeps the sign of the left side, so -1 % 3 is -1 and has to be caught
    // before it is used as an index.
    if (m_factionPage < 0)
        m_factionPage = 0;
    CUILayoutPanel* pPanel = m_manager.GetPanel(PanelRecord);
    if (nCount > 0)
        UpdateFactionPicture(pPanel, entries[m_factionPage].faction, entries[m_factionPage].flag);
    else
        UpdateFactionPicture(pPanel, 0, 0);
}

void CVtxScreenCharacter::SetFactionIndex(int32_t nIndex)
{
    // An index past either end goes to the first page, so with 3 pages a step on from page 2
    // arrives at 0. The limit is the count from the last UpdateFactionDisplay.
    m_factionPage = nIndex < 0 || nIndex >= m_factionCount ? 0 : nIndex;
}

int32_t CVtxScreenCharacter::GetFactionIndex()
{
    return m_factionPage;
}

void CVtxScreenCharacter::AddComparedLine(CUIControlTextArea* pArea, DWORD nText, int32_t nBase, int32_t nCurrent)
{
    const CString sLabel = recordinfo::Text(nText);
    // The difference is current less base, with its sign: base 14 and current 11 show "11 (-3)".
    // Equal values show the number alone.
    if (nBase == nCurrent)
        DisplayText(pArea, "%s: %d", static_cast<LPCSTR>(sLabel), nCurrent);
    else
        DisplayText(pArea, "%s: %d (%+d)", static_cast<LPCSTR>(sLabel), nCurrent, nCurrent - nBase);
}

void CVtxScreenCharacter::AddModifierLine(CUIControlTextArea* pArea, int32_t nValue, DWORD nText)
{
    const CString sLabel = recordinfo::Text(nText);
    // A value of 0 takes the format without a sign, so it reads "0" and not "+0".
    DisplayText(pArea, nValue != 0 ? "%s: %+d" : "%s: %d", static_cast<LPCSTR>(sLabel), nValue);
}

void CVtxScreenCharacter::AddProficiencyLine(CUIControlTextArea* pArea, int32_t nLevel, DWORD nText)
{
    // Levels outside 1 to 19 give no line at all. Within them the level is drawn as plus signs, so
    // 2 reads "++".
    if (nLevel < 1 || nLevel > 19)
        return;
    const CString sMarks('+', nLevel);
    DisplayText(pArea, "%s %s", static_cast<LPCSTR>(recordinfo::Text(nText)), static_cast<LPCSTR>(sMarks));
}

// The same form as AddComparedLine, written into a label: base 10 and current 12 show "12 (+2)".
void CVtxScreenCharacter::SetComparedLabel(CUILayoutPanel* pPanel, uint32_t nControlId, int32_t nBase,
                                           int32_t nCurrent)
{
    if (nBase == nCurrent)
        SetLabelText(pPanel, nControlId, "%d", nCurrent);
    else
        SetLabelText(pPanel, nControlId, "%d (%+d)", nCurrent, nCurrent - nBase);
}
