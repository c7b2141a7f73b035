// The story checks and the party's talk that the world screen's tick runs:
// the game-over check, the protagonist's death, the alignment drift, the
// area comments, the banter between companions and the queued reactions.
#include "worldscreen/ZvVtxScreenWorld.h"

#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "app/KvUtil.h"
#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "worldscreen/WorldView.h"
#include "script/CScriptAction.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <vector>

namespace worldstory {

// Drives story events from the protagonist's global variables, the game clock and random draws.
// The methods reach creatures by id through scoped holders, so a failed lookup shows up as a null
// creature and usually ends the step. Area comments and event reactions don't speak directly: they
// append records to m_reactionQueue, which PlayReactionQueue works off from the head, one line at
// a time. Banter bypasses that queue and keeps its own state between calls in the m_banter fields.
// Voices, turns and replies leave as posted messages, while the death and alignment code changes
// the protagonist under an exclusive hold.
constexpr const char* kGlobalScope = "GLOBAL";
constexpr const char* kGameOverVariable = "Game_Over";
constexpr const char* kLawVariable = "LAW";
constexpr const char* kGoodVariable = "GOOD";

// This value gets no case in EndingText because CheckGameOver catches it first and sets
// m_endGamePending instead of opening the box.
constexpr int32_t kEndGameMoviesEnding = 6;
constexpr DWORD kGameOverButtonText = 28641;
constexpr int16_t kGameOverSongType = 11;
constexpr int32_t kGameOverSongTransition = 5;
constexpr int32_t kGameOverMixerSong = 34;

constexpr int32_t kDialogMode = 0x502;
// With 108000 ticks in a day this gives 180 chances a day. The test is on the game time itself, so
// area comments and banter get their chance on the same ticks.
constexpr uint32_t kStoryCheckPeriod = 600;     // ticks between the chances of a remark
constexpr uint32_t kTicksPerDay = 108000;
constexpr int32_t kAreaCommentChance = 15;      // of 100
constexpr int32_t kBanterChance = 10;           // of 100
constexpr int32_t kRepeatCommenterDraw = 10;

// Counted down by PlayReactionQueue once per call; at 33 milliseconds a tick, 36 ticks are about
// 1.2 seconds of silence before the first reaction.
constexpr int32_t kPauseRecordDelay = 36;
constexpr int32_t kMaxReactionCandidates = 256;
constexpr uint8_t kFallenCompanionSoundKind = 28;
constexpr int32_t kTicksPerSoundUnit = 33;      // milliseconds in a tick
constexpr int32_t kMaxSoundTicks = 300;

// The protagonist's death and awakening.
constexpr uint16_t kDeathAnimationId = 0x6032;
constexpr int16_t kDeathSequence = 36;
constexpr int16_t kAwakeDirection = 2;
constexpr uint8_t kFlyingMovementKind = 2;
constexpr int32_t kRaiseDeadFlags = 0x10001;
constexpr int16_t kTravelAction = 110;
constexpr int16_t kMoveToPointAction = 49;
constexpr int16_t kAwakeAction = 205;
constexpr const char* kAwakeArea = "AR0202";
constexpr POINT kProtagonistAwakePoint = {1476, 2356};
constexpr POINT kCompanionAwakePoint = {1400, 2400};
constexpr int32_t kCompanionTravelMark = 1234567;
constexpr int32_t kSearchCellWidth = 16;
constexpr int32_t kSearchCellHeight = 12;

// Banter.
constexpr int16_t kBusyAction = 11;
constexpr int16_t kBanterDialogAction = 168;
constexpr uint8_t kPartyAllegiance = 2;
// The bases of the i, c and s lines. UpdateBanter adds the banter index, which is the cell's digit
// less one, so "i2" plays entry 45 and "c3" plays 49. The bases stand three apart, so digits 1 to
// 3 keep the kinds from running into each other.
constexpr int32_t kInitiateEntry = 44;
constexpr int32_t kCommentEntry = 47;
constexpr int32_t kSoloEntry = 50;
constexpr uint8_t kInitiateReplyEntry = 32;
constexpr uint8_t kCommentReplyEntry = 31;
// The three chances are upper bounds tested in turn against one draw, not separate odds;
// ChooseBanterKind shows the resulting shares.
constexpr int32_t kStarChance = 5;
constexpr int32_t kSoloChance = 10;
constexpr int32_t kCommentChance = 56;

// Area kinds for the comments: the day and night band of an outdoor area
// with day and night, then the flags of the other kinds in their order.
constexpr uint16_t kAreaOutdoor = 0x1;
constexpr uint16_t kAreaDayNight = 0x400;
constexpr uint8_t kDayComment = 39;
constexpr uint8_t kNightComment = 40;
// The order matters, as AreaCommentKind takes the first match: flags 0x14 hold both 0x4 and 0x10
// and give 37, not 36.
constexpr struct {
    uint16_t flag;
    uint8_t kind;
} kAreaComments[] = {
    {0x4, 37}, {0x8, 41}, {0x10, 36}, {0x20, 38}, {0x40, 42}, {0x80, 45}, {0x100, 43}, {0x200, 44},
};
// The area type word of the area header (file offset 0x48).
constexpr size_t kAreaTypeOffset = 64;

// The type test is what makes the static cast valid; null or an object of another type comes back
// as null, so callers need just one check.
CGameSprite* AsCreature(CGameObject* pObject)
{
    return pObject != nullptr && pObject->GetObjectType() == CGameObject::TYPE_CREATURE
               ? static_cast<CGameSprite*>(pObject)
               : nullptr;
}

// The OFS_ constants count from the same origin as BASE_STATS_OFFSET, not from the start of
// m_baseStats, hence the subtraction. The offset must not lie below BASE_STATS_OFFSET. The result
// is a raw byte pointer, so 16-bit fields go through ReadLE16 and WriteLE16.
uint8_t* BaseField(CGameSprite& creature, uint32_t nOffset)
{
    return creature.m_baseStats + (nOffset - CGameSprite::BASE_STATS_OFFSET);
}

// False without an application object, without an active session and on the host, so a
// single-player game counts as the machine that decides.
BOOL IsNetworkClient()
{
    return g_pKelvorDravek != nullptr && g_pKelvorDravek->m_network.IsSessionActive() &&
           !g_pKelvorDravek->m_network.IsHost();
}

// A creature held on the game thread, for reading or exclusively, and given
// back on every way out.
class CHeldCreature {
public:
    // An id of -1 takes no hold and leaves Get() null. The exclusive branch waits without a time
    // limit, so code that holds one creature should think about lock order before it asks for
    // another.
    CHeldCreature(CVtxGame& game, int32_t nId, bool bExclusive) : m_game(game), m_id(nId), m_exclusive(bExclusive)
    {
        CGameObject* pObject = nullptr;
        if (nId == -1)
            return;
        const BYTE nResult = bExclusive ? game.m_objectRegistry.GetDenyWait(nId, CGameObjectRegistry::kGameThread,
                                                                              &pObject, INFINITE)
                                        : game.m_objectRegistry.GetShareFast(nId, &pObject);
        if (nResult == CGameObjectRegistry::kDone) {
            // The hold is recorded apart from the creature, because an object that is not a
            // creature is still held after a successful lookup. Get() then returns null, yet the
            // destructor must give the hold back.
            m_held = true;
            m_creature = AsCreature(pObject);
        }
    }
    ~CHeldCreature()
    {
        if (!m_held)
            return;
        // The release has to match the way the hold was taken, which is why m_exclusive is kept
        // for the object's lifetime.
        if (m_exclusive)
            m_game.m_objectRegistry.ReleaseDeny(m_id, CGameObjectRegistry::kGameThread);
        else
            m_game.m_objectRegistry.ReleaseShareFast(m_id);
    }
    // A copy would release the same hold a second time, so copying is ruled out.
    CHeldCreature(const CHeldCreature&) = delete;
    CHeldCreature& operator=(const CHeldCreature&) = delete;

