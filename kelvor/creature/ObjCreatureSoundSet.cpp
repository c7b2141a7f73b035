// The creature's sound set: choosing and playing the entries of each sound
// kind on the creature's channel.
//
// A sound kind 1..45 names a group of the creature file's 100 sound-set
// references and a rule for picking one. The references come from the
// creature file and are fetched only when the talk table can give them; an
// entry outside 0..99 is never read.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

#include <algorithm>

namespace {

// One sound kind: its entries start..start+count-1 and its channel rule.
struct SoundSetKind {
    int16_t start;
    int16_t count;
    uint8_t rule;
};

constexpr uint8_t kRuleArea = 0;      // the creature's channel, owned by its area
constexpr uint8_t kRuleSpeech = 1;    // others on channel 14
constexpr uint8_t kRuleSelection = 2; // others on channel 6

// Kinds 1..45 in order. Kinds 1, 10, 11, 12, 20, 21, 22, 31, 32 and 35 add a
// rule of their own to the random choice.
constexpr SoundSetKind kSoundSetKinds[45] = {
    {0, 1, kRuleSelection},  {1, 1, kRuleSpeech},     {2, 1, kRuleArea},   {3, 1, kRuleArea},
    {4, 1, kRuleArea},       {5, 1, kRuleSpeech},     {6, 1, kRuleArea},   {7, 1, kRuleArea},
    {8, 1, kRuleArea},       {9, 2, kRuleArea},       {15, 3, kRuleArea},  {18, 1, kRuleSpeech},
    {19, 1, kRuleSpeech},    {20, 1, kRuleSpeech},    {21, 1, kRuleArea},  {22, 1, kRuleArea},
    {23, 1, kRuleArea},      {24, 1, kRuleArea},      {25, 1, kRuleArea},  {26, 6, kRuleSelection},
    {26, 6, kRuleSelection}, {32, 3, kRuleArea},      {35, 4, kRuleSelection}, {39, 5, kRuleArea},
    {44, 3, kRuleArea},      {47, 3, kRuleArea},      {50, 3, kRuleArea},  {53, 1, kRuleArea},
    {54, 1, kRuleArea},      {55, 20, kRuleArea},     {55, 3, kRuleArea},  {58, 3, kRuleArea},
    {61, 1, kRuleArea},      {62, 1, kRuleArea},      {69, 5, kRuleSpeech}, {21, 1, kRuleArea},
    {22, 1, kRuleArea},      {23, 1, kRuleArea},      {24, 1, kRuleArea},  {25, 1, kRuleArea},
    {74, 1, kRuleArea},      {73, 1, kRuleArea},      {72, 1, kRuleArea},  {71, 1, kRuleArea},
    {70, 1, kRuleArea},
};

constexpr uint8_t kFirstSoundKind = 1;
constexpr uint8_t kLastSoundKind = 45;
constexpr int32_t kLastSoundSetIndex = 99;
constexpr DWORD kNoSoundSetRef = 0xFFFFFFFF;
constexpr int16_t kSelectionStart = 26;
constexpr int16_t kSelectionCount = 6;
constexpr int16_t kAnnoyedStart = 35;
constexpr int16_t kAnnoyedCount = 4;
// Selections that rotate before the annoyed group plays.
constexpr int16_t kRotatingSelections = 8;
constexpr uint8_t kPlayerAllegiance = 2;
constexpr int32_t kMaxTalkTicks = 300;
constexpr int32_t kSpeakAnyMode = 0x142;
constexpr uint8_t kOtherSpeechChannel = 14;
constexpr uint8_t kOtherSelectionChannel = 6;
// Kind 35 is heard within this many pixels of the view centre.
constexpr int64_t kHearingRange = 1024;

BOOL HasSound(CTalkEntry& entry)
{
    return entry.m_sound.GetResRef().IsValid();
}

// Kinds a creature outside the party speaks without a position.
BOOL SpeaksUnplaced(uint8_t nKind)
{
    return nKind == 1 || nKind == 20 || nKind == 21 || nKind == 23 || nKind == 24;
}

} // namespace

DWORD CGameSprite::GetSoundSetRef(int32_t nIndex)
{
    if (nIndex < 0 || nIndex > kLastSoundSetIndex)
        return 0;
    return platform::ReadLE32(m_baseStats + (OFS_SOUND_SET - BASE_STATS_OFFSET) + 4 * nIndex);
}

