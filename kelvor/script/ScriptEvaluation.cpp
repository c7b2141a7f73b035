// Evaluation of script conditions.
#include "script/CCompiledScript.h"

#include "script/CScriptCompiler.h"

// Least body until the triggers' own evaluation is built: every trigger
// must hold (a negated one must fail); only the script compiler's stand-in
// triggers can answer, by the answer they were compiled with, and any other
// trigger fails. An empty condition holds.
BOOL CScriptCondition::Evaluate(const CScriptTriggerList& /*pendingTriggers*/, CGameAIBase* /*caller*/)
{
    for (POSITION pos = m_triggers.GetHeadPosition(); pos != nullptr;) {
        const CScriptTrigger* pTrigger = m_triggers.GetNext(pos);
        BOOL bHolds = pTrigger->m_id == CScriptCompiler::kStandInTrigger && pTrigger->m_int1 != 0;
        if (pTrigger->m_flags & CScriptTrigger::FLAG_NEGATE)
            bHolds = !bHolds;
        if (!bHolds)
            return FALSE;
    }
    return TRUE;
}
