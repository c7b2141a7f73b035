// The area's story-specific code: the listed exits of a few areas and the
// comment a companion makes when the screen fades back in after a rest.
#include "area/CGameArea.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameTrigger.h"
#include "projectile/ZvGlobals.h"

#include <vector>

namespace {

// The travel regions that count as listed exits of an area.
struct CListedExits {
    const char* area;
    const char* regions[3];
};

constexpr CListedExits kListedExits[] = {
    {"AR0100", {"to0101", "to0200", "to0300"}},
    {"AR0101", {"to0100", nullptr, nullptr}},
    {"AR0200", {"to0100", "to0301", "to0400"}},
    {"AR0300", {"to0100", "to0301", "to0400"}},
    {"AR0301", {"to0200", "to0300", nullptr}},
    {"AR0400", {"to0200", "to0300", nullptr}},
    {"AR0500", {"to0600", "to0405", nullptr}},
    {"AR0600", {"to0500", nullptr, nullptr}},
};

// The voice sounds each companion may speak after a rest, by companion
// index.
const std::vector<const char*> kPostRestComments[8] = {
    {"HERO_R1", "HERO_R2", "HERO_R3", "HERO_R4"},
    {"ALDR_R1", "ALDR_R2", "ALDR_R3", "ALDR_R4", "ALDR_R5", "ALDR_R6", "ALDR_R7", "ALDR_R8", "ALDR_R9"},
    {"BRYN_R1", "BRYN_R2"},
    {"CAEL_R1", "CAEL_R2", "CAEL_R3", "CAEL_R4"},
    {"DESS_R1", "DESS_R2", "DESS_R3"},
    {"EDRK_R1", "EDRK_R2", "EDRK_R3", "EDRK_R4"},
    {"FAYE_R1", "FAYE_R2", "FAYE_R3", "FAYE_R4", "FAYE_R5", "FAYE_R6", "FAYE_R7", "FAYE_R8", "FAYE_R9", "FAYE_R10"},
    {"GORL_R1", "GORL_R2", "GORL_R3"},
};

// A candidate comment: the sound and the member who speaks it.
struct CComment {
    const char* sound;
    int32_t memberId;
    int16_t partyIndex;
};

} // namespace

BOOL CGameArea::IsListedTransition(CGameTrigger* pRegion)
{
    if (pRegion == nullptr)
        return FALSE;
    const CString regionName(pRegion->GetScriptName());
    const CString areaName = resourceName.GetString();
    for (const CListedExits& exits : kListedExits) {
        if (areaName.CompareNoCase(exits.area) != 0)
            continue;
        for (const char* region : exits.regions)
            if (region != nullptr && regionName.CompareNoCase(region) == 0)
                return TRUE;
        return FALSE;
    }
    return FALSE;
}

// One companion who may speak now says one of its lines, picked at random
// over the lines of every such member; the sound plays without position on
// the member's own channel at the start of the next tick.
void CGameArea::PlayPostRestComment()
{
    CVtxGame* pGame = GetGame();
    if (pGame == nullptr || g_pObjectRegistry == nullptr || g_pKelvorDravek == nullptr)
        return;
    std::vector<CComment> candidates;
    for (int16_t i = 0; i < pGame->m_partyCount; ++i) {
        const int32_t id = pGame->GetCharacterId(i);
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            continue;
        int32_t companion = -1;
        if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE) {
            auto* pSprite = static_cast<CGameSprite*>(pObject);
            if (pSprite->CanSpeak(FALSE))
                companion = GetCompanionIndex(CString(pSprite->GetScriptName()));
        }
        g_pObjectRegistry->ReleaseShareFast(id);
        if (companion < 0 || companion > 7)
            continue;
        for (const char* sound : kPostRestComments[companion])
            candidates.push_back({sound, id, i});
    }
    if (candidates.empty())
        return;
    const CComment& pick = candidates[GetRandomInRange(static_cast<int32_t>(candidates.size()), 0)];
    auto* pMessage = new CMessagePlaySound(CResourceName(pick.sound), pick.memberId, pick.memberId);
    pMessage->m_channel = static_cast<uint8_t>(pick.partyIndex + 8);
    pMessage->m_positional = 0;
    g_pKelvorDravek->m_cMessageQueue.AddMessage(pMessage, TRUE);
}
