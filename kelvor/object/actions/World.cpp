// Actions that work on the world and the party rather than on the acting
// object: the fog of war, the clock and the weather, the fades of an area,
// the followed creature, reputation, experience, the journal, the master
// area, the party's export and rest, the protagonist's appearance, the music
// state, the two display switches, sounds, and the state of doors and
// trigger regions. Each works directly on the service that owns the state.
//
// "The object's area" is the area the acting object stands in; a body that
// needs it does nothing when the object stands in none.
#include "object/actions/ActionFamilies.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/CGameAIBase.h"
#include "object/CGameDoor.h"
#include "object/CGameTrigger.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "sound/AudioMixer.h"
#include "sound/SoundObject.h"

namespace {

constexpr int16_t kDone = CGameAIBase::ACTION_DONE;
constexpr int16_t kError = CGameAIBase::ACTION_ERROR;
constexpr int16_t kWaiting = CGameAIBase::ACTION_NORMAL;

constexpr uint32_t kTicksPerHour = 4500;
constexpr int kUnpositionedChannel = 17;
constexpr int kPortalChannel = 5;
constexpr char kExperienceSound[] = "sptr_02";
constexpr char kPortalSound[] = "AM_Vortx";

// A sound that plays to its end on its own, on a channel of the area,
// without a position or at one.
void PlayFireAndForget(const CResourceName& name, int channel, CGameArea* pArea, const POINT* pAt)
{
    CSoundObject sound;
    sound.SetResRef(name);
    sound.SetFireAndForget(TRUE);
    sound.SetChannel(channel, pArea);
    if (pAt != nullptr)
        sound.PlayAt(pAt->x, pAt->y, 0, FALSE);
    else
        sound.Play(FALSE);
}

// ---- Fog of war ------------------------------------------------------------

int16_t UnexploreOwnArea(CGameAIBase& self)
{
    if (self.m_pArea != nullptr)
        self.m_pArea->visibility.UnexploreAll();
    return kDone;
}

int16_t ExploreOwnArea(CGameAIBase& self)
{
    if (self.m_pArea != nullptr)
        self.m_pArea->visibility.ExploreAll();
    return kDone;
}

// The visible area's fog comes back; the caller moves on as after a failure.
int16_t UnexploreVisibleArea()
{
    if (CGameArea* pArea = VisibleArea())
        pArea->visibility.UnexploreAll();
    return kError;
}

// A circle of radius I2 around P becomes explored (I3 0) or hidden again,
// only in an area that has finished loading.
int16_t ExploreCircle(CGameAIBase& self)
{
    CGameArea* pArea = self.m_pArea;
    if (pArea == nullptr || !pArea->loaded)
        return kError;
    const CScriptAction& a = self.m_curAction;
    pArea->visibility.ExploreAround(a.m_point.x, a.m_point.y, a.m_int2, a.m_int3 != 0);
    return kDone;
}

// ---- Clock, weather, fades and view ------------------------------------------

int16_t AdvanceToHour(CGameAIBase& self)
{
    if (CVtxGame* pGame = Game())
        pGame->m_clock.AdvanceToTimeOfDay(static_cast<uint32_t>(self.m_curAction.m_int1) * kTicksPerHour);
    return kDone;
}

int16_t ChangeWeather(CGameAIBase& self)
{
    CVtxGame* pGame = Game();
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (self.m_pArea != nullptr && pGame != nullptr && pWorld != nullptr)
        pWorld->m_weather.SetWeather(self.m_pArea, pGame->m_clock.m_gameTime,
                                     static_cast<uint16_t>(self.m_curAction.m_int1 & 0xFF));
    return kDone;
}

int16_t StartFadeToBlack(CGameAIBase& self)
{
    if (self.m_pArea != nullptr)
        self.m_pArea->fadeOutActive = 1;
    return kDone;
}

// Bit 0 of the fade option word asks for the comment after a rest.
int16_t StartFadeBack(CGameAIBase& self)
{
    if (CGameArea* pArea = self.m_pArea) {
        pArea->fadeInActive = 1;
        pArea->fadeFlags = (pArea->fadeFlags & ~1u) | (static_cast<uint32_t>(self.m_curAction.m_int1) & 1u);
    }
    return kDone;
}

int16_t StopFollowing()
{
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->m_followId = -1;
    return kDone;
}

// ---- Dialogue with the first party member --------------------------------------

BOOL IsFading(CGameArea& area)
{
    return area.fadeOutActive == 1 || area.fadedToBlack == 1 || area.fadeInActive == 1;
}

// Waits while the visible area fades (without a visible area there is no
// fade to wait for), then the object's own dialogue start with the party's
// first member, held for the call.
int16_t TalkToFirstMember(CGameAIBase& self)
{
    CGameArea* pVisible = VisibleArea();
    if (pVisible != nullptr && IsFading(*pVisible))
        return kWaiting;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || g_pObjectRegistry == nullptr)
        return kError;
    const int32_t nId = pGame->GetCharacterId(0);
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetShareFast(nId, &pObject) != CGameObjectRegistry::kDone)
        return kError;
    int16_t result = kError;
    if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
        result = self.StartDialog(static_cast<CGameSprite*>(pObject));
    g_pObjectRegistry->ReleaseShareFast(nId);
    return result;
}