// A reference the talk table cannot give (the creature file comes from
// outside) fetches as an empty entry.
BOOL CGameSprite::FetchSoundSetEntry(int32_t nIndex, CTalkEntry& entry)
{
    const DWORD nRef = GetSoundSetRef(nIndex);
    if (nRef == 0 || g_pKelvorDravek == nullptr || !g_pKelvorDravek->m_cTlkTable.IsFetchable(nRef))
        return FALSE;
    return g_pKelvorDravek->m_cTlkTable.Fetch(nRef, entry);
}

// With a voice set the CSOUND rows decide (a "*" row ends the group);
// without one the first empty reference does.
int16_t CGameSprite::CountSoundSetEntries(int16_t nStart, int16_t nMax)
{
    CVtxGame* pGame = Game();
    const BOOL bVoiceSet = !m_voiceSet.IsEmpty() && pGame != nullptr;
    int16_t n = 0;
    for (; n < nMax; ++n) {
        const int32_t nIndex = nStart + n;
        if (nIndex < 0 || nIndex > kLastSoundSetIndex)
            break;
        if (bVoiceSet) {
            if (pGame->m_ruleTables.CSOUND.GetAt(0, nIndex) == "*")
                break;
        } else {
            const DWORD nRef = GetSoundSetRef(nIndex);
            if (nRef == 0 || nRef == kNoSoundSetRef)
                break;
        }
    }
    return n;
}

int32_t CGameSprite::FetchRandomSoundSetEntry(int16_t nStart, int16_t nCount, CTalkEntry& entry)
{
    const int16_t n = CountSoundSetEntries(nStart, nCount);
    if (n == 0)
        return -1;
    const int32_t nIndex = nStart + GetRandomInRange(n, 0);
    return FetchSoundSetEntry(nIndex, entry) ? nIndex : -1;
}

BOOL CGameSprite::CanSpeak(BOOL bDeathCry)
{
    if (!m_scheduleActive || !m_aiActive || !m_renderActive)
        return FALSE;
    CVtxGame* pGame = Game();
    if (pGame != nullptr && pGame->m_gameMode == kSpeakAnyMode)
        return TRUE;
    const uint32_t nState = m_derivedStats.m_stateFlags;
    if ((nState & 0x1000) != 0)
        return FALSE;
    if ((nState & 0x0001) != 0) {
        // Only the animations 0x4400..0x4FFF speak in this state.
        const uint16_t nAnimation = platform::ReadLE16(m_baseStats + (OFS_ANIMATION_ID - BASE_STATS_OFFSET));
        if ((nAnimation & 0xF000) != 0x4000 || nAnimation < 0x4400)
            return FALSE;
    }
    if (!bDeathCry && (nState & (CComputedStats::STATE_DEAD | 0x0080 | 0x0040)) != 0)
        return FALSE;
    if ((nState & 0x0020) != 0 || m_derivedStats.m_held != 0)
        return FALSE;
    return m_speechEnabled != 0;
}

// Option 1 never plays, 2 one time in five, 3 two in five, 4 four in five,
// 5 always; force plays 2..4 always.
BOOL CGameSprite::PassesSoundFrequency(int32_t nOption, BOOL bForce)
{
    if (nOption <= 1)
        return FALSE;
    if (nOption >= 5 || bForce)
        return TRUE;
    const int32_t r = GetRandomInRange(5, 0);
    return nOption == 2 ? r == 0 : nOption == 3 ? r < 2 : r != 0;
}

// Creatures outside the party share one delay kept by the world screen;
// each creature also waits 90 ticks between its own cries.
BOOL CGameSprite::TakeAttackCryTurn()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return FALSE;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pGame->GetCharacterIndex(m_id) == -1 && pWorld != nullptr) {
        if (pWorld->m_soundSetDelay > 0)
            return FALSE;
        pWorld->m_soundSetDelay = GetRandomInRange(45, 0);
    }
    if (pGame->m_options.m_attackSounds == 0 || m_attackCryDelay > 0)
        return FALSE;
    m_attackCryDelay = 90;
    return TRUE;
}

