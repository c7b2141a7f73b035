/*
 * Thin helpers without state of their own: they change the cursor, the game object handed in, or a
 * script variable looked up by name.
 */
#include "object/AreaObjectInput.h"

#include "game/CVtxGame.h"
#include "object/CGameAIBase.h"
#include "ui/VtxCursor.h"

void areaobject::SetPointer(int32_t pointer)
{
    if (CVtxCursor* pCursor = Cursor())
        pCursor->SetCursor(pointer, 0, -1);
}

void areaobject::ClearClickRecord(CVtxGame& game)
{
    game.targetPoint = {-1, -1};
    game.targetObjectId = -1;
}

void areaobject::ResetInteractionMode(CVtxGame& game)
{
    game.SetInteractionMode(0);
    // Cleared before ReapplyMode, so that the buttons are set again with no highlighted kind.
    game.m_actionButtons.m_highlightKind = CZvVtxButtonArray::NoKind;
    game.m_actionButtons.ReapplyMode();
}

void areaobject::AddToGlobal(LPCSTR szName)
{
    if (CGameVariable* pVariable = CGameAIBase::FindScriptVariable("GLOBAL", szName, nullptr))
        ++pVariable->m_intValue;
}
