// The priest spell memorisation screen ("GUIPR"): the shared spell screen with
// the priest parameters, and the control classes its layout builds.
#pragma once

#include "gamescreens/VtxScreenSpell.h"

#include <cstdint>

class CVtxScreenPriestSpell : public CVtxScreenSpell {
public:
    // Builds the screen's own control of a layout label for the control
    // factory; null for an unknown label or a short record.
    static CUIControl* CreateLayoutControl(int32_t nLabel, CUILayoutPanel* pPanel, const uint8_t* pRecord,
                                           uint32_t nAvailable);
    CVtxScreenPriestSpell();
    ~CVtxScreenPriestSpell() override;
};

// Panel 3 control 0: the level below.
class CUIControlButtonPriestSpellLevelDown : public CUIControlButtonSpellLevelDown {
public:
    using CUIControlButtonSpellLevelDown::CUIControlButtonSpellLevelDown;
};

// Panel 3 control 1: the level above.
class CUIControlButtonPriestSpellLevelUp : public CUIControlButtonSpellLevelUp {
public:
    using CUIControlButtonSpellLevelUp::CUIControlButtonSpellLevelUp;
};

// Panel 3 controls 2 to 33: memorised slots and known spells.
class CUIControlButtonPriestSpellSlot : public CUIControlButtonSpellSlot {
public:
    using CUIControlButtonSpellSlot::CUIControlButtonSpellSlot;
};

// Panel 4 control 1: the spell's icon.
class CUIControlButtonPriestSpellInfoIcon : public CUIControlButtonSpellInfoIcon {
public:
    using CUIControlButtonSpellInfoIcon::CUIControlButtonSpellInfoIcon;
};

// Panel 4 control 4: Done.
class CUIControlButtonPriestSpellInfoDone : public CUIControlButtonSpellInfoDone {
public:
    using CUIControlButtonSpellInfoDone::CUIControlButtonSpellInfoDone;
};

// Panel 4 control 5: the spell's large picture.
class CUIControlButtonPriestSpellInfoPicture : public CUIControlButtonSpellInfoPicture {
public:
    using CUIControlButtonSpellInfoPicture::CUIControlButtonSpellInfoPicture;
};

// Panels 5 and 6, controls 0 and 1: the message buttons.
class CUIControlButtonPriestSpellMessage : public CUIControlButtonSpellMessage {
public:
    using CUIControlButtonSpellMessage::CUIControlButtonSpellMessage;
};