BOOL CGameSprite::IsNearViewCentre()
{
    CGameArea* pVisible = VisibleArea();
    if (pVisible == nullptr || pVisible != m_pArea)
        return FALSE;
    const CVantorix& view = pVisible->viewport;
    const int64_t cx = view.viewX + (view.viewRect.right - view.viewRect.left) / 2;
    const int64_t cy = view.viewY + (view.viewRect.bottom - view.viewRect.top) / 2;
    const int64_t dx = m_pos.x - cx;
    const int64_t dy = m_pos.y - cy;
    return dx * dx + dy * dy <= kHearingRange * kHearingRange;
}

// Up to eight selections rotate through the usable entries of 26..31; then
// the annoyed entries 35..38 play one by one. Kind 1 starts the rotation
// again after each annoyed entry, kind 20 only once the group wrapped.
CTalkEntry* CGameSprite::NextSelectionEntry(uint8_t nKind, CTalkEntry& fetched, int32_t& nIndex)
{
    if (m_selectionCount <= kRotatingSelections) {
        const int16_t n = CountSoundSetEntries(kSelectionStart, kSelectionCount);
        nIndex = kSelectionStart + (n < 1 ? 0 : m_selectionSoundRotation % n);
        ++m_selectionSoundRotation;
        ++m_selectionCount;
        return &m_soundSetEntries[nIndex];
    }
    nIndex = kAnnoyedStart + m_annoyedIndex;
    ++m_annoyedIndex;
    const BOOL bWrapped = m_annoyedIndex >= CountSoundSetEntries(kAnnoyedStart, kAnnoyedCount);
    if (bWrapped)
        m_annoyedIndex = 0;
    m_selectionSoundRotation = 0;
    if (nKind == 1 || bWrapped)
        m_selectionCount = 0;
    return FetchSoundSetEntry(nIndex, fetched) ? &fetched : nullptr;
}

void CGameSprite::SetSoundSetChannel(CSoundObject& sound, uint8_t nRule)
{
    CVtxGame* pGame = Game();
    const BOOL bParty = pGame != nullptr && pGame->GetCharacterIndex(m_id) != -1;
    const uint8_t nChannel = GetSoundChannel();
    if (nRule == kRuleArea)
        sound.SetChannel(nChannel, m_pArea);
    else if (bParty)
        sound.SetChannel(nChannel, nullptr);
    else
        sound.SetChannel(nRule == kRuleSpeech ? kOtherSpeechChannel : kOtherSelectionChannel, m_pArea);
}

void CGameSprite::ApplyVoiceSet(int32_t nIndex, CTalkEntry& entry)
{
    CVtxGame* pGame = Game();
    if (m_voiceSet.IsEmpty() || pGame == nullptr)
        return;
    CString sSuffix;
    const bool bConditional = pGame->m_ruleTables.GetCharacterSoundEntry(sSuffix, nIndex);
    sSuffix.TrimLeft();
    sSuffix.TrimRight();
    CResourceName name = m_voiceSet;
    name.Append(sSuffix);
    // A conditional suffix falls back to the talk table's own sound.
    if (bConditional && g_pDravek->m_dimm.GetResourceLocator(name, 4) == 0xFFFFFFFFu)
        return;
    entry.m_text.Empty();
    entry.m_sound.SetResRef(name);
}

void CGameSprite::SetTalkTicksFrom(CSoundObject& sound)
{
    m_talkTicks = std::min<int32_t>(kMaxTalkTicks, static_cast<int32_t>(sound.GetPlayTime() / 33 / 2));
}

// A player character plays the entry's own sound. Any other creature speaks
// through m_speechSound, which does not restart a line it is still playing.
void CGameSprite::PlayChosenSoundSetEntry(CTalkEntry& entry, uint8_t nKind, BOOL bSetTalkTicks)
{
    if (!HasSound(entry))
        return;
    CSoundObject& sound = entry.m_sound;
    if (!sound.IsLooping())
        sound.SetFireAndForget(TRUE);
    if (m_typeAI.m_allegiance == kPlayerAllegiance) {
        if (sound.Play(FALSE) && sound.IsPlaying() && bSetTalkTicks)
            SetTalkTicksFrom(sound);
        return;
    }
    if (m_speechSound.GetResRef() == sound.GetResRef() && m_speechSound.IsPlaying())
        return;
    m_speechSound.Stop();
    m_speechSound.SetResRef(sound.GetResRef());
    BOOL bStarted = FALSE;
    if (sound.GetArea() != nullptr && !SpeaksUnplaced(nKind)) {
        m_speechSound.SetChannel(sound.GetChannel(), m_pArea);
        bStarted = m_speechSound.PlayAt(m_pos.x, m_pos.y, 0, FALSE);
    } else {
        m_speechSound.SetChannel(sound.GetChannel(), nullptr);
        bStarted = m_speechSound.Play(FALSE);
    }
    if (bStarted && m_speechSound.IsPlaying() && bSetTalkTicks)
        SetTalkTicksFrom(m_speechSound);
}