    // The pointer must not outlive this holder. Null covers an id of -1, a failed lookup and an
    // object of another type alike.
    CGameSprite* Get() const { return m_creature; }

private:
    CVtxGame& m_game;
    int32_t m_id;
    bool m_exclusive;
    bool m_held = false;
    CGameSprite* m_creature = nullptr;
};

// Fixes the share mode in the type, so that a call site shows which hold it takes without a bare
// true or false.
class CSharedCreature : public CHeldCreature {
public:
    CSharedCreature(CVtxGame& game, int32_t nId) : CHeldCreature(game, nId, false) {}
};

// The exclusive counterpart, used where the protagonist's record, animation or effects are
// changed.
class CDeniedCreature : public CHeldCreature {
public:
    CDeniedCreature(CVtxGame& game, int32_t nId) : CHeldCreature(game, nId, true) {}
};

// The name is bounded by strnlen because a name that fills all NameLength characters may have no
// terminator. Upper case makes it comparable with the event name that ReactToEvent also raises,
// and gives the table lookups one spelling.
CString ScriptNameOf(const CGameSprite& creature)
{
    const char* szName = creature.GetScriptName();
    CString sName(szName, static_cast<int>(strnlen(szName, CGameVariable::NameLength)));
    sName.MakeUpper();
    return sName;
}

// A global that does not exist yet reads 0, the neutral band of the
// alignment axes.
int32_t GlobalOrZero(CGameAIBase& reader, const char* szName)
{
    const CGameVariable* pVariable = reader.GetScriptVariable(kGlobalScope, szName);
    return pVariable != nullptr ? pVariable->m_intValue : 0;
}

// 1 lawful or good, 2 neutral, 3 chaotic or evil.
uint8_t AlignmentBand(int32_t nValue)
{
    if (nValue < -20)
        return 3;
    if (nValue > 14)
        return 1;
    return 2;
}

// The ending text of a "Game_Over" value; 0 for a value without one.
DWORD EndingText(int32_t nValue)
{
    switch (nValue) {
    case 1:
        return 44963;
    case 2:
        return 48153;
    case 3:
        return 48154;
    case 4:
        return 48155;
    case 5:
        return 41656;
    case 7:
        return 67295;
    default:
        return 0;
    }
}

// The sound-set kind of a comment on an area of those type flags at that
// time of day; 0 for none.
uint8_t AreaCommentKind(uint16_t nFlags, uint32_t nTimeOfDay)
{
    if ((nFlags & kAreaOutdoor) != 0) {
        // Outdoor without a day and night cycle counts as day at every hour.
        if ((nFlags & kAreaDayNight) == 0)
            return kDayComment;
        // Day runs from 31500 to 94499. The night wraps past midnight, so it needs two ranges:
        // 99000 to 107999 and 0 to 26999. The gaps between them, 27000 to 31499 and 94500 to
        // 98999, are 4500 ticks each and give no comment; a time of 29000, for example, falls
        // through to 0.
        if (nTimeOfDay >= 31500 && nTimeOfDay <= 94499)
            return kDayComment;
        if ((nTimeOfDay >= 99000 && nTimeOfDay <= 107999) || nTimeOfDay <= 26999)
            return kNightComment;
        return 0;
    }
    for (const auto& comment : kAreaComments)
        if ((nFlags & comment.flag) != 0)
            return comment.kind;
    return 0;
}

// The play time of a named sound in ticks, at most 300.
int32_t SoundTicks(const CResourceName& cName)
{
    CSoundObject sound;
    sound.SetResRef(cName);
    return std::min<int32_t>(kMaxSoundTicks, static_cast<int32_t>(sound.GetPlayTime() / kTicksPerSoundUnit));
}

// The record owns its trigger. PlayReactionQueue nulls the pointer once it has deleted the trigger
// itself, and deleting null does nothing.
void FreeRecord(CReactionRecord* pRecord)
{
    delete pRecord->m_trigger;
    delete pRecord;
}

// The keywords of a banter cell: "i", "c" and "s" each with its digit (a
// keyword without a digit counts as 1), and "*".
struct CBanterKeywords {
    // Counts the different keywords present, "*" included; ChooseBanterKind draws only when there
    // are several.
    int32_t m_count = 0;
    bool m_star = false;
    int32_t m_digits[3] = {-1, -1, -1};   // i, c, s; -1 not present
    int32_t m_index = 0;                  // digit - 1 of the last keyword found in the order i, c, s
};

// Finds the first lower-case letter of each kind wherever it stands in the cell. "i2c" gives the
// digits 2, 1 and -1, a count of 2 and, because c is looked up after i, an index of 0.
CBanterKeywords ReadBanterCell(const CString& sCell)
{
    static constexpr char kKinds[3] = {'i', 'c', 's'};
    CBanterKeywords keywords;
    const char* szCell = sCell;
    const size_t nLength = strlen(szCell);
    for (int k = 0; k < 3; ++k) {
        const char* pAt = static_cast<const char*>(memchr(szCell, kKinds[k], nLength));
        if (pAt == nullptr)
            continue;
        // Reading one past the letter is valid even at the end of the cell, since the terminator
        // stands there; it is no digit, so the keyword counts as 1.
        const char cNext = pAt[1];
        keywords.m_digits[k] = cNext >= '0' && cNext <= '9' ? cNext - '0' : 1;
        keywords.m_index = keywords.m_digits[k] - 1;
        ++keywords.m_count;
    }
    if (memchr(szCell, '*', nLength) != nullptr) {
        keywords.m_star = true;
        ++keywords.m_count;
    }
    return keywords;
}

// The kind a banter cell's keywords give: with several a draw chooses;
// empty when none is chosen.
CString ChooseBanterKind(CBanterKeywords& keywords)
{
    static const char* const kNames[3] = {"i", "c", "s"};
    // A lone keyword is taken without a draw, and m_index already belongs to it from
    // ReadBanterCell.
    if (keywords.m_count == 1) {
        if (keywords.m_star)
            return "*";
        for (int k = 0; k < 3; ++k)
            if (keywords.m_digits[k] != -1)
                return kNames[k];
        return CString();
    }
    if (keywords.m_count < 1)
        return CString();
    const int32_t nDraw = GetRandomInRange(100, 0);
    if (keywords.m_star && nDraw < kStarChance)
        return "*";
    int k = -1;
    if (keywords.m_digits[2] != -1 && nDraw < kSoloChance)
        k = 2;
    else if (keywords.m_digits[1] != -1 && nDraw < kCommentChance)
        k = 1;
    else if (keywords.m_digits[0] != -1)
        k = 0;
    // Reached when the draw passes the bounds of what is there and no "i" is left to catch it:
    // "cs" with a draw of 60 gives no kind, and the banter is dropped.
    if (k == -1)
        return CString();
    // The index so far belongs to the last keyword read, so it must be set again for the one
    // chosen: "i3c1" arrives with index 0, and choosing "i" makes it 2.
    keywords.m_index = keywords.m_digits[k] - 1;
    return kNames[k];
}

// The speaker of a banter: r drawn over the party, the (r + 1)-th member
// that is not the last speaker; -1 when the walk ends first.
int32_t DrawBanterSpeaker(CVtxGame& game, int32_t nLastSpeaker)
{
    const int32_t nDraw = GetRandomInRange(game.m_partyCount, 0);
    for (int16_t i = 0, nPassed = 0; i < game.m_partyCount; ++i) {
        const int32_t nId = game.GetCharacterId(i);
        if (nId == -1 || nId == nLastSpeaker)
            continue;
        // The comparison uses the count before the increment, so a draw of 0 picks the first
        // member that passes.
        if (nPassed++ == nDraw)
            return nId;
    }
    return -1;
}

// Filled step by step by ChooseBanter; its partner may already be set when that returns false, so
// the values count only after a true result.
struct CBanterChoice {
    int32_t m_partnerId = -1;
    CString m_kind;
    int32_t m_index = 0;
};

// A partner and a kind of banter for the speaker: a free companion in its
// sight, a cell of the banter table for the two, no enemy in sight; false
// when the banter stops. A talk ("*") makes the speaker the partner's
// dialogue target.
bool ChooseBanter(CVtxGame& game, int32_t nSpeakerId, CBanterChoice& choice)
{
    CSharedCreature speaker(game, nSpeakerId);
    CGameSprite* pSpeaker = speaker.Get();
    if (pSpeaker == nullptr || pSpeaker->m_curAction.m_id == kBusyAction ||
        pSpeaker->GetListType() != CGameObject::LIST_SORTED || pSpeaker->GetListPosition() == nullptr ||
        pSpeaker->m_pArea == nullptr || !pSpeaker->IsControllable(0))
        return false;
    CGameArea& area = *pSpeaker->m_pArea;
    const int16_t nSight = pSpeaker->GetSightRange();
    CPtrList nearby;
    area.GetAllInRange(pSpeaker->m_pos, CAIObjectType(kPartyAllegiance), nSight, pSpeaker->m_terrainTable, nearby,
                       FALSE, FALSE);
    std::vector<int32_t> partners;
    // The list carries object ids in its pointer slots, not pointers, hence the cast back to a
    // number. The filter drops the speaker itself and party-allied creatures that are not party
    // members.
    for (POSITION pos = nearby.GetHeadPosition(); pos != nullptr;) {
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(nearby.GetNext(pos)));
        if (nId != nSpeakerId && game.GetCharacterIndex(nId) != -1)
            partners.push_back(nId);
    }
    if (partners.empty())
        return false;
    // The list is known to be non-empty here, which the draw needs to give a valid index.
    choice.m_partnerId = partners[static_cast<size_t>(GetRandomInRange(static_cast<int32_t>(partners.size()), 0))];
    CSharedCreature partner(game, choice.m_partnerId);
    CGameSprite* pPartner = partner.Get();
    if (pPartner == nullptr || pPartner->m_curAction.m_id == kBusyAction)
        return false;
    const C2daTable& table = game.m_ruleTables.INTERACT;
    // The speaker's name is the first key and the partner's the second, so the cell for one
    // companion addressing another can differ from the cell for the reverse. The table's default
    // means that the pair has no banter.
    const CString sCell = table.GetAtByName(ScriptNameOf(*pSpeaker), ScriptNameOf(*pPartner));
    if (sCell == table.GetDefault())
        return false;
    if (area.GetNearestObject(nSpeakerId, pSpeaker->GetAIType().GetEnemySelector(), nSight, pSpeaker->m_terrainTable,
                              FALSE, FALSE, FALSE) != -1)
        return false;
    CBanterKeywords keywords = ReadBanterCell(sCell);
    choice.m_kind = ChooseBanterKind(keywords);
    if (choice.m_kind.IsEmpty())
        return false;
    choice.m_index = keywords.m_index;
    if (choice.m_kind == "*")
        pPartner->m_lastTalker = pSpeaker->GetAIType();
    return true;
}

