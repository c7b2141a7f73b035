/*
 * Puts the CVtxScreenWizSpell screen in video mode 0 on construction.
 */
#include "VtxScreenWizSpell.h"

CVtxScreenWizSpell::CVtxScreenWizSpell()
{
    SelectVideoMode(0);
}

CVtxScreenWizSpell::~CVtxScreenWizSpell() = default;