// nExtra travels with the message and is not used; nIndex picks a fixed
// entry of kinds 31 and 32 (-1 chooses one at random).
void CGameSprite::PlaySoundSetEntry(uint8_t nKind, int32_t /*nExtra*/, BOOL bSetTalkTicks, BOOL bForce,
                                    int32_t nIndex)
{
    m_lastSoundSetEntry = nKind;
    if (!CanSpeak(nKind == 13) || nKind < kFirstSoundKind || nKind > kLastSoundKind)
        return;
    CVtxGame* pGame = Game();
    if (pGame == nullptr)
        return;
    const SoundSetKind& kind = kSoundSetKinds[nKind - 1];
    CTalkEntry fetched;
    CTalkEntry* pEntry = &fetched;
    int32_t nChosen = -1;
    switch (nKind) {
    case 1:
        nChosen = FetchRandomSoundSetEntry(kind.start, kind.count, fetched);
        if (nChosen < 0 || !HasSound(fetched))
            pEntry = NextSelectionEntry(nKind, fetched, nChosen);
        break;
    case 10:
        if (TakeAttackCryTurn())
            nChosen = FetchRandomSoundSetEntry(kind.start, kind.count, fetched);
        break;
    case 11:
        // One of the three at random, without counting the usable ones.
        nChosen = kind.start + GetRandomInRange(kind.count, 0);
        if (!FetchSoundSetEntry(nChosen, fetched))
            nChosen = -1;
        break;
    case 12:
        // The preload fills entry 18 but not entry 14, so half of this kind
        // finds an empty entry and stays silent.
        nChosen = GetRandomInRange(2, 0) == 0 ? 18 : 14;
        pEntry = &m_soundSetEntries[nChosen];
        break;
    case 20:
        if (PassesSoundFrequency(pGame->m_options.m_selectionSoundsFrequency, bForce))
            pEntry = NextSelectionEntry(nKind, fetched, nChosen);
        break;
    case 21: {
        const int16_t n = CountSoundSetEntries(kind.start, kind.count);
        if (n > 0) {
            nChosen = kind.start + GetRandomInRange(n, 0);
            pEntry = &m_soundSetEntries[nChosen];
        }
        break;
    }
    case 22:
        if (PassesSoundFrequency(pGame->m_options.m_commandSoundsFrequency, bForce))
            nChosen = FetchRandomSoundSetEntry(kind.start, kind.count, fetched);
        break;
    case 31:
    case 32:
        if (nIndex == -1) {
            nChosen = FetchRandomSoundSetEntry(kind.start, kind.count, fetched);
        } else {
            // The index may come from another machine: an entry outside
            // the sound set plays nothing.
            const int64_t nEntry = static_cast<int64_t>(kind.start) + nIndex;
            if (nEntry >= 0 && nEntry <= kLastSoundSetIndex &&
                FetchSoundSetEntry(static_cast<int32_t>(nEntry), fetched))
                nChosen = static_cast<int32_t>(nEntry);
        }
        break;
    case 35:
        nChosen = FetchRandomSoundSetEntry(kind.start, kind.count, fetched);
        if (nChosen >= 0 && !IsNearViewCentre())
            nChosen = -1;
        break;
    default:
        nChosen = FetchRandomSoundSetEntry(kind.start, kind.count, fetched);
        break;
    }
    if (nChosen < 0 || pEntry == nullptr)
        return;
    SetSoundSetChannel(pEntry->m_sound, kind.rule);
    ApplyVoiceSet(nChosen, *pEntry);
    PlayChosenSoundSetEntry(*pEntry, nKind, bSetTalkTicks);
}

