// Story-bound class operations: the protagonist's class change (action
// 293), which rewrites the class in each of the protagonist's selectors, and
// the level of a companion in one of its fixed classes, which the status
// triggers read.
#include "object/CGameAIBase.h"

#include <cstring>

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "charscreens/VtxScreenCharacter.h"

namespace {

// A companion's class asked for and the class combination its level is read
// under (0 ends a row).
struct CompanionClass {
    uint8_t asked;
    uint8_t combination;
};

constexpr int kCompanionCount = 8;
constexpr int kClassesPerCompanion = 3;

// By companion index: the classes each companion answers for.
constexpr CompanionClass kCompanionClasses[kCompanionCount][kClassesPerCompanion] = {
    {{1, 1}, {2, 2}, {4, 4}},   // the protagonist: each class as its own combination
    {{2, 9}, {4, 9}, {0, 0}},
    {{1, 1}, {0, 0}, {0, 0}},
    {{3, 3}, {0, 0}, {0, 0}},
    {{2, 2}, {0, 0}, {0, 0}},
    {{2, 2}, {0, 0}, {0, 0}},
    {{2, 2}, {0, 0}, {0, 0}},
    {{1, 7}, {2, 7}, {0, 0}},
};

} // namespace

// The protagonist's own, remembered and base selectors all take the class;
// the remembered and base ones keep the rest of the former remembered
// selector. The character screen then re-checks what may still be worn.
int16_t CGameAIBase::SetProtagonistClass(uint8_t cls)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || g_pObjectRegistry == nullptr)
        return ACTION_ERROR;
    const int32_t nId = pGame->GetFixedCharacterId(0);
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return ACTION_ERROR;
    if (pObject->GetObjectType() != TYPE_CREATURE) {
        g_pObjectRegistry->ReleaseShareFast(nId);
        return ACTION_ERROR;
    }
    CGameSprite* pHero = static_cast<CGameSprite*>(pObject);
    CAIObjectType own = pHero->GetAIType();
    CAIObjectType remembered = pHero->m_baseTypeAI;
    own.m_class = cls;
    remembered.m_class = cls;
    pHero->SetSelectors(own, TRUE, FALSE);
    pHero->m_baseTypeAI = remembered;
    pHero->m_startTypeAI = remembered;
    PostGameMessage(new CMessageUpdateCreature(pHero, nId, nId));
    g_pObjectRegistry->ReleaseShareFast(nId);

    if (CVtxScreenCharacter* pScreen = g_pKelvorDravek->m_pScreenCharacter) {
        pScreen->SetSelectedMember(0);
        pScreen->CheckEquipment();
    }
    return ACTION_DONE;
}

// 0 for anyone who is not a companion and for a class the companion does
// not have.
uint8_t CGameAIBase::GetCompanionClassLevel(CGameSprite* creature, uint8_t cls)
{
    if (creature == nullptr)
        return 0;
    const char* szScriptName = creature->GetScriptName();
    const CString sScriptName(szScriptName, static_cast<int>(strnlen(szScriptName, sizeof creature->m_scriptName)));
    const int32_t nIndex = GetCompanionIndex(sScriptName);
    if (nIndex < 0 || nIndex >= kCompanionCount || cls == 0)
        return 0;
    for (const CompanionClass& entry : kCompanionClasses[nIndex]) {
        if (entry.asked == cls)
            return creature->GetDerivedStats().GetClassLevel(entry.combination, cls);
    }
    return 0;
}