// The creature leaves the search map, takes the animation of the stored id
// and comes back with the new footprint; a flying one has none. The swap
// goes through the holder, which puts the new type in under the lock the
// creature's draw takes and deletes the old one only once no draw holds it.
void RebuildDeathAnimation(CGameSprite& creature)
{
    creature.UnequipAll(FALSE);
    CGameArea* pArea = creature.m_pArea;
    const POINT cell = {creature.m_pos.x / kSearchCellWidth, creature.m_pos.y / kSearchCellHeight};
    if (pArea != nullptr && creature.m_animation.GetMovementKind() != kFlyingMovementKind)
        pArea->searchMap.RemoveObject(cell, creature.m_animation.GetPersonalSpace());
    CColorSetup setup;
    creature.GetColorSetup(setup);
    CGameAnimationType* pNew = CGameAnimationType::Create(kDeathAnimationId,
                                                          BaseField(creature, CGameSprite::OFS_COLORS),
                                                          static_cast<uint16_t>(creature.m_direction), &setup);
    // If no new type could be made the old one stays, and the code below puts its footprint back,
    // so the creature doesn't vanish from the search map.
    if (pNew != nullptr)
        creature.m_animation.ReplaceAnimationType(pNew);
    // The movement kind is asked again because the swap may have changed it.
    if (pArea != nullptr && creature.m_animation.GetMovementKind() != kFlyingMovementKind)
        pArea->searchMap.AddObject(cell, creature.m_animation.GetPersonalSpace());
    creature.EquipAll(FALSE);
    creature.JumpToPoint(creature.m_pos.x, creature.m_pos.y, TRUE);
}

