// The presentation actions of the scriptable object: a sound at the acting
// object (26), a talk-table string for a target in the message panel with its
// sound (151), floating texts over an object or at a point (210 to 213) and
// their end (214), a spell visual at a point or on a creature (291, 292), a
// movie (167), the chapter screen (161), an area revealed on the world map
// (170) and the area's music (187). Sounds play on by themselves; texts and
// visuals belong to their area once added, messages to the queue.
#include "object/CGameAIBase.h"

#include <new>

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "game/CWeightedStringList.h"
#include "message/CGameMessageLayer.h"
#include "message/CMessage.h"
#include "projectile/NewSpellEffects.h"
#include "resource/DkTlkTbl.h"
#include "menuscreens/VtxScreenChapter.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "screen/ckelvorprojector.h"

namespace {

constexpr int kSoundHereChannel = 5;
constexpr int kTargetStringChannel = 15;      // for a target that is no creature
constexpr uint8_t kPartyAllegiance = 2;
constexpr DWORD kPartyTextColor = 0xD7C8A0;
constexpr DWORD kOtherTextColor = 0xBED7D7;
constexpr int32_t kFloatingTextKind = 5;
constexpr int16_t kFeedbackMapRevealed = 10;

BOOL InSession()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive();
}

// The text (and sound) of a string reference.
void FetchString(DWORD strRef, CTalkEntry& entry)
{
    if (g_pKelvorDravek != nullptr)
        g_pKelvorDravek->m_cTlkTable.Fetch(strRef, entry);
}

// The area of the acting object when it is the one shown on screen.
CGameArea* AreaOnScreen(CGameAIBase& self)
{
    CGameArea* pArea = self.GetArea();
    return pArea != nullptr && VisibleArea() == pArea ? pArea : nullptr;
}

// The name colour of a creature speaker: the speaker colour table at the
// creature's colour byte (creature file offset 0x2E).
DWORD SpeakerColor(CGameSprite& creature)
{
    constexpr uint32_t kColorByte = 0x2E - CGameSprite::BASE_STATS_OFFSET;
    const uint8_t nIndex = creature.m_baseStats[kColorByte];
    return nIndex < CGameEffect::NAME_COLOR_COUNT ? CGameEffect::nameColorTable[nIndex] : 0;
}

// The id of the object the target selector finds, released at once; -1 for
// none.
int32_t FindTargetId(CGameAIBase& self)
{
    CGameObject* pTarget = self.GetTargetObject();
    if (pTarget == nullptr)
        return -1;
    const int32_t nId = pTarget->GetId();
    if (g_pObjectRegistry != nullptr)
        g_pObjectRegistry->ReleaseShare(nId, CGameObjectRegistry::kGameThread, INFINITE);
    return nId;
}

} // namespace

// Id 26: S1 as a sound resource at the acting object, channel 5. A looping
// sound could not be left to play on by itself: nothing plays.
int16_t CGameAIBase::PlaySoundHere()
{
    CSoundObject sound;
    sound.SetResRef(CResourceName(m_curAction.m_string1));
    if (sound.IsLooping())
        return ACTION_ERROR;
    sound.SetFireAndForget(TRUE);
    sound.SetChannel(kSoundHereChannel, GetArea());
    sound.PlayAt(m_pos.x, m_pos.y, 0, FALSE);
    return ACTION_DONE;
}

