/*
 * Turns the shared spell screen into the priest one through data, with no behaviour of its own.
 * The constructor hands the base class one constant parameter record, whose member pointers and
 * slot function the base uses to read and change the selected member's priest spells. Separately,
 * a static function maps layout labels to this screen's control classes.
 */
#include "gamescreens/VtxScreenPriestSpell.h"

#include "creature/ObjCreature.h"
#include "ui/DkUIControls.h"
#include "ui/controls/UIControlButtons.h"

#include <iterator>

namespace priestscreen {

// Cleric, druid, paladin and ranger.
constexpr int32_t kCasterClasses[] = {3, 11, 6, 12};

// At game start these buttons get the pop-up text colours; one that is not found is asserted and
// skipped.
constexpr CSpellScreenParams::ControlId kColouredButtons[] = {{4, 4}};

// The extra caption's word for a member who is no priest.
constexpr DWORD kNoCasterText = 10881;

// The level's slots; none without the level's memorisation record.
uint16_t GetSlotCount(CGameSprite& creature, int32_t nLevel)
{
    // The range test must come first, as it guards the array index. Levels count from 0, so 5 is
    // the level shown as 6.
    if (nLevel < 0 || nLevel >= 6 || creature.m_memorizationPriest[nLevel] == nullptr)
        return 0;
    return creature.GetDerivedStats().m_priestLevelInfo[nLevel].m_memorizable;
}

// The entries are positional. The level count of 6 must agree with the bound in GetSlotCount, or
// higher levels would show no slots.
const CSpellScreenParams kParams = {
    "GUIPR",
    6,
    kCasterClasses,
    static_cast<int32_t>(std::size(kCasterClasses)),
    &CGameSprite::GetKnownPriestSpell,
    &CGameSprite::GetMemorizedPriestSpell,
    &CGameSprite::MemorizePriestSpell,
    &CGameSprite::UnmemorizePriestSpell,
    &GetSlotCount,
    TRUE,
    "INT_06",
    kColouredButtons,
    static_cast<int32_t>(std::size(kColouredButtons)),
    6,
    "VtxScreenPriestSpell",
    kNoCasterText,
};

} // namespace priestscreen

CVtxScreenPriestSpell::CVtxScreenPriestSpell() : CVtxScreenSpell(priestscreen::kParams) {}

CVtxScreenPriestSpell::~CVtxScreenPriestSpell() = default;

// The screen's own controls, built by the control factory by label.
CUIControl* CVtxScreenPriestSpell::CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
    uint32_t nAvailable)
{
    // Labels are not control numbers: label 3 alone serves the known spells and the memorised
    // slots.
    switch (nLabel) {
    case 1:
        return MakeSized<CUIControlButtonPriestSpellLevelDown>(nAvailable, pPanel, pRecord);
    case 2:
        return MakeSized<CUIControlButtonPriestSpellLevelUp>(nAvailable, pPanel, pRecord);
    case 3:
        return MakeSized<CUIControlButtonPriestSpellSlot>(nAvailable, pPanel, pRecord);
    case 4:
        return MakeSized<CUIControlButtonPriestSpellInfoIcon>(nAvailable, pPanel, pRecord);
    case 5:
        return MakeSized<CUIControlButtonPriestSpellInfoDone>(nAvailable, pPanel, pRecord);
    case 6:
        return MakeSized<CUIControlButtonPriestSpellInfoPicture>(nAvailable, pPanel, pRecord);
    case 7:
        return MakeSized<CUIControlButtonPriestSpellMessage>(nAvailable, pPanel, pRecord);
    default:
        return nullptr;
    }
}