// The random rule's index without a check of the reference; kinds 1 and 20
// move the selection counters as playing them would, with the differences
// noted below. A kind outside 1..45 answers 0 and moves nothing.
uint8_t CGameSprite::PickSoundSetIndex(uint8_t nKind)
{
    if (nKind < kFirstSoundKind || nKind > kLastSoundKind)
        return 0;
    const SoundSetKind& kind = kSoundSetKinds[nKind - 1];
    const auto randomIndex = [this, &kind]() {
        return static_cast<uint8_t>(kind.start + GetRandomInRange(CountSoundSetEntries(kind.start, kind.count), 0));
    };
    switch (nKind) {
    case 11:
        return static_cast<uint8_t>(kind.start + GetRandomInRange(kind.count, 0));
    case 12:
        return GetRandomInRange(2, 0) == 1 ? 14 : 18;
    case 1:
    case 20: {
        if (nKind == 1) {
            CTalkEntry entry;
            const uint8_t nFirst = randomIndex();
            if (FetchSoundSetEntry(nFirst, entry) && HasSound(entry))
                return nFirst;
        }
        if (m_selectionCount <= kRotatingSelections) {
            const int16_t n = CountSoundSetEntries(kSelectionStart, kSelectionCount);
            const uint8_t nIndex = static_cast<uint8_t>(kSelectionStart + (n < 1 ? 0 : m_selectionSoundRotation % n));
            ++m_selectionSoundRotation;
            ++m_selectionCount;
            return nIndex;
        }
        // Kind 1 names the annoyed entry after the step, kind 20 before it.
        const uint8_t nBefore = static_cast<uint8_t>(kAnnoyedStart + m_annoyedIndex);
        ++m_annoyedIndex;
        if (m_annoyedIndex >= CountSoundSetEntries(kAnnoyedStart, kAnnoyedCount))
            m_annoyedIndex = 0;
        m_selectionSoundRotation = 0;
        m_selectionCount = 0;
        return nKind == 1 ? static_cast<uint8_t>(kAnnoyedStart + m_annoyedIndex) : nBefore;
    }
    default:
        return randomIndex();
    }
}

void CGameSprite::SpeakSoundSetIndex(int32_t nIndex)
{
    m_lastSoundSetEntry = nIndex;
    if (!CanSpeak(nIndex == 19) || nIndex < 0 || nIndex > kLastSoundSetIndex)
        return;
    CTalkEntry entry;
    if (!FetchSoundSetEntry(nIndex, entry))
        return;
    SetSoundSetChannel(entry.m_sound, kRuleArea);
    ApplyVoiceSet(nIndex, entry);
    if (!HasSound(entry))
        return;
    CSoundObject& sound = entry.m_sound;
    if (!sound.IsLooping())
        sound.SetFireAndForget(TRUE);
    const BOOL bStarted = m_typeAI.m_allegiance == kPlayerAllegiance ? sound.Play(FALSE)
                                                                     : sound.PlayAt(m_pos.x, m_pos.y, 0, FALSE);
    if (bStarted && sound.IsPlaying())
        SetTalkTicksFrom(sound);
}

int32_t CGameSprite::GetSoundSetEntryLength(int32_t nIndex)
{
    if (nIndex < 0 || nIndex > kLastSoundSetIndex)
        return 0;
    CTalkEntry entry;
    FetchSoundSetEntry(nIndex, entry);
    ApplyVoiceSet(nIndex, entry);
    return std::min<int32_t>(kMaxTalkTicks, static_cast<int32_t>(entry.m_sound.GetPlayTime() / 33));
}

// Nothing calls it. The general sounds and the aura sound take the
// creature's own channel, the turning sounds channel 20 and the casting
// sound channel 3.
void CGameSprite::AssignSoundChannels()
{
    CVtxGame* pGame = Game();
    const int nChannel = pGame != nullptr && pGame->GetCharacterIndex(m_id) != -1 ? 18 : 19;
    for (CSoundObject& sound : m_generalSounds)
        sound.SetChannel(nChannel, m_pArea);
    m_auraSound.SetChannel(nChannel, m_pArea);
    for (CSoundObject& sound : m_turnSounds)
        sound.SetChannel(20, m_pArea);
    m_castingSound.SetChannel(3, m_pArea);
}
