// The mage spell memorisation screen ("GUIMG"): the shared spell screen with
// the mage parameters, and the control classes its layout builds.
#pragma once

#include "gamescreens/VtxScreenSpell.h"

#include <cstdint>

class CVtxScreenWizSpell : public CVtxScreenSpell {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenWizSpell();
    ~CVtxScreenWizSpell() override;
};

// Panel 3 control 0: the level below.
class CUIControlButtonWizSpellLevelDown : public CUIControlButtonSpellLevelDown {
public:
    using CUIControlButtonSpellLevelDown::CUIControlButtonSpellLevelDown;
};

// Panel 3 control 1: the level above.
class CUIControlButtonWizSpellLevelUp : public CUIControlButtonSpellLevelUp {
public:
    using CUIControlButtonSpellLevelUp::CUIControlButtonSpellLevelUp;
};

// Panel 3 controls 2 to 33: memorised slots and known spells.
class CUIControlButtonWizSpellSlot : public CUIControlButtonSpellSlot {
public:
    using CUIControlButtonSpellSlot::CUIControlButtonSpellSlot;
};

// Panel 4 control 1 (and the store's spell pop-up): the spell's icon.
class CUIControlButtonWizSpellInfoIcon : public CUIControlButtonSpellInfoIcon {
public:
    using CUIControlButtonSpellInfoIcon::CUIControlButtonSpellInfoIcon;
};

// Panel 4 control 4: Done.
class CUIControlButtonWizSpellInfoDone : public CUIControlButtonSpellInfoDone {
public:
    using CUIControlButtonSpellInfoDone::CUIControlButtonSpellInfoDone;
};

// Panel 4 control 5 (and the store's spell pop-up): the spell's large picture.
class CUIControlButtonWizSpellInfoPicture : public CUIControlButtonSpellInfoPicture {
public:
    using CUIControlButtonSpellInfoPicture::CUIControlButtonSpellInfoPicture;
};

// Panels 5 and 6, controls 0 and 1: the message buttons.
class CUIControlButtonWizSpellMessage : public CUIControlButtonSpellMessage {
public:
    using CUIControlButtonSpellMessage::CUIControlButtonSpellMessage;
};