// ---- Party and game ---------------------------------------------------------------

// I1 becomes the shown reputation: the change is taken in stored units from
// the truncated shown value.
int16_t SetReputation(CGameAIBase& self)
{
    if (CVtxGame* pGame = Game()) {
        const int32_t nChange = (self.m_curAction.m_int1 - pGame->m_reputation / 10) * 10;
        pGame->ChangeReputation(static_cast<int16_t>(nChange));
    }
    return kDone;
}

int16_t ChangeReputation(CGameAIBase& self)
{
    if (CVtxGame* pGame = Game())
        pGame->ChangeReputation(static_cast<int16_t>(self.m_curAction.m_int1 * 10));
    return kDone;
}

int16_t AwardPartyExperience(CGameAIBase& self)
{
    if (CVtxGame* pGame = Game())
        pGame->AddExperienceParty(static_cast<DWORD>(self.m_curAction.m_int1));
    PlayFireAndForget(CResourceName(kExperienceSound), kUnpositionedChannel, self.m_pArea, nullptr);
    return kDone;
}

int16_t AddJournalEntry(CGameAIBase& self)
{
    if (CVtxGame* pGame = Game())
        pGame->m_journal.AddEntry(static_cast<DWORD>(self.m_curAction.m_int1));
    return kDone;
}

// Only an area the rule table lists, and only while it is loaded.
int16_t SetMasterArea(CGameAIBase& self)
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return kError;
    const CString& sName = self.m_curAction.m_string1;
    C2daPosition cell{};
    if (!pGame->m_ruleTables.MastArea.Find(sName, cell, TRUE))
        return kError;
    CGameArea* pArea = pGame->GetLoadedArea(sName);
    if (pArea == nullptr)
        return kError;
    pGame->m_masterArea = pArea;
    return kDone;
}

int16_t ExportParty()
{
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->EndGame();
    return kDone;
}

int16_t SetProtagonistAppearance(CGameAIBase& self)
{
    if (CVtxGame* pGame = Game())
        pGame->SetProtagonistAppearance(self.m_curAction.m_int1, 1);
    return kDone;
}

int16_t RestParty(CGameAIBase& self)
{
    const CScriptAction& a = self.m_curAction;
    if (CVtxGame* pGame = Game())
        pGame->RestParty(static_cast<BYTE>(a.m_int1 & 0xFF), a.m_int2, static_cast<BYTE>(a.m_int3 & 0xFF));
    return kDone;
}

// Song, section, position and extra value, kept for when the music resumes.
int16_t StoreMusicState(CGameAIBase& self)
{
    const CScriptAction& a = self.m_curAction;
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_audioMixer.SetStoredMusicState(a.m_int1, a.m_point.x, a.m_point.y, a.m_int2);
    return kDone;
}