// The default awakening: the protagonist rises and the party travels to
// the awakening area.
void SendPartyToAwakening(CVtxGame& game, CGameSprite& protagonist)
{
    // The held wake-up keeps its first frame for a tick, as at a new game's
    // start.
    game.m_startFlag = 1;
    protagonist.TurnTo(kAwakeDirection);
    protagonist.SetSequence(kDeathSequence);
    const CString sArea(kAwakeArea);
    const CScriptAction protagonistTravel(kTravelAction, sArea, kProtagonistAwakePoint.x, kProtagonistAwakePoint.y, 0);
    CScriptAction companionTravel(kTravelAction, sArea, kCompanionAwakePoint.x, kCompanionAwakePoint.y, 0);
    // The mark goes on the companions' action alone; the protagonist's travel action was built
    // separately and doesn't carry it.
    companionTravel.m_int3 = kCompanionTravelMark;
    game.GiveActionToAllCharacters(companionTravel, TRUE, &protagonistTravel);
    protagonist.InsertAction(CScriptAction(kMoveToPointAction, kProtagonistAwakePoint, 0, 0));
    protagonist.InsertAction(CScriptAction(kAwakeAction, POINT{-1, -1}, 1, 0));
    const int32_t nId = protagonist.GetId();
    PostGameMessage(new CMessageSetSequence(static_cast<uint8_t>(kDeathSequence), nId, nId));
}

} // namespace worldstory

