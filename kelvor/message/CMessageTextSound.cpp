#include "message/CMessage.h"

#include "app/CKelvorDravek.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"

// Texts and sounds: a speaker and a text as strings or as talk-table
// references, a sound resource played at an object, and a creature's
// sound-set entry. The text and sound runs read their target without taking
// it exclusively.

namespace {

constexpr uint8_t kChannelTalk = 15;
constexpr uint8_t kSoundSetEntryCutSceneMute = 9;   // not played in cut-scene mode
constexpr DWORD kFirstSlotSpeaker = static_cast<DWORD>(-7);
constexpr DWORD kLastSlotSpeaker = static_cast<DWORD>(-2);

// With the message text area on screen (a dialogue or the log) the text goes
// there; otherwise the log keeps it and it floats over the target, at the
// centre of the view when there is no caller either, or over the caller.
void ShowText(const CString& name, const CString& text, DWORD nameColor, DWORD textColor, int32_t marker,
              uint8_t flag, int32_t callerId, int32_t targetId)
{
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld == nullptr)
        return;
    if (pWorld->m_messageText != nullptr && pWorld->IsMessageTextShown()) {
        pWorld->DisplayDialogText(name, text, nameColor, textColor, marker, flag);
        return;
    }
    pWorld->KeepMessageLine(name, text, nameColor, textColor);
    if (targetId != -1)
        pWorld->ShowObjectText(targetId, text, textColor);
    else if (callerId == -1)
        pWorld->ShowCenteredText(text, textColor, 0);
    else
        pWorld->ShowObjectText(callerId, text, textColor);
}

// Plays a sound at an object of this machine: its channel in the object's
// area, at its position or without one. A sound that does not loop plays to
// its end after its holder is gone.
void PlayAtObject(CSoundObject& sound, CGameObject* object, uint8_t channel, BOOL positional)
{
    if (!sound.IsLooping())
        sound.SetFireAndForget(TRUE);
    sound.SetChannel(channel, object->m_pArea);
    if (positional)
        sound.PlayAt(object->m_pos.x, object->m_pos.y, 0, FALSE);
    else
        sound.Play(FALSE);
}

} // namespace

// ---- "Q" ---------------------------------------------------------------------

void CMessageDisplayString::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    writer.WriteReference(m_targetId);
    writer.WriteText(m_name);
    writer.WriteText(m_text);
    writer.WriteU32(m_nameColor);
    writer.WriteU32(m_textColor);
    writer.WriteI32(m_marker);
    writer.WriteU8(m_flag);
    writer.Finish(data, size);
}

BOOL CMessageDisplayString::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId) && reader.ReadText(m_name) && reader.ReadText(m_text) &&
           reader.ReadU32(m_nameColor) && reader.ReadU32(m_textColor) && reader.ReadI32(m_marker) &&
           reader.ReadU8(m_flag);
}

void CMessageDisplayString::Run()
{
    ShowText(m_name, m_text, m_nameColor, m_textColor, m_marker, m_flag, m_callerId, m_targetId);
}

// ---- "R" ---------------------------------------------------------------------

void CMessageDisplayText::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    writer.WriteReference(m_targetId);
    writer.WriteU32(m_nameRef);
    writer.WriteU32(m_textRef);
    writer.WriteU32(m_nameColor);
    writer.WriteU32(m_textColor);
    writer.WriteI32(m_marker);
    writer.WriteU8(m_flag);
    writer.Finish(data, size);
}

BOOL CMessageDisplayText::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId) && reader.ReadStringReference(m_nameRef) &&
           reader.ReadStringReference(m_textRef) && reader.ReadU32(m_nameColor) && reader.ReadU32(m_textColor) &&
           reader.ReadI32(m_marker) && reader.ReadU8(m_flag);
}

