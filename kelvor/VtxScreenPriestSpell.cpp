/*
 * Sets the priest spell screen up in video mode 0 on construction.
 */
#include "VtxScreenPriestSpell.h"

CVtxScreenPriestSpell::CVtxScreenPriestSpell()
{
    SelectVideoMode(0);
}

CVtxScreenPriestSpell::~CVtxScreenPriestSpell() = default;