// Id 151: string I1 for T in the message panel, with its sound. A creature
// speaks under its own name and colour on its own channel; a party speaker's
// sound has no position.
int16_t CGameAIBase::ShowTargetString(CGameObject* target)
{
    if (target == nullptr)
        return ACTION_ERROR;
    CGameSprite* pCreature =
        target->GetObjectType() == TYPE_CREATURE ? static_cast<CGameSprite*>(target) : nullptr;
    const DWORD nameColor = pCreature != nullptr ? SpeakerColor(*pCreature) : 0;
    const DWORD nameRef = pCreature != nullptr ? static_cast<DWORD>(pCreature->GetNameStrref()) : 0xFFFFFFFF;

    const DWORD textRef = static_cast<DWORD>(m_curAction.m_int1);
    CTalkEntry entry;
    FetchString(textRef, entry);
    entry.m_text.TrimLeft();

    const BOOL partySpeaker = target->GetAIType().m_allegiance == kPartyAllegiance;
    CSoundObject& sound = entry.m_sound;
    if (sound.GetResRef().IsValid()) {
        sound.SetChannel(pCreature != nullptr ? pCreature->GetSoundChannel() : kTargetStringChannel, GetArea());
        if (!sound.IsLooping())
            sound.SetFireAndForget(TRUE);
        if (partySpeaker)
            sound.Play(FALSE);
        else
            sound.PlayAt(m_pos.x, m_pos.y, 0, FALSE);
    }
    if (!entry.m_text.IsEmpty())
        PostGameMessage(new CMessageDisplayText(nameRef, textRef, nameColor,
                                                partySpeaker ? kPartyTextColor : kOtherTextColor, -1, 0, GetId(),
                                                target->GetId()));
    return ACTION_DONE;
}

// Id 161. Single play and the host count the chapter up; a client asks the
// host for the next chapter.
int16_t CGameAIBase::OpenChapterScreen()
{
    CVtxScreenChapter* pChapter = g_pKelvorDravek != nullptr ? g_pKelvorDravek->m_pScreenChapter : nullptr;
    const CResourceName textName(m_curAction.m_string1);
    const BOOL session = InSession();
    CGameVariable* pChapterVariable = GetScriptVariable("GLOBAL", "CHAPTER");
    if (session && !g_pKelvorDravek->m_network.IsHost()) {
        const int32_t nNext = (pChapterVariable != nullptr ? pChapterVariable->m_intValue : 0) + 1;
        g_pKelvorDravek->GetMessageLayer()->RequestChapter(static_cast<BYTE>(nNext), textName);
        return ACTION_DONE;
    }
    int32_t nChapter = 0;
    if (pChapterVariable != nullptr)
        nChapter = ++pChapterVariable->m_intValue;
    if (pChapter == nullptr)
        return ACTION_DONE;
    if (session) {
        pChapter->StartChapter(nChapter, textName);
    } else {
        pChapter->LoadChapterText(textName);
        if (g_pKelvorDravek->GetCurrentScreen() != pChapter)
            g_pKelvorDravek->SelectEngine(pChapter);
    }
    return ACTION_DONE;
}

// Id 167: only a movie the key table knows is handed to the world screen.
int16_t CGameAIBase::ShowMovie()
{
    const CResourceName movie(m_curAction.m_string1);
    if (g_pKelvorDravek == nullptr ||
        g_pKelvorDravek->m_dimm.m_keyTable.FindEntry(movie, CKelvorProjector::kMovieType) == nullptr)
        return ACTION_ERROR;
    if (CZvVtxScreenWorld* pWorld = WorldScreen())
        pWorld->PlayMovie(movie, 0, 1, 0);
    return ACTION_DONE;
}

// Id 170. In a network game the other players reveal the area too (the
// layer sends nothing outside a session).
int16_t CGameAIBase::RevealWorldMapArea()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return ACTION_DONE;
    pGame->m_worldMap.SetAreaRevealed(0, m_curAction.m_string1, TRUE);
    pGame->DisplayFeedback(kFeedbackMapRevealed, 0);
    g_pKelvorDravek->GetMessageLayer()->SendRevealArea(m_curAction.m_string1);
    return ACTION_DONE;
}

// Id 187: song type I1 with transition I2 in the acting object's area.
int16_t CGameAIBase::SetAreaSong()
{
    CGameArea* pArea = GetArea();
    if (pArea == nullptr)
        return ACTION_ERROR;
    pArea->PlaySong(static_cast<int16_t>(m_curAction.m_int1), m_curAction.m_int2);
    return ACTION_DONE;
}