// Returns 1 when an ending was started and 0 when play goes on, which includes a missing
// protagonist, a missing variable and a value without a text. Value 6 is the movie ending and
// returns before the box; value 7, for example, opens the box with text 67295.
int32_t CZvVtxScreenWorld::CheckGameOver()
{
    using namespace worldstory;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return 0;
    int32_t nValue = 0;
    {
        // The inner block gives the share back as soon as the value is copied, so nothing is held
        // while the message box and the music start.
        CSharedCreature protagonist(*pGame, pGame->GetFixedCharacterId(0));
        if (protagonist.Get() == nullptr)
            return 0;
        const CGameVariable* pVariable = protagonist.Get()->GetScriptVariable(kGlobalScope, kGameOverVariable);
        if (pVariable == nullptr)
            return 0;
        nValue = pVariable->m_intValue;
    }
    if (nValue == kEndGameMoviesEnding) {
        m_endGamePending = 1;
        return 1;
    }
    // 0 plays on; a value without an ending text shows no box either.
    const DWORD nText = EndingText(nValue);
    if (nText == 0)
        return 0;

    m_partySelect.m_messageText = nText;
    m_partySelect.m_buttonTexts[0] = kGameOverButtonText;
    m_partySelect.m_buttonTexts[1] = 0xFFFFFFFF;
    m_partySelect.m_buttonTexts[2] = 0xFFFFFFFF;
    OpenMessageBox(1);
    m_gameOverInput = 1;

    // The song goes through the visible area when there is one, and straight to the mixer
    // otherwise, so the ending has its music in both cases.
    if (CGameArea* pVisible = pGame->GetVisibleArea()) {
        pVisible->battleMusicTicks = 0;
        pVisible->songType = -1;
        pVisible->PlaySong(kGameOverSongType, kGameOverSongTransition);
    } else if (g_pDravek != nullptr) {
        g_pDravek->m_audioMixer.StartSong(kGameOverMixerSong, kGameOverSongTransition);
    }
    return 1;
}

// Revives the protagonist, swaps the animation and then lets the visible area decide what follows.
// The exclusive hold spans the whole sequence, so another holder doesn't see the creature half
// changed. The popup is closed before the hold is taken.
void CZvVtxScreenWorld::HandleProtagonistDeath()
{
    using namespace worldstory;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    ClosePopupPanel();
    CDeniedCreature held(*pGame, pGame->GetCharacterId(0));
    CGameSprite* pProtagonist = held.Get();
    if (pProtagonist == nullptr)
        return;
    CGameSprite& protagonist = *pProtagonist;

    // Back to life with the hit points of its own record.
    protagonist.ClearQueuedActions();
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_HEAL,
                     platform::ReadLE16(BaseField(protagonist, CGameSprite::OFS_MAX_HIT_POINTS)), kRaiseDeadFlags, 0,
                     0);
    // The heal amount is the maximum read from the record just above. Starting from 0 keeps
    // whatever value death left behind out of the sum.
    platform::WriteLE16(BaseField(protagonist, CGameSprite::OFS_HIT_POINTS), 0);
    if (CGameEffect* pHeal = CGameEffect::CreateEffect(record, protagonist.m_pos, -1, POINT{-1, -1})) {
        // The effect is applied directly and not handed over to the creature, so it stays owned
        // here and must be deleted afterwards.
        pHeal->ApplyEffect(&protagonist);
        delete pHeal;
    }

    // Death can strike during a dialogue or a cut scene; both states are ended here, or
    // UpdateBanter, for one, would go on turning its chances down.
    pGame->m_gameMode = CVtxGame::kGameModeNormal;
    pGame->cutSceneMode = 0;
    protagonist.Select();
    protagonist.m_animationChanged = 1;
    platform::WriteLE16(BaseField(protagonist, CGameSprite::OFS_ANIMATION_ID), kDeathAnimationId);
    // The old path is dropped together with its pending search before the rebuild jumps the
    // creature back onto its point.
    if (protagonist.m_path != nullptr) {
        protagonist.ClearPath();
        protagonist.CancelPathSearch();
    }
    RebuildDeathAnimation(protagonist);

    CGameArea* pVisible = pGame->GetVisibleArea();
    // The area has the first say: a non-zero answer means that it has arranged its own
    // continuation. The default awakening runs if it declines or if no area is visible.
    if (pVisible == nullptr || !pVisible->HandleProtagonistDeath(&protagonist))
        SendPartyToAwakening(*pGame, protagonist);
}

