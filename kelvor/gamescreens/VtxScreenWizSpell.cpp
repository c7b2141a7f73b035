/*
 * Supplies the mage's side of the shared spell screen: a table of constants and creature methods
 * handed to the base constructor, and a factory that turns layout labels into controls. The base
 * reaches the mage's spells through the table's member pointers, so this class overrides no spell
 * handling.
 */
#include "gamescreens/VtxScreenWizSpell.h"

#include "creature/ObjCreature.h"
#include "ui/DkUIControls.h"
#include "ui/controls/UIControlButtons.h"

#include <iterator>

namespace magescreen {

// Mage and bard.
constexpr int32_t kCasterClasses[] = {1, 5};

// Each pair is a panel and a control: {4, 4} is the Done button of panel 4.
constexpr CSpellScreenParams::ControlId kColouredButtons[] = {{4, 4}, {5, 0}, {6, 0}, {6, 1}};

// The extra caption's word for a member who is no mage.
constexpr DWORD kNoCasterText = 10880;

// The level's slots; none without the level's memorisation record.
uint16_t GetSlotCount(CGameSprite& creature, int32_t nLevel)
{
    // The range is tested first because nLevel indexes the array: 0 to 8 pass, while -1 and 9 give
    // no slots.
    if (nLevel < 0 || nLevel >= 9 || creature.m_memorizationMage[nLevel] == nullptr)
        return 0;
    return creature.GetDerivedStats().m_mageLevelInfo[nLevel].m_memorizable;
}

// The values are positional and must stay in the order of the struct's fields. Both array counts
// come from std::size, so those arrays can grow without a change here.
const CSpellScreenParams kParams = {
    "GUIMG",
    9,
    kCasterClasses,
    static_cast<int32_t>(std::size(kCasterClasses)),
    &CGameSprite::GetKnownMageSpell,
    &CGameSprite::GetMemorizedMageSpell,
    &CGameSprite::MemorizeMageSpell,
    &CGameSprite::UnmemorizeMageSpell,
    &GetSlotCount,
    FALSE,
    "INT_05",
    kColouredButtons,
    static_cast<int32_t>(std::size(kColouredButtons)),
    5,
    "VtxScreenWizSpell",
    kNoCasterText,
};

} // namespace magescreen

CVtxScreenWizSpell::CVtxScreenWizSpell() : CVtxScreenSpell(magescreen::kParams) {}

CVtxScreenWizSpell::~CVtxScreenWizSpell() = default;

// The screen's own controls, built by the control factory by label.
CUIControl* CVtxScreenWizSpell::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // nAvailable goes along so that a record too short for its control yields null, which the
    // caller must expect.
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlButtonWizSpellLevelDown>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlButtonWizSpellLevelUp>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonWizSpellSlot>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlButtonWizSpellInfoDone>(nAvailable, pPanel, pRecord);
    case 5:
        return MakeSized<CUIControlButtonWizSpellMessage>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}