// Ids 210 to 213: a text at P, over T for 210 and 212, string I1 or (212,
// 213) one drawn from the weighted string list S1. Only in the area on
// screen; the text's sound is not played.
int16_t CGameAIBase::ShowFloatingText()
{
    CGameArea* pArea = AreaOnScreen(*this);
    if (pArea == nullptr)
        return ACTION_DONE;
    const int16_t nId = m_curAction.m_id;
    int32_t strRef = m_curAction.m_int1;
    if (nId == 212 || nId == 213) {
        CWeightedStringList list;
        list.Load(CResourceName(m_curAction.m_string1));
        strRef = list.PickRandom();
        list.Clear();
    }
    CTalkEntry entry;
    FetchString(static_cast<DWORD>(strRef), entry);
    const int32_t ownerId = nId == 210 || nId == 212 ? FindTargetId(*this) : -1;
    const POINT& point = m_curAction.m_point;
    pArea->AddFloatingText(
        new CFloatMessage(entry.m_text, point.x, point.y, ownerId, GetTextColor(nullptr), 0, kFloatingTextKind),
        TRUE);
    return ACTION_DONE;
}

// Id 214: the texts of the area on screen that follow the acting object end
// on their next step.
int16_t CGameAIBase::RemoveFloatingText()
{
    CGameArea* pArea = AreaOnScreen(*this);
    if (pArea == nullptr)
        return ACTION_DONE;
    for (POSITION pos = pArea->floatingTexts.GetHeadPosition(); pos != nullptr;) {
        CFloatMessage* pText = pArea->floatingTexts.GetNext(pos);
        if (pText->GetObjectId() == GetId()) {
            pText->SetDuration(0);
            pText->Update();
        }
    }
    return ACTION_DONE;
}

// Ids 291 and 292: a spell visual of the cell S1 whose end time is the
// magnitude of I1; a negative I1 builds its negative form, tinted with the
// view's override colour and fading from its first update. 291 places it at
// P in the acting object's area; 292 starts it towards the creature the
// target selector finds, which it follows. A visual that cannot be placed
// has deleted itself; one that is never placed is deleted here.
int16_t CGameAIBase::PlaceSpellVisual()
{
    const BOOL atPoint = m_curAction.m_id == 291;
    if (atPoint && GetArea() == nullptr)
        return ACTION_ERROR;
    int32_t magnitude = m_curAction.m_int1;
    const BOOL negative = magnitude < 0;
    const CResourceName cell(m_curAction.m_string1);
    CSpellVisualCell* pVisual = negative ? new (std::nothrow) CSpellVisualCell(cell, 0, 0, 0, 128, 1)
                                         : new (std::nothrow) CSpellVisualCell(cell, 1, 64, 0, 128, 1);
    if (pVisual == nullptr)
        return ACTION_ERROR;
    if (negative) {
        // Negated through unsigned arithmetic: the lowest value stays itself.
        magnitude = static_cast<int32_t>(0u - static_cast<uint32_t>(magnitude));
        pVisual->useGlobalTint = 1;
        pVisual->fading = 1;
    }
    pVisual->endTime = static_cast<uint32_t>(magnitude);
    if (atPoint) {
        if (!pVisual->PlaceInArea(GetArea(), m_curAction.m_point, 0, CGameObject::LIST_SORTED, CResourceName(), 3, 0,
                                  1))
            return ACTION_ERROR;
        return ACTION_DONE;
    }
    CGameObject* pCreature = GetActionTarget(m_curAction.m_selector2, TYPE_CREATURE);
    if (pCreature == nullptr) {
        delete pVisual;
        return ACTION_ERROR;
    }
    pVisual->followTarget = 1;
    const int32_t nCreatureId = pCreature->GetId();
    pVisual->Fire(GetArea(), GetId(), nCreatureId, pCreature->m_pos.x, pCreature->m_pos.y, 0, 0);
    if (g_pObjectRegistry != nullptr)
        g_pObjectRegistry->ReleaseShare(nCreatureId, CGameObjectRegistry::kGameThread, INFINITE);
    return ACTION_DONE;
}
