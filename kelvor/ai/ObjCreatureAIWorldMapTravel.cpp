// The world-map travel action: a party member standing near the action's
// point opens the world map for the whole party, once every living member
// has gathered there. The action ends on the tick it runs.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/DkAssert.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "gamescreens/VtxScreenWorldMap.h"
#include "worldscreen/ZvVtxScreenWorld.h"

#include <cstdint>

namespace worldmaptravel {

constexpr int16_t kDone = -1;
constexpr int16_t kFailed = -2;

// Everybody must stand within the reach of the point (256 pixels to the
// side, 192 straight above or below), and somebody within the gathered
// limit (192 and 144 pixels).
constexpr int64_t kReachLimit = 65536;
constexpr int64_t kGatheredLimit = 36864;

// The game's two travel notices; both play the first one's sound.
constexpr int kNotGatheredNotice = 0;
constexpr int kRefusedNotice = 1;

// The world map opens in travel mode for this machine's player.
constexpr int32_t kTravelMode = 1;
constexpr int32_t kLocalTraveller = 1;

// The squared distance with the vertical difference counting four thirds.
// A script may name a point far outside any area, so the squares are taken
// in 64 bits.
int64_t Distance(POINT from, POINT to)
{
    const int64_t dx = static_cast<int64_t>(from.x) - to.x;
    const int64_t dy = static_cast<int64_t>(from.y) - to.y;
    return dx * dx + (dy * dy * 16) / 9;
}

// A notice shows only while the notice sound is silent, so that repeated
// failures do not pile up texts.
void ShowNotice(CVtxGame& game, int nNotice)
{
    CSoundObject& sound = game.m_talkEntries[kNotGatheredNotice].m_sound;
    if (sound.IsPlaying())
        return;
    sound.SetChannel(0, nullptr);
    sound.Play(FALSE);
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->DisplayDialogTextDefault(CString(), game.m_talkEntries[nNotice].m_text, -1, 0);
}

// Why a living member keeps the party from leaving.
enum class Gathering { Fine, SilentStop, NoticeStop };

Gathering CheckMember(CGameSprite& runner, CGameSprite& member, POINT point, BOOL& bGathered)
{
    const BOOL bControllable = member.IsControllable(0);
    const BOOL bSameArea = member.m_pArea == runner.m_pArea;
    const int64_t nDistance = Distance(point, member.m_pos);
    if (!bControllable || !bSameArea || nDistance > kReachLimit)
        return bControllable && bSameArea && member.m_selected ? Gathering::SilentStop : Gathering::NoticeStop;
    if (nDistance <= kGatheredLimit)
        bGathered = TRUE;
    return Gathering::Fine;
}

} // namespace worldmaptravel

int16_t CGameSprite::TravelByWorldMap()
{
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return worldmaptravel::kFailed;

    const int16_t nOwnIndex = pGame->GetCharacterIndex(GetId());
    const POINT point = m_curAction.m_point;
    const int16_t nEntry = static_cast<int16_t>(m_curAction.m_int1);
    if (m_pArea != nullptr)
        m_pArea->SaveMusicPosition();
    if (nOwnIndex == -1 || !IsControllable(0))
        return worldmaptravel::kDone;
    const int64_t nOwnDistance = worldmaptravel::Distance(point, m_pos);
    if (nOwnDistance > worldmaptravel::kReachLimit)
        return worldmaptravel::kDone;
    if (!pGame->m_permissions.GetPermission(CGamePermission::AREA_TRANSITION)) {
        worldmaptravel::ShowNotice(*pGame, worldmaptravel::kRefusedNotice);
        return worldmaptravel::kDone;
    }

    BOOL bGathered = nOwnDistance <= worldmaptravel::kGatheredLimit;
    for (int16_t i = 0; i < pGame->m_partyCount; ++i) {
        if (i == nOwnIndex)
            continue;
        const int32_t nMemberId = pGame->GetCharacterId(i);
        CGameObject* pObject = nullptr;
        const BOOL bHeld = g_pObjectRegistry->GetShareFast(nMemberId, &pObject) == CGameObjectRegistry::kDone;
        DK_ASSERT_MSG(bHeld, "party member cannot be held");
        if (!bHeld)
            return worldmaptravel::kFailed;
        CGameSprite& member = *static_cast<CGameSprite*>(pObject);
        const worldmaptravel::Gathering gathering = member.IsAlive()
                                                        ? worldmaptravel::CheckMember(*this, member, point, bGathered)
                                                        : worldmaptravel::Gathering::Fine;
        g_pObjectRegistry->ReleaseShare(nMemberId, CGameObjectRegistry::kGameThread, INFINITE);
        if (gathering == worldmaptravel::Gathering::SilentStop)
            return worldmaptravel::kFailed;
        if (gathering == worldmaptravel::Gathering::NoticeStop) {
            worldmaptravel::ShowNotice(*pGame, worldmaptravel::kNotGatheredNotice);
            return worldmaptravel::kFailed;
        }
    }
    if (!bGathered) {
        worldmaptravel::ShowNotice(*pGame, worldmaptravel::kNotGatheredNotice);
        return worldmaptravel::kFailed;
    }

    pGame->UnselectAll();
    if (IsLayerSessionOpen()) {
        CGameMessageLayer& messageLayer = *g_pKelvorDravek->GetMessageLayer();
        if (!LayerNetwork().IsHost()) {
            messageLayer.RequestWorldMap(static_cast<uint32_t>(static_cast<int32_t>(nEntry)));
            return worldmaptravel::kDone;
        }
        messageLayer.SendWorldMapStatus(1, LayerNetwork().GetLocalPlayerId(),
                                        static_cast<uint32_t>(static_cast<int32_t>(nEntry)));
    }
    CVtxScreenWorldMap* pMap = g_pKelvorDravek->m_pScreenWorldMap;
    DK_ASSERT_MSG(pMap != nullptr, "no world-map screen");
    if (pMap == nullptr)
        return worldmaptravel::kFailed;
    pMap->StartTravel(worldmaptravel::kTravelMode, nEntry, worldmaptravel::kLocalTraveller);
    if (CEngineScreen* pCurrent = g_pDravek->GetCurrentScreen())
        pCurrent->SelectScreen(pMap);
    return worldmaptravel::kDone;
}
