// The game state's feedback lines and remarks, and the lists of the
// working folders the character screens choose from.
#include "game/CVtxGame.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

namespace {

constexpr int32_t kFeedbackTextBit = 0x10;      // of "Effect Text Level"
constexpr DWORD kPanelColor = 0xC8FFC8;
constexpr DWORD kRemarkColor = 0xBED7D7;
constexpr int32_t kRemarkFlags = CFloatMessage::FLAG_FADE_IN | CFloatMessage::FLAG_FADE_OUT | CFloatMessage::FLAG_STACK;
constexpr int32_t kRemarkDuration = 52;
constexpr int32_t kShortestDuration = 4500;     // ticks below which travel and rest show nothing
constexpr uint8_t kChannelTalk = 15;

// A text with its sound, fetched from the talk table.
void Fetch(DWORD strRef, CTalkEntry& entry)
{
    g_pKelvorDravek->m_cTlkTable.Fetch(strRef, entry);
}

// Plays a fetched sound to its end (unless it loops) on a channel of an area.
void PlayEntrySound(CTalkEntry& entry, int32_t channel, CGameArea* area)
{
    if (!entry.m_sound.GetResRef().IsValid())
        return;
    if (!entry.m_sound.IsLooping())
        entry.m_sound.SetFireAndForget(TRUE);
    entry.m_sound.SetChannel(channel, area);
    entry.m_sound.Play(FALSE);
}

// A panel line as a string message, shown here and on the other machines.
void PostPanelString(const CString& text)
{
    PostGameMessage(new CMessageDisplayString(CString(), text, 0, kPanelColor, -1, 0, -1, -1));
}

void PostPanelText(DWORD strRef)
{
    PostGameMessage(new CMessageDisplayText(0xFFFFFFFF, strRef, 0, kPanelColor, -1, 0, -1, -1));
}

} // namespace

// A game event as a line in the message panel or a remark over a creature,
// only while the world screen is the active screen and the option lets
// feedback through.
void CVtxGame::DisplayFeedback(int16_t nCategory, int32_t nNumber)
{
    if (WorldScreen() == nullptr ||
        g_pKelvorDravek->GetCurrentScreen() != WorldScreen() ||
        (m_options.effectTextLevel & kFeedbackTextBit) == 0)
        return;
    switch (nCategory) {
    case 1:
    case 2: {
        if (nNumber == 0)
            return;
        const DWORD nBase = nCategory == 1 ? 19252 : 19254;
        CTalkEntry entry;
        Fetch(nNumber > 0 ? nBase : nBase + 1, entry);
        CString sText;
        const int64_t nAbsolute = nNumber < 0 ? -static_cast<int64_t>(nNumber) : nNumber;
        if (entry.m_text.IsEmpty())
            sText.Format("%lld", static_cast<long long>(nAbsolute));
        else
            sText.Format(nCategory == 1 ? "%s:%lld" : "%s: %lld", static_cast<LPCSTR>(entry.m_text),
                         static_cast<long long>(nAbsolute));
        PostPanelString(sText);
        PlayEntrySound(entry, kChannelTalk, GetVisibleArea());
        return;
    }
    case 3: PostPanelText(19256); return;
    case 4: PostPanelText(19258); return;
    case 6:
    case 7: {
        if (nNumber < kShortestDuration)
            return;
        CString sText;
        m_clock.FormatTimeShort(static_cast<uint32_t>(nNumber), nCategory == 6 ? 19261 : 19262, sText);
        PostPanelString(sText);
        return;
    }
    case 8:
    case 9: ShowRemark(nNumber, nCategory == 8 ? 54 : 57); return;
    case 10: PostPanelText(19264); return;
    default: return;   // 5 and anything outside 1..10 show nothing
    }
}

