/*
 * Sets the character screen up in video mode 0 on construction.
 */
#include "VtxScreenCharacter.h"

CVtxScreenCharacter::CVtxScreenCharacter()
{
    SelectVideoMode(0);
}

CVtxScreenCharacter::~CVtxScreenCharacter() = default;