// Compares the alignment the globals ask for with the present one and adds an effect just when
// they differ, so the usual call changes nothing.
void CZvVtxScreenWorld::UpdateProtagonistAlignment()
{
    using namespace worldstory;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;
    CDeniedCreature held(*pGame, pGame->GetFixedCharacterId(0));
    CGameSprite* pProtagonist = held.Get();
    if (pProtagonist == nullptr)
        return;
    const uint8_t nLaw = AlignmentBand(GlobalOrZero(*pProtagonist, kLawVariable));
    const uint8_t nGood = AlignmentBand(GlobalOrZero(*pProtagonist, kGoodVariable));
    // The law band fills the high four bits and the good band the low four. LAW 20 and GOOD -30
    // give bands 1 and 3, hence 0x13; with neither variable set the result is 0x22.
    const uint8_t nAlignment = static_cast<uint8_t>(nLaw << 4 | nGood);
    if (nAlignment == pProtagonist->GetAIType().m_alignment)
        return;
    // The alignment opcode reads the new alignment from its second
    // parameter, and only a permanent change stays past the creature's next
    // evaluation (a passing one would be asked for again every tick).
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_ALIGNMENTCHANGE, nAlignment, nAlignment,
                     CGameEffect::TIMING_PERMANENT, 0);
    pProtagonist->AddEffect(CGameEffect::CreateEffect(record, pProtagonist->m_pos, -1, POINT{-1, -1}), 1, 1);
}

// At most one record is queued per call. The force word skips the period and the chance, but not
// the first gate: while m_banterTicks is 0 or the clock stands still, it stays set and waits.
void CZvVtxScreenWorld::MakeAreaComment()
{
    using namespace worldstory;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    // m_banterTicks is shared with UpdateBanter, which also sets it to 0 when a banter is chosen.
    // Zero therefore holds area comments back after a remark of either sort.
    if (pGame == nullptr || m_banterTicks == 0 || pGame->m_clock.m_running == 0)
        return;
    const uint32_t nGameTime = pGame->m_clock.m_gameTime;
    const BOOL bForced = m_areaCommentForce != 0;
    if (nGameTime % kStoryCheckPeriod != 0 && !bForced)
        return;
    // The bound itself passes, so a draw of 15 still leads to a comment and 16 does not.
    if (GetRandomInRange(100, 0) > kAreaCommentChance && !bForced)
        return;
    // These are reset before a speaker is found, so an attempt that fails further down still uses
    // up its chance and the force word.
    m_areaCommentForce = 0;
    m_banterStarted = 0;
    m_banterTicks = 0;

    const int32_t nSpeakerId = pGame->GetCharacterId(static_cast<int16_t>(GetRandomInRange(pGame->m_partyCount, 0)));
    // The same member may comment twice running, but only on a draw of 0 out of ten; otherwise the
    // attempt ends without drawing someone else.
    if (nSpeakerId == m_lastAreaCommenter && GetRandomInRange(kRepeatCommenterDraw, 0) != 0)
        return;
    // Noted before the speaker is looked up, so a member who turns out unable to comment also
    // counts as the last one.
    m_lastAreaCommenter = nSpeakerId;

    CSharedCreature speaker(*pGame, nSpeakerId);
    CGameSprite* pSpeaker = speaker.Get();
    if (pSpeaker == nullptr || pSpeaker->m_pArea == nullptr)
        return;
    // The header here starts 8 bytes into the file, which is why file offset 0x48, or 72, is read
    // at 64.
    const uint16_t nFlags = platform::ReadLE16(pSpeaker->m_pArea->header + kAreaTypeOffset);
    const uint8_t nKind = AreaCommentKind(nFlags, nGameTime % kTicksPerDay);
    if (nKind == 0)
        return;
    CReactionRecord* pRecord = new CReactionRecord;
    pRecord->m_soundIndex = pSpeaker->PickSoundSetIndex(nKind);
    // The delay is the length of the very entry picked, so the index has to be drawn first.
    // PlayReactionQueue counts it down after the line has started.
    pRecord->m_delay = pSpeaker->GetSoundSetEntryLength(pRecord->m_soundIndex);
    pRecord->m_speaker = nSpeakerId;
    pRecord->m_played = 0;
    m_reactionQueue.AddTail(pRecord);
}