// The creature's own line of the remark category floats over it, with its
// sound on the creature's channel.
void CVtxGame::ShowRemark(int32_t nObjectId, int32_t nRemarkCategory)
{
    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry->GetDenyWait(nObjectId, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
        CGameObjectRegistry::kDone)
        return;
    if ((pObject->GetObjectType() & 1) != 0) {
        CGameAIBase* pSpeaker = static_cast<CGameAIBase*>(pObject);
        CTalkEntry entry;
        Fetch(GetStrrefByName(pSpeaker->GetScriptName(), nRemarkCategory), entry);
        CFloatMessage* pText = new CFloatMessage(entry.m_text, -1, -1, nObjectId, kRemarkColor, 0, 0);
        pText->SetFontName(CFloatMessage::DEFAULT_FONT);
        pText->SetFlags(kRemarkFlags);
        pText->SetDuration(kRemarkDuration);
        if (CGameArea* pArea = GetVisibleArea())
            pArea->AddFloatingText(pText, FALSE);
        else
            delete pText;
        const int32_t nChannel = pObject->GetObjectType() == CGameObject::TYPE_CREATURE
                                     ? static_cast<CGameSprite*>(pObject)->GetSoundChannel()
                                     : kChannelTalk;
        PlayEntrySound(entry, nChannel, pObject->m_pArea);
    }
    g_pObjectRegistry->ReleaseDeny(nObjectId, CGameObjectRegistry::kGameThread);
}

// ---- Folder lists ------------------------------------------------------------

// The names of the files of a folder that match the pattern, sorted: the
// part before the first "." (upper-cased when asked), less its last
// character for sound sets, kept when its length lies in the range.
CStringList* CVtxGame::ListFolder(const CString& sFolder, LPCSTR szPattern, const CFolderListRule& rule)
{
    CStringList* pList = new CStringList;
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA(sFolder + szPattern, &data);
    if (hFind == INVALID_HANDLE_VALUE)
        return pList;
    do {
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            continue;
        CString sName(data.cFileName);
        const int nDot = sName.Find('.');
        if (nDot >= 0)
            sName = sName.Left(nDot);
        if (rule.upperCase)
            sName.MakeUpper();
        if (rule.dropLastCharacter)
            sName = sName.IsEmpty() ? sName : sName.Left(sName.GetLength() - 1);
        if (sName.GetLength() < rule.minLength || sName.GetLength() > rule.maxLength)
            continue;
        if (pList->GetCount() >= rule.maxCount)
            break;
        // Ascending byte order: before the first greater entry.
        POSITION pos = pList->GetHeadPosition();
        POSITION posInsert = nullptr;
        BOOL bDuplicate = FALSE;
        while (pos != nullptr) {
            POSITION posHere = pos;
            const CString& sEntry = pList->GetNext(pos);
            const int nOrder = sEntry.Compare(sName);
            if (nOrder == 0 && !rule.keepDuplicates)
                bDuplicate = TRUE;
            if (nOrder > 0) {
                posInsert = posHere;
                break;
            }
        }
        if (bDuplicate)
            continue;
        if (posInsert != nullptr)
            pList->InsertBefore(posInsert, sName);
        else
            pList->AddTail(sName);
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
    return pList;
}

CStringList* CVtxGame::GetScriptList()
{
    return ListFolder(m_scriptsFolder, "*.*", {0, 8, 16383, TRUE, FALSE, TRUE});
}

CStringList* CVtxGame::GetPortraitList()
{
    return ListFolder(m_portraitsFolder, "*.*", {0, 8, 32767, FALSE, FALSE, TRUE});
}

CStringList* CVtxGame::GetCharacterList()
{
    return ListFolder(m_charactersFolder, "*.*", {0, 8, 32767, TRUE, FALSE, TRUE});
}

CStringList* CVtxGame::GetSoundSetList()
{
    return ListFolder(m_soundsFolder, "*.wav", {1, 7, 32766, TRUE, TRUE, FALSE});
}

CString CVtxGame::GetScriptsFolder()
{
    return m_scriptsFolder;
}

CString CVtxGame::GetSoundsFolder()
{
    return m_soundsFolder;
}

CString CVtxGame::GetPortraitsFolder()
{
    return m_portraitsFolder;
}

CString CVtxGame::GetCharactersFolder()
{
    return m_charactersFolder;
}
