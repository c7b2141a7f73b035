// The area's floating texts, its songs and the play positions of its day and
// night songs. Everything here runs on the game tick.
#include "area/CGameArea.h"

#include "app/CKelvorDravek.h"
#include "creature/CComputedStats.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"

namespace {

constexpr int16_t SongSlotCount = 10;
constexpr int16_t SongResume = 10;
constexpr int16_t SongFixed = 11;
constexpr int8_t FixedSongNumber = 34;
constexpr int32_t KindPointer = 4;     // a text that follows the pointer
constexpr int32_t KindPointerLow = 5;  // shown only when no kind-4 text of its owner is

// The song number in a song slot: the low byte of its 32-bit value.
int8_t SlotSong(const uint8_t* songs, int16_t slot)
{
    return static_cast<int8_t>(songs[slot * 4]);
}

} // namespace

// The visible area of the owning game.
BOOL CGameArea::IsVisibleArea() const
{
    CVtxGame* pGame = GetGame();
    return pGame != nullptr && pGame->GetVisibleArea() == this;
}

// Whether the creature in character slot 0 is dead; false when there is none.
BOOL CGameArea::IsProtagonistDead()
{
    CVtxGame* pGame = GetGame();
    if (pGame == nullptr)
        return FALSE;
    const int32_t id = pGame->GetFixedCharacterId(0);
    CGameObject* pObject = nullptr;
    if (pGame->m_objectRegistry.GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
        return FALSE;
    const BOOL dead = pObject->GetObjectType() == CGameObject::TYPE_CREATURE &&
                      (static_cast<CGameSprite*>(pObject)->GetDerivedStats().m_stateFlags &
                       CComputedStats::STATE_DEAD) != 0;
    pGame->m_objectRegistry.ReleaseShareFast(id);
    return dead;
}

// Adds a text the area owns from now on. With merge, the owner's other texts
// give way: a kind-4 text takes the new string, a kind-4 text keeps a kind-5
// text out, and every other text of the owner that the walk passes expires.
BOOL CGameArea::AddFloatingText(CFloatMessage* pText, BOOL merge)
{
    if (pText == nullptr)
        return TRUE;
    if (merge) {
        for (POSITION pos = floatingTexts.GetHeadPosition(); pos != nullptr;) {
            CFloatMessage* pOld = floatingTexts.GetNext(pos);
            if (pOld->GetObjectId() != pText->GetObjectId())
                continue;
            if (pOld->GetKind() == KindPointer &&
                (pText->GetKind() == KindPointer || pText->GetKind() == KindPointerLow)) {
                if (pText->GetKind() == KindPointer)
                    pOld->SetText(pText->GetText());
                delete pText;
                return FALSE;
            }
            pOld->SetDuration(0);
            pOld->Update();
        }
    }
    floatingTexts.AddTail(pText);
    return FALSE;
}

// Gives the first text of that owner and kind a new string.
BOOL CGameArea::ReplaceFloatingText(int32_t ownerId, int32_t kind, const CString& sText)
{
    for (POSITION pos = floatingTexts.GetHeadPosition(); pos != nullptr;) {
        CFloatMessage* pText = floatingTexts.GetNext(pos);
        if (pText->GetObjectId() == ownerId && pText->GetKind() == kind) {
            pText->SetText(sText);
            return TRUE;
        }
    }
    return FALSE;
}

// The song number of a song type, -1 for none. An empty slot (0 or 255) of
// types 0..9 falls back to the same slot of the game's master area; without a
// master area there is no song.
int8_t CGameArea::GetSongNumber(int16_t type)
{
    const bool slotType = type >= 0 && type < SongSlotCount;
    int8_t song = -1;
    if (slotType)
        song = SlotSong(songs, type);
    else if (type == SongResume)
        song = static_cast<int8_t>(resumeSong & 0xFF);
    else if (type == SongFixed)
        song = FixedSongNumber;
    if ((song == -1 || song == 0) && slotType) {
        CVtxGame* pGame = GetGame();
        CGameArea* pMaster = pGame != nullptr ? pGame->m_masterArea : nullptr;
        song = pMaster != nullptr ? SlotSong(pMaster->songs, type) : -1;
    }
    return song == 0 ? -1 : song;
}

// Makes a song type the area's; the visible area also starts it, from the
// stored play position. Only the fixed song starts while the protagonist is
// dead, and a song asked for during battle music waits for its end.
void CGameArea::PlaySong(int16_t type, int32_t transition)
{
    if (type != SongFixed && IsProtagonistDead())
        return;
    if (songType == 3)
        transition = 2;
    songType = type;
    if (type == 3)
        battleMusicTicks = 250;
    if (!IsVisibleArea() || g_pDravek == nullptr)
        return;
    const int8_t song = GetSongNumber(type);
    int32_t section = 0;
    int32_t position = -1;
    if (type == SongResume) {
        section = resumeSection;
        position = resumePosition;
    } else if (g_pKelvorDravek != nullptr) {
        g_pKelvorDravek->GetMusicPosition(resourceName, song, section, position);
    }
    g_pDravek->m_audioMixer.StartSongAt(song, section, position, transition);
}

// Records where the day or night song of the area stands; other songs are
// not recorded.
void CGameArea::SaveMusicPosition()
{
    if (g_pDravek == nullptr || g_pKelvorDravek == nullptr)
        return;
    const int32_t current = g_pDravek->m_audioMixer.GetCurrentSong();
    if (current == GetSongNumber(0) || current == GetSongNumber(1))
        g_pKelvorDravek->SaveMusicPosition(resourceName, current);
}