// The switches read when creatures and statics are drawn (298, 299) and when
// the fog is drawn (300, 301). The caller moves on as after a failure.
int16_t SetDisplaySwitch(int16_t nId)
{
    if (CVtxGame* pGame = Game()) {
        if (nId == 298 || nId == 299)
            pGame->m_displaySwitch = nId == 299 ? 1 : 0;
        else
            pGame->dimUnseenCells = nId == 301 ? 1 : 0;
    }
    return kError;
}

int16_t PlayNamedSound(CGameAIBase& self)
{
    PlayFireAndForget(CResourceName(self.m_curAction.m_string1), kUnpositionedChannel, self.m_pArea, nullptr);
    return kDone;
}

// ---- Doors and trigger regions ------------------------------------------------------

// I1 0 only unlocks; any other I1 closes and locks.
int16_t LockOrUnlockDoor(CGameAIBase& self, CGameObject* target)
{
    if (target == nullptr || target->GetObjectType() != CGameObject::TYPE_DOOR)
        return kError;
    CGameDoor* pDoor = static_cast<CGameDoor*>(target);
    if (self.m_curAction.m_int1 == 0)
        pDoor->m_flags &= ~CGameDoor::FLAG_LOCKED;
    else
        pDoor->CloseAndLock(TRUE);
    return kDone;
}

CGameTrigger* TravelRegion(CGameObject* target)
{
    if (target == nullptr || target->GetObjectType() != CGameObject::TYPE_TRIGGER_REGION)
        return nullptr;
    CGameTrigger* pRegion = static_cast<CGameTrigger*>(target);
    return pRegion->m_regionType == CGameTrigger::TYPE_TRAVEL ? pRegion : nullptr;
}

int16_t ShowPortal(CGameAIBase& self, CGameObject* target)
{
    CGameTrigger* pRegion = TravelRegion(target);
    if (pRegion == nullptr)
        return kError;
    pRegion->SetPortalShown(self.m_curAction.m_int1 > 0 ? 1 : 0);
    return kDone;
}

// Switching a portal on sounds at the portal.
int16_t ActivatePortal(CGameAIBase& self, CGameObject* target)
{
    CGameTrigger* pRegion = TravelRegion(target);
    if (pRegion == nullptr)
        return kError;
    if (self.m_curAction.m_int1 > 0) {
        pRegion->SetPortalActive(1);
        const POINT at = pRegion->m_pos;
        PlayFireAndForget(CResourceName(kPortalSound), kPortalChannel, self.m_pArea, &at);
    } else {
        pRegion->SetPortalActive(0);
    }
    return kDone;
}

// Any object other than a region is left alone and still ends the action.
int16_t ResetRegionOccupants(CGameObject* target)
{
    if (target == nullptr)
        return kError;
    if (target->GetObjectType() == CGameObject::TYPE_TRIGGER_REGION)
        static_cast<CGameTrigger*>(target)->ResetOccupants();
    return kDone;
}

} // namespace

int16_t RunWorldAction(CGameAIBase& self, CGameObject* target)
{
    const int16_t nId = self.m_curAction.m_id;
    switch (nId) {
    case 8: return TalkToFirstMember(self);
    case 64: return UnexploreOwnArea(self);
    case 65: return ExploreOwnArea(self);
    case 66: return AdvanceToHour(self);
    case 67: return ChangeWeather(self);
    case 136: return StopFollowing();
    case 162: return SetReputation(self);
    case 163: return ChangeReputation(self);
    case 164: return AwardPartyExperience(self);
    case 173: return AddJournalEntry(self);
    case 185: return SetMasterArea(self);
    case 186: return ExportParty();
    case 204: return StartFadeToBlack(self);
    case 205: return StartFadeBack(self);
    case 247: return ExploreCircle(self);
    case 267: return StoreMusicState(self);
    case 276: return LockOrUnlockDoor(self, target);
    case 278: return ShowPortal(self, target);
    case 279: return ActivatePortal(self, target);
    case 290: return SetProtagonistAppearance(self);
    case 296: return RestParty(self);
    case 297: return UnexploreVisibleArea();
    case 298:
    case 299:
    case 300:
    case 301: return SetDisplaySwitch(nId);
    case 302: return ResetRegionOccupants(target);
    case 312: return PlayNamedSound(self);
    default: return kError;
    }
}
