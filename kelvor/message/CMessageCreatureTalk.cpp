#include "message/CMessage.h"

#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "game/StoryNames.h"
#include "frame/Dravek.h"
#include "screen/CGameScreen.h"
#include "win32/Profile.h"

// Creature dialogue, voice and value messages: the dialogue resource, the
// talk-wait countdown, the talk counter, a voice line, the reputation
// reaction value and the AI base's base value.

// ---- "*" ---------------------------------------------------------------------

// The one class that is sent with a missing target: its reference is then
// the null one.
void CMessageSetDialogResource::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    writer.WriteReference(m_targetId);
    writer.WriteResourceName(m_name);
    writer.Finish(data, size);
}

BOOL CMessageSetDialogResource::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTargetOrNone(m_targetId) && reader.ReadResourceName(m_name);
}

void CMessageSetDialogResource::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameSprite* pCreature = hold.GetCreature())
        pCreature->m_dialog = m_name;
}

// ---- "o" ---------------------------------------------------------------------

void CMessageSetTalkWait::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI32(m_countdown);
    writer.WriteReference(m_objectId);
    writer.Finish(data, size);
}

BOOL CMessageSetTalkWait::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadI32(m_countdown) && reader.ReadObject(m_objectId);
}

// Only a creature that has a dialogue waits for its talker. The creature
// keeps no member for the object it waits for yet: only the countdown is set.
void CMessageSetTalkWait::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr || pCreature->m_dialog.IsEmpty())
        return;
    pCreature->m_talkerWaitTicks = m_countdown;
}

// ---- "w" ---------------------------------------------------------------------

void CMessageSetTalkCount::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI32(m_count);
    writer.Finish(data, size);
}

BOOL CMessageSetTalkCount::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadI32(m_count);
}

void CMessageSetTalkCount::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameSprite* pCreature = hold.GetCreature())
        pCreature->m_talkCount = m_count;
}

// ---- "%" ---------------------------------------------------------------------

namespace {

// A voice line named in the settings, or its default.
CResourceName ReadVoiceSetting(LPCSTR szKey, LPCSTR szDefault)
{
    char szName[16] = {};
    GetPrivateProfileStringA(story::kVoiceSection, szKey, szDefault, szName, sizeof szName,
                             g_pDravek != nullptr ? g_pDravek->GetIniFileName() : CString());
    return CResourceName(szName);
}

// The entry that plays the companion's fixed line instead of the sound set.
constexpr int32_t kCompanionEntry = 61;

// The two fixed voice lines, from the settings (with defaults).
CResourceName GetProtagonistLine()
{
    return ReadVoiceSetting(story::kProtagonistVoiceKey, story::kProtagonistVoiceDefault);
}

CResourceName GetCompanionLine()
{
    return ReadVoiceSetting(story::kCompanionVoiceKey, story::kCompanionVoiceDefault);
}

} // namespace

// Only the entry travels: a line rebuilt here always plays by its entry.
void CMessagePlayVoice::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI32(m_entry);
    writer.Finish(data, size);
}

BOOL CMessagePlayVoice::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    m_sound = CResourceName();
    return reader.ReadTarget(m_targetId) && reader.ReadI32(m_entry);
}

// A named line on the creature's party channel; entry 61 the companion's
// fixed line; any other entry from the creature's sound set.
void CMessagePlayVoice::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr)
        return;
    if (!m_sound.IsEmpty()) {
        if (!pCreature->CanSpeak(m_sound == GetProtagonistLine() ? TRUE : FALSE))
            return;
        CVtxGame* pGame = Game();
        const int32_t nIndex = pGame != nullptr ? pGame->GetCharacterIndex(pCreature->m_id) : -1;
        CGameScreen::PlaySound(m_sound.GetString(), 8 + nIndex, pCreature->m_pArea);
    } else if (m_entry == kCompanionEntry) {
        CGameScreen::PlaySound(GetCompanionLine().GetString(), 6, pCreature->m_pArea);
    } else {
        pCreature->SpeakSoundSetIndex(m_entry);
    }
}

// ---- "$" ---------------------------------------------------------------------

void CMessageSetBaseValue::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI32(m_value);
    writer.Finish(data, size);
}

BOOL CMessageSetBaseValue::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadI32(m_value);
}

void CMessageSetBaseValue::Run()
{
    CMessageTargetHold hold(m_targetId);
    if (CGameSprite* pCreature = hold.GetCreature())
        pCreature->m_reactionBase = static_cast<uint8_t>(m_value);
}

// ---- "s": the party's reputation change posts it ----------------------------

void CMessageSetReputation::MarshalMessage(uint8_t** data, uint32_t* size)
{
    CMessageWriter writer;
    if (!WriteTargetOrFail(writer, m_targetId, data, size))
        return;
    writer.WriteI16(m_value);
    writer.Finish(data, size);
}

BOOL CMessageSetReputation::UnmarshalMessage(const uint8_t* data, uint32_t size)
{
    CMessageReader reader(data, size);
    return reader.ReadTarget(m_targetId) && reader.ReadI16(m_value);
}

// The creature's reaction value, and the flag that has it remark on it.
void CMessageSetReputation::Run()
{
    CMessageTargetHold hold(m_targetId);
    CGameSprite* pCreature = hold.GetCreature();
    if (pCreature == nullptr)
        return;
    pCreature->m_reputation = m_value;
    pCreature->m_remarkDue = 1;
}