// The name of a character slot or of a talk-table entry, the text with its
// sound played at the target, then the text display.
void CMessageDisplayText::Run()
{
    if (g_pKelvorDravek == nullptr)
        return;
    CString sName;
    if (m_nameRef >= kFirstSlotSpeaker && m_nameRef <= kLastSlotSpeaker) {
        CVtxGame* pGame = Game();
        const int16_t nSlot = static_cast<int16_t>(-static_cast<int32_t>(m_nameRef) - 2);
        const int32_t nId = pGame != nullptr ? pGame->GetCharacterSlot(nSlot) : -1;
        CGameObject* pObject = nullptr;
        if (nId != -1 && g_pObjectRegistry->GetShareFast(nId, &pObject) == CGameObjectRegistry::kDone) {
            if (pObject->GetObjectType() == CGameObject::TYPE_CREATURE)
                sName = static_cast<CGameSprite*>(pObject)->GetName();
            g_pObjectRegistry->ReleaseShareFast(nId);
        }
    } else {
        CTalkEntry nameEntry;
        g_pKelvorDravek->m_cTlkTable.Fetch(m_nameRef, nameEntry);
        sName = nameEntry.m_text;
    }
    CTalkEntry textEntry;
    g_pKelvorDravek->m_cTlkTable.Fetch(m_textRef, textEntry);
    CGameObject* pTarget = nullptr;
    if (m_targetId != -1 && g_pObjectRegistry != nullptr &&
        g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) == CGameObjectRegistry::kDone) {
        if (textEntry.m_sound.GetResRef().IsValid())
            PlayAtObject(textEntry.m_sound, pTarget, kChannelTalk, TRUE);
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
    }
    ShowText(sName, textEntry.m_text, m_nameColor, m_textColor, m_marker, m_flag, m_callerId, m_targetId);
}

// ---- "h" ---------------------------------------------------------------------

void CMessagePlaySound::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    writer.WriteReference(m_targetId);
    writer.WriteResourceName(m_name);
    writer.WriteU8(m_channel);
    writer.WriteU8(m_positional);
    writer.Finish(data, size);
}

BOOL CMessagePlaySound::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId) && reader.ReadResourceName(m_name) && reader.ReadU8(m_channel) &&
           reader.ReadU8(m_positional);
}

// At the target when it is here, else unpositioned in the visible area.
void CMessagePlaySound::Run()
{
    CSoundObject sound;
    sound.SetResRef(m_name);
    CGameObject* pTarget = nullptr;
    if (m_targetId != -1 && g_pObjectRegistry != nullptr &&
        g_pObjectRegistry->GetShareFast(m_targetId, &pTarget) == CGameObjectRegistry::kDone) {
        PlayAtObject(sound, pTarget, m_channel, m_positional != 0);
        g_pObjectRegistry->ReleaseShareFast(m_targetId);
        return;
    }
    if (!sound.IsLooping())
        sound.SetFireAndForget(TRUE);
    CVtxGame* pGame = Game();
    sound.SetChannel(kChannelTalk, pGame != nullptr ? pGame->GetVisibleArea() : nullptr);
    sound.Play(FALSE);
}

// ---- "g" ---------------------------------------------------------------------

void CMessagePlaySoundSetEntry::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteU8(m_entry);
    writer.WriteU8(m_firstFlag == 1 ? 1 : 0);
    writer.WriteU8(m_secondFlag == 1 ? 1 : 0);
    writer.Finish(data, size);
}

BOOL CMessagePlaySoundSetEntry::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    uint8_t nFirst, nSecond;
    if (!reader.ReadTarget(m_targetId) || !reader.ReadU8(m_entry) || !reader.ReadU8(nFirst) ||
        !reader.ReadU8(nSecond))
        return FALSE;
    m_firstFlag = nFirst == 1 ? 1 : 0;
    m_secondFlag = nSecond == 1 ? 1 : 0;
    m_extra = -1;
    return TRUE;
}

// Entry 9 stays silent in cut-scene mode. The arguments go in the order the
// message carries them: entry, first flag, second flag, extra value, -1.
void CMessagePlaySoundSetEntry::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr)
        return;
    CVtxGame* pGame = Game();
    if (m_entry == kSoundSetEntryCutSceneMute && pGame != nullptr &&
        pGame->m_gameMode == CVtxGame::kGameModeCutScene)
        return;
    pCreature->PlaySoundSetEntry(m_entry, m_firstFlag, m_secondFlag, m_extra, -1);
}