// Works in two halves: the first may choose a banter on a period tick or by force, the second
// plays the current one, with m_banterStep counting the calls since it began. Speaker and partner
// both set means a banter is running; -1 in either means none.
void CZvVtxScreenWorld::UpdateBanter()
{
    using namespace worldstory;
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;

    // Choosing: only the machine that runs the party's talk chooses.
    const BOOL bForced = m_banterForce != 0;
    if (!IsNetworkClient() && (pGame->m_clock.m_gameTime % kStoryCheckPeriod == 0 || bForced)) {
        // Returning before the force word is cleared lets a forced banter wait until the dialogue
        // or cut scene is over.
        if (pGame->m_gameMode == kDialogMode || pGame->cutSceneMode == 1)
            return;
        if (GetRandomInRange(100, 0) <= kBanterChance || bForced) {
            // The force word asks for one choice; kept, it would start the
            // banter afresh on every tick.
            m_banterForce = 0;
            // A new choice first ends a banter still running. If no speaker or partner is then
            // found, these stay at -1 and the playing half has nothing to do.
            m_banterSpeakerId = -1;
            m_banterPartnerId = -1;
            const int32_t nSpeakerId = DrawBanterSpeaker(*pGame, m_lastBanterSpeaker);
            if (nSpeakerId != -1) {
                // Set before the choice is known to succeed, so a speaker whose attempt fails is
                // also passed over next time and another member gets a turn.
                m_lastBanterSpeaker = nSpeakerId;
                CBanterChoice choice;
                if (!ChooseBanter(*pGame, nSpeakerId, choice))
                    return;
                m_banterIndex = choice.m_index;
                m_banterSpeakerId = nSpeakerId;
                m_banterPartnerId = choice.m_partnerId;
                m_banterKind = choice.m_kind;
                m_banterStep = 0;
                m_banterTicks = 0;
            }
        }
    }

    // Playing.
    if (m_banterSpeakerId == -1 || m_banterPartnerId == -1)
        return;
    // Step 0 opens the banter: it posts the first line and the turns, and notes when the reply is
    // due. Later calls merely count until then.
    if (m_banterStep == 0) {
        // ChooseBanter has already made the speaker the partner's last talker; now the speaker
        // gets the dialogue action aimed at the partner. The ids are cleared at once, so the
        // action is posted a single time.
        if (m_banterKind == "*") {
            m_dialog.m_active = 0;
            CSharedCreature partner(*pGame, m_banterPartnerId);
            if (CGameSprite* pPartner = partner.Get())
                PostGameMessage(new CMessageInsertAction(CScriptAction(kBanterDialogAction, pPartner->GetAIType(), 0,
                                                                       0, 0),
                                                         m_banterSpeakerId, m_banterSpeakerId));
            m_banterSpeakerId = -1;
            m_banterPartnerId = -1;
            return;
        }
        const int32_t nBase = m_banterKind == "i" ? kInitiateEntry : m_banterKind == "c" ? kCommentEntry : kSoloEntry;
        const int32_t nEntry = nBase + m_banterIndex;
        CSharedCreature speaker(*pGame, m_banterSpeakerId);
        CSharedCreature partner(*pGame, m_banterPartnerId);
        CGameSprite* pSpeaker = speaker.Get();
        CGameSprite* pPartner = partner.Get();
        // Either one missing cancels the banter, as the line and the facing need both.
        if (pSpeaker == nullptr || pPartner == nullptr) {
            m_banterSpeakerId = -1;
            m_banterPartnerId = -1;
            return;
        }
        // The reply falls due when the step count reaches the length of the opening line. A length
        // of 60 puts it on the 61st call; a length of 0 sends it on this same call, just below.
        m_banterReplyTick = pSpeaker->GetSoundSetEntryLength(nEntry);
        PostGameMessage(new CMessagePlayVoice(nEntry, m_banterSpeakerId, m_banterSpeakerId, CResourceName()));
        // A turn is posted only when the facing would change.
        if (pSpeaker->GetDirectionTo(pPartner->m_pos) != pSpeaker->m_direction)
            PostGameMessage(new CMessageTurnTowards(pPartner->m_pos, m_banterSpeakerId, m_banterSpeakerId));
        if (pPartner->GetDirectionTo(pSpeaker->m_pos) != pPartner->m_direction)
            PostGameMessage(new CMessageTurnTowards(pSpeaker->m_pos, m_banterPartnerId, m_banterPartnerId));
    }
    // Ends every banter that gets this far. Kind "s" has no reply, so for it just the ids are
    // cleared, once its line has run its length.
    if (m_banterStep == m_banterReplyTick) {
        // The reply carries the banter index as its variant value; the
        // partner's side takes it as its choice of line.
        if (m_banterKind == "i" || m_banterKind == "c")
            PostGameMessage(new CMessagePlaySoundSetEntry(m_banterKind == "i" ? kInitiateReplyEntry
                                                                               : kCommentReplyEntry,
                                                          1, 1, m_banterIndex, m_banterPartnerId,
                                                          m_banterPartnerId));
        m_banterSpeakerId = -1;
        m_banterPartnerId = -1;
    }
    ++m_banterStep;
}

