// The area script runner: a scriptable object without a body in the area,
// running the area's script under the area's name.
#include "object/CGameAIBase.h"

#include <algorithm>

#include "area/CGameArea.h"
#include "game/CGameObjectRegistry.h"

// Registration happens here and not in the constructor, so that a runner the
// registry refuses is deleted by the one who made it.
CGameAreaScriptRunner* CGameAreaScriptRunner::Create()
{
    auto* pRunner = new CGameAreaScriptRunner;
    if (g_pObjectRegistry == nullptr ||
        g_pObjectRegistry->Add(&pRunner->m_id, pRunner, INFINITE) != CGameObjectRegistry::kDone) {
        delete pRunner;
        return nullptr;
    }
    return pRunner;
}

// The area's sight range in 32-pixel cells times 4096: the whole area. The
// product of a normal range passes the 16-bit answer, which keeps its
// largest value instead of wrapping to a negative range.
int16_t CGameAreaScriptRunner::GetSightRange()
{
    if (m_pArea == nullptr)
        return 0;
    const int32_t nRange = static_cast<int32_t>(m_pArea->visibility.sightRange) * 4096;
    return static_cast<int16_t>(std::clamp(nRange, -32768, 32767));
}
