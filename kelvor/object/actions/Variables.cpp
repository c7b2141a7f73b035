// Script variables of the scriptable objects.
#include "object/CGameAIBase.h"

#include "app/CKelvorDravek.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"

// Least body until the script variables are built: the scope "GLOBAL" is the
// game's global variables; other scopes give none.
CGameVariable* CGameAIBase::GetScriptVariable(const CString& scope, const CString& name)
{
    if (g_pKelvorDravek == nullptr || g_pKelvorDravek->m_pVtxGame == nullptr)
        return nullptr;
    if (scope.CompareNoCase("GLOBAL") != 0)
        return nullptr;
    return g_pKelvorDravek->m_pVtxGame->GetVariables()->FindVariable(name);
}