// Looks at the head alone, so lines don't overlap. The first call for a record starts its line,
// and later calls count its delay down before removing it.
void CZvVtxScreenWorld::PlayReactionQueue()
{
    using namespace worldstory;
    if (m_reactionQueue.IsEmpty())
        return;
    CReactionRecord* pRecord = m_reactionQueue.GetHead();
    if (pRecord->m_played) {
        // The delay is tested before it is lowered, so a record with a delay of 36 stays for 36
        // calls and is freed on the 37th. The next record starts on the call after that.
        if (pRecord->m_delay-- <= 0)
            FreeRecord(m_reactionQueue.RemoveHead());
        return;
    }
    // Marked before the checks, so a record whose speaker has left the party is not tried again;
    // it passes silently after its delay.
    pRecord->m_played = 1;
    CVtxGame* pGame = Game();
    if (pGame == nullptr || pGame->GetCharacterIndex(pRecord->m_speaker) == -1)
        return;
    PostGameMessage(
        new CMessagePlayVoice(pRecord->m_soundIndex, pRecord->m_speaker, pRecord->m_speaker, pRecord->m_soundName));
    if (pRecord->m_trigger != nullptr) {
        PostGameMessage(new CMessageAddTrigger(*pRecord->m_trigger, pRecord->m_speaker, pRecord->m_speaker));
        delete pRecord->m_trigger;
        // The record stays queued for its delay, and FreeRecord deletes the trigger as well, so
        // the pointer must be null by then.
        pRecord->m_trigger = nullptr;
    }
}

// Gathers the lines that party members have for this event and queues one of them. Without any,
// one randomly drawn member may speak a general line from its sound set instead.
void CZvVtxScreenWorld::ReactToEvent(const CString& sEventName)
{
    using namespace worldstory;
    CString sEvent = sEventName;
    sEvent.MakeUpper();
    CVtxGame* pGame = Game();
    DK_ASSERT(pGame != nullptr);
    if (pGame == nullptr)
        return;

    // The pause goes in only ahead of an empty queue, so a reaction that joins others follows
    // without an extra wait. Marked as played, it is just counted down, and its speaker of -1 is
    // never looked up.
    if (m_reactionQueue.IsEmpty()) {
        CReactionRecord* pPause = new CReactionRecord;
        pPause->m_delay = kPauseRecordDelay;
        pPause->m_speaker = -1;
        pPause->m_soundIndex = -1;
        pPause->m_played = 1;
        m_reactionQueue.AddTail(pPause);
    }

    struct CCandidate {
        int32_t m_speaker;
        CString m_sound;
    };
    std::vector<CCandidate> candidates;
    const C2daTable& table = pGame->m_ruleTables.Death;
    const CString sDefault = table.GetDefault();
    // The share is taken anew for each member and given back at the end of its pass, so the party
    // is not held as a whole.
    for (int16_t i = 0; i < pGame->m_partyCount; ++i) {
        const int32_t nId = pGame->GetCharacterId(i);
        CSharedCreature member(*pGame, nId);
        CGameSprite* pMember = member.Get();
        if (pMember == nullptr || !pMember->IsControllable(0) || !pMember->CanSpeak(0))
            continue;
        const CString sCell = table.GetAtByName(sEvent, ScriptNameOf(*pMember));
        if (sCell == sDefault)
            continue;
        int nStart = 0;
        // A cell can list several sounds separated by commas: "AA, ,BB" yields two candidates, as
        // blank pieces are dropped. Each name is a ticket of its own, so a member with three names
        // is three times as likely to be drawn as one with a single name. The limit of 256 counts
        // over the whole party.
        while (nStart <= sCell.GetLength() && static_cast<int32_t>(candidates.size()) < kMaxReactionCandidates) {
            int nEnd = sCell.Find(',', nStart);
            if (nEnd == -1)
                nEnd = sCell.GetLength();
            CString sName = sCell.Mid(nStart, nEnd - nStart);
            sName.TrimLeft();
            sName.TrimRight();
            if (!sName.IsEmpty())
                candidates.push_back({nId, sName});
            // Steps past the comma; after the last piece this lies beyond the length and ends the
            // loop.
            nStart = nEnd + 1;
        }
    }

    if (!candidates.empty()) {
        const CCandidate& chosen =
            candidates[static_cast<size_t>(GetRandomInRange(static_cast<int32_t>(candidates.size()), 0))];
        CReactionRecord* pRecord = new CReactionRecord;
        pRecord->m_speaker = chosen.m_speaker;
        pRecord->m_soundName = CResourceName(chosen.m_sound);
        // The line is given by its resource name here, so the index is -1. The sound-set records
        // do the reverse and set an index, with no name assigned.
        pRecord->m_soundIndex = -1;
        pRecord->m_played = 0;
        // The queue waits for the line's own sound before the next one.
        pRecord->m_delay = SoundTicks(pRecord->m_soundName);
        m_reactionQueue.AddTail(pRecord);
        return;
    }

    const int32_t nId = pGame->GetCharacterId(static_cast<int16_t>(GetRandomInRange(pGame->m_partyCount, 0)));
    CSharedCreature member(*pGame, nId);
    CGameSprite* pMember = member.Get();
    // The event name is compared with the member's own script name, so a companion doesn't comment
    // on the event that bears its name. A member who fails here is not replaced by another draw,
    // and no line is queued.
    if (pMember == nullptr || !pMember->IsControllable(0) || ScriptNameOf(*pMember) == sEvent)
        return;
    CReactionRecord* pRecord = new CReactionRecord;
    pRecord->m_speaker = nId;
    pRecord->m_soundIndex = pMember->PickSoundSetIndex(kFallenCompanionSoundKind);
    pRecord->m_delay = pMember->GetSoundSetEntryLength(pRecord->m_soundIndex);
    pRecord->m_played = 0;
    m_reactionQueue.AddTail(pRecord);
}
