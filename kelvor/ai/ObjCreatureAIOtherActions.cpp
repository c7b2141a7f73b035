// The creature's smaller script actions: hiding, resting, attacking every
// object of one kind, waiting for an arrival signal, the random arc wander
// and the arc move it queues, a move by a cell offset and a colour change.
// All run on the game tick as handlers of the action executor.
#include "creature/ObjCreature.h"

#include "ai/ObjCreatureAI.h"
#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "frame/Dravek.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "screen/CGameScreen.h"
#include "worldscreen/ZvVtxButtonArray.h"

#include <cmath>
#include <cstdint>

// Named rather than anonymous: the folder is compiled in unity batches.
namespace otheractions {

constexpr int16_t kDone = CGameAIBase::ACTION_DONE;
constexpr int16_t kFailed = CGameAIBase::ACTION_ERROR;
constexpr int16_t kRunning = 1;

constexpr uint8_t kModalNone = 0;
constexpr uint8_t kModalHide = 3;
// Rolls run from 1 to 100, so this one, the highest, ends the attempt whatever the stealth value.
constexpr int32_t kHideRollNeverHides = 100;
constexpr uint8_t kClassNoHiding = 4;
constexpr int32_t kDarknessHideBonus = 20;
constexpr int16_t kFeedbackHideFailed = 13;
constexpr int16_t kFeedbackHidden = 17;
constexpr int32_t kHideRetryTicks = 90;
// The hiding effect lasts six rounds of 51 ticks.
constexpr uint32_t kHiddenTicks = 306;
constexpr uint16_t kOpcodeInvisible = CGameEffect::OPCODE_INVISIBLE;
constexpr int32_t kHideButtonKind = 7;

constexpr uint16_t kOpcodeRest = CGameEffect::OPCODE_FATIGUE;
constexpr intptr_t kRestedIcon = 39;

constexpr int16_t kSequenceStand = 8;

constexpr int32_t kCellWidth = 16;
constexpr int32_t kCellHeight = 12;

// The arc wander: 1000 draws, the last one taken untested.
constexpr int32_t kArcTries = 1000;
constexpr int32_t kArcShapes = 5;
constexpr int32_t kArcRadiusRange = 896;
constexpr int32_t kArcRadiusMin = 128;
constexpr int32_t kArcEdgeMargin = 10;
constexpr double kPi = 3.1415926535;

constexpr uint8_t kColorRangeNone = 7;
constexpr int32_t kColorOfRecord = 0x4000;

// Offsets share their origin with BASE_STATS_OFFSET and must not lie below it: the subtraction is
// unsigned and would wrap to a huge index.
uint8_t* BaseByte(CGameSprite& self, uint32_t nOffset)
{
    return self.m_baseStats + (nOffset - CGameSprite::BASE_STATS_OFFSET);
}

// The creature is the party member selected on the current game screen.
bool IsSelectedOnScreen(CGameSprite& self, CVtxGame& game)
{
    CGameScreen* pScreen = g_pKelvorDravek != nullptr
                               ? dynamic_cast<CGameScreen*>(g_pKelvorDravek->GetCurrentScreen())
                               : nullptr;
    // A creature whose index is -1 never counts as selected, even if the screen were to report -1
    // as its selection too.
    const int16_t nIndex = game.GetCharacterIndex(self.GetId());
    return pScreen != nullptr && nIndex != -1 && pScreen->GetSelectedMember() == nIndex;
}

// Button-array modes that a failed hide leaves alone.
bool KeepsModeAfterHiding(int32_t nMode)
{
    return nMode == 3 || nMode == 4 || nMode == 5 || nMode == 101 || nMode == 102 || nMode == 104;
}

// Ends the hiding mode and starts the retry count. The button bar goes back to its previous mode
// only when this creature is the selected one, so another member's failure does not change the
// buttons the player is using.
void FailToHide(CGameSprite& self)
{
    self.SetModalState(kModalNone);
    self.m_hideRetryTicks = kHideRetryTicks;
    if (CVtxGame* pGame = Game()) {
        pGame->m_actionButtons.m_highlightKind = CZvVtxButtonArray::NoKind;
        if (IsSelectedOnScreen(self, *pGame) && !KeepsModeAfterHiding(pGame->m_actionButtons.m_mode))
            pGame->m_actionButtons.RestorePreviousMode();
    }
    self.ShowEventFeedback(kFeedbackHideFailed, 0, 0, 0, 0xFFFFFFFF);
    self.m_hiddenFlag = 0;
}

// The creature is both source and receiver. The effect is handed over as a message instead of
// being applied here, and nothing is posted when none could be created.
void AddEffectToSelf(CGameSprite& self, CGameEffectRecord& record)
{
    const POINT none = {-1, -1};
    CGameEffect* pEffect = CGameEffect::CreateEffect(record, self.m_pos, self.GetId(), none);
    if (pEffect != nullptr)
        PostGameMessage(new CMessageAddEffect(pEffect, self.GetId(), self.GetId()));
}

void Hidden(CGameSprite& self)
{
    CVtxGame* pGame = Game();
    self.SetModalState(kModalHide);
    if (pGame != nullptr)
        pGame->m_actionButtons.m_highlightKind = kHideButtonKind;
    // The flag still holds the state from before this attempt, so the sound marks only the entry
    // into hiding and a renewal is silent. Setting the flag earlier in this function would mute it
    // for good.
    if (self.m_hiddenFlag == 0)
        self.PlaySoundResource(CResourceName("ACT_07"));
    self.ShowEventFeedback(kFeedbackHidden, 0, 0, 0, 0xFFFFFFFF);
    const uint32_t nNow = GameTime();
    CGameEffectRecord record;
    // The last argument is an absolute end time, not a length: hiding at game time 1000 stores
    // 1306.
    InitEffectRecord(record, kOpcodeInvisible, 1, 0, CGameEffect::TIMING_RUNNING,
                     static_cast<int32_t>(nNow + kHiddenTicks));
    AddEffectToSelf(self, record);
    self.m_hideRounds = 0;
    self.m_hiddenFlag = 1;
}

// Readies every spent copy of one list and counts it back onto the quick
// slots.
void RestoreList(CGameSprite& self, CTypedPtrList<CPtrList, CMemorizedSpell*>& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        CMemorizedSpell* pEntry = list.GetNext(pos);
        // Ready copies are skipped because each pass below adds one to the quick slots; counting
        // them again would show more uses than there are.
        if ((pEntry->m_flags & CMemorizedSpell::FLAG_READY) != 0)
            continue;
        pEntry->m_flags |= CMemorizedSpell::FLAG_READY;
        CAbilityKey key;
        key.m_type = 1;
        key.m_resRef = pEntry->m_resRef;
        key.m_target = -1;
        self.UpdateQuickSlots(key, 1, FALSE);
    }
}

// One draw of the arc wander from `from` facing d (0, 4, 8 or 12): the end
// point of a straight line (shape 0) or of an arc of shape quarter turns.
POINT ArcEnd(const POINT& from, int32_t d, int32_t nShape, int32_t nSense, int32_t nRadius)
{
    // Vertical distances are scaled by 3/4, the ratio of a 16 by 12 cell, so an arc is an ellipse
    // on screen. For shape 0 the radius is simply the length of the line.
    POINT p = from;
    if (nShape == 0) {
        switch (d) {
        case 0: p.y += nRadius * 3 / 4; break;
        case 4: p.x -= nRadius; break;
        case 8: p.y -= nRadius * 3 / 4; break;
        default: p.x += nRadius; break;
        }
        return p;
    }
    // The centre of the arc lies beside the creature.
    switch (d) {
    case 0: p.x += nSense * nRadius; break;
    case 4: p.y += nSense * nRadius * 3 / 4; break;
    case 8: p.x -= nSense * nRadius; break;
    default: p.y -= nSense * nRadius * 3 / 4; break;
    }
    // This is the angle from the centre back to the creature; with sense -1 the centre lies on the
    // other side, hence the added half turn. Example: from (1000, 1000), d 0, sense 1, radius 200,
    // the centre is (1200, 1000) and the start angle pi. One quarter turn gives 3 pi / 2 and ends
    // at (1200, 1150); four lead back to the start.
    double fStart = (8 - d) * kPi / 8;
    if (nSense == -1)
        fStart += kPi;
    const double fAngle = nSense * nShape * kPi / 2 + fStart;
    p.x += static_cast<int32_t>(std::cos(fAngle) * nRadius);
    p.y -= static_cast<int32_t>(std::sin(fAngle) * nRadius * 3 / 4);
    return p;
}

// Only a coordinate outside the area is moved, to 10 pixels inside the edge it crossed. With a
// size of 640, 700 becomes 630 and -5 becomes 10, while 3 stays 3.
int32_t ClampIntoArea(int32_t v, int32_t nSize)
{
    if (v < 0)
        return kArcEdgeMargin;
    if (v >= nSize)
        return nSize - kArcEdgeMargin;
    return v;
}

}  // namespace otheractions

int16_t CGameSprite::Hide()
{
    using namespace otheractions;
    int32_t nRoll = GetRandomInRange(100, 0) + 1;
    // This exit, like the two below it, skips FailToHide, so the modal state, the hidden flag and
    // the retry count stay as they were.
    if (nRoll == kHideRollNeverHides)
        return kDone;
    CVtxGame* pGame = Game();
    if (pGame != nullptr && pGame->interactionMode != 0)
        return kDone;
    uint8_t nFirst = 0;
    uint8_t nSecond = 0;
    m_typeAI.GetClassPair(nFirst, nSecond);
    if (nFirst != nSecond && nSecond == kClassNoHiding)
        return kDone;
    // Applied after the test for 100, so darkness cannot rescue that roll. A 70 becomes 50 here
    // and then succeeds with a stealth of 50.
    if (IsInDarkness())
        nRoll -= kDarknessHideBonus;
    // -1 stands for no enemy found. Without an area the search is skipped, and the roll and the
    // disabled button alone decide.
    int32_t nEnemy = -1;
    if (m_pArea != nullptr)
        nEnemy = m_pArea->GetNearestObject(GetId(), m_typeAI.GetEnemySelector(), GetSightRange(), m_sightTerrainTable,
                                           TRUE, TRUE, FALSE);
    if (m_derivedStats.m_disabledButtons[0] != 0 || nRoll > m_derivedStats.m_stealth || nEnemy != -1)
        FailToHide(*this);
    else
        Hidden(*this);
    return kDone;
}

int16_t CGameSprite::RestAction()
{
    using namespace otheractions;
    CGameEffectRecord record;
    InitEffectRecord(record, kOpcodeRest, 0, 1, CGameEffect::TIMING_PERMANENT, 0);
    AddEffectToSelf(*this, record);
    // Find gives a null position when the icon is absent, and RemoveAt must not be called with
    // that.
    if (POSITION pos = m_portraitIcons.Find(reinterpret_cast<void*>(kRestedIcon)))
        m_portraitIcons.RemoveAt(pos);
    if (CVtxGame* pGame = Game())
        m_restTime = pGame->m_clock.m_gameTime;
    for (auto& list : m_memorizedPriest)
        RestoreList(*this, list);
    for (auto& list : m_memorizedMage)
        RestoreList(*this, list);
    RestoreList(*this, m_memorizedInnate);
    PostGameMessage(new CMessageUpdateCreature(this, GetId(), GetId()));
    return kDone;
}

// The stripped selector names a kind, not one object: each pass the
// executor resolves it to whichever object of that kind it finds next.
int16_t CGameSprite::AttackOneOfKind(CGameObject* target)
{
    using namespace otheractions;
    // This is what ends the repetition: the action queues itself again after every attack until
    // its selector finds no object.
    if (target == nullptr)
        return kDone;
    if (m_orderGiven != 0)
        return kRunning;
    CAIObjectType kind;
    kind.CopyFields(m_curAction.m_selector2);
    // Name and instance id are cleared so that the selector no longer fits just the first target.
    // It is written back to the current action before the insert, so the repeat carries it as
    // well.
    kind.m_name = "";
    kind.m_instanceId = -1;
    m_curAction.m_selector2 = kind;
    // The action inserted last runs first: the attack goes ahead of this repeat, which then looks
    // for the next object.
    InsertAction(m_curAction);
    InsertAction(CScriptAction(creatureai::kActionAttack98, kind, 0, 0, 0));
    return kDone;
}

// The signal is used up when seen, so one arrival releases one wait and a later wait needs a new
// signal.
int16_t CGameSprite::WaitForArrivalSignal()
{
    if (m_arrivalSignal == 0)
        return otheractions::kRunning;
    m_arrivalSignal = 0;
    return otheractions::kDone;
}

int16_t CGameSprite::RandomArcMove()
{
    using namespace otheractions;
    // Queued before anything else, so the arc move inserted further down runs ahead of it and the
    // wander then starts over. It also repeats when there is no area.
    InsertAction(CScriptAction(creatureai::kActionRandomArcMove, POINT{-1, -1}, 0, -1));
    // Rounds the 16-step facing to the nearest of the four that ArcEnd handles, wrapping at the
    // top: 5 gives 4, 13 gives 12, and 14 gives 0.
    const int32_t d = ((m_desiredDirection + 2) / 4 % 4) * 4;
    m_direction = static_cast<int16_t>(d);
    m_desiredDirection = static_cast<int16_t>(d);
    if (m_pArea == nullptr)
        return kDone;
    const int32_t nWidth = m_pArea->viewport.worldWidth;
    const int32_t nHeight = m_pArea->viewport.worldHeight;
    for (int32_t nTry = 1; nTry <= kArcTries; ++nTry) {
        const int32_t nShape = GetRandomInRange(kArcShapes, 0);
        const int32_t nSense = GetRandomInRange(2, 0) == 1 ? 1 : -1;
        // The radius lies between 128 and 1023 pixels.
        const int32_t nRadius = GetRandomInRange(kArcRadiusRange, 0) + kArcRadiusMin;
        const POINT end = ArcEnd(m_pos, d, nShape, nSense, nRadius);
        // The last draw is not tested against the area. Its end point is clamped and the creature
        // jumps there, so the loop always ends with a jump or a queued arc.
        if (nTry == kArcTries) {
            JumpToPoint(ClampIntoArea(end.x, nWidth), ClampIntoArea(end.y, nHeight), FALSE);
            break;
        }
        if (end.x >= 0 && end.x < nWidth && end.y >= 0 && end.y < nHeight) {
            CAIObjectType arc;
            // The selector's fields serve as plain storage for the arc. A sense of -1 is kept as
            // 255, and ArcMoveToPoint casts it back through int8_t; reading it unsigned would lose
            // the sign.
            arc.m_allegiance = static_cast<uint8_t>(static_cast<int8_t>(nSense));
            arc.m_general = static_cast<uint8_t>(nShape);
            CScriptAction move(creatureai::kActionArcMoveToPoint, arc, nRadius, -1, 0);
            move.m_point = {-1, -1};
            InsertAction(move);
            break;
        }
    }
    return kDone;
}

// The first tick starts the arc with the values packed by RandomArcMove. Later ticks only watch
// for the standing sequence, which marks the end.
int16_t CGameSprite::ArcMoveToPoint()
{
    using namespace otheractions;
    const CAIObjectType& arc = m_curAction.m_selector2;
    if (m_actionTicks == 0)
        StartOrbitMove(arc.m_general, static_cast<int8_t>(arc.m_allegiance), static_cast<int16_t>(m_curAction.m_int1));
    else if (m_sequence == kSequenceStand) {
        // Cleared on arrival so that the creature does not stay uninterruptible after the arc.
        m_behaviourFlags &= ~BEHAVIOUR_NOT_INTERRUPTIBLE;
        return kDone;
    }
    return 0;
}

int16_t CGameSprite::MoveByOffset()
{
    using namespace otheractions;
    if (m_orderGiven != 0)
        return kRunning;
    // The offset counts cells, not pixels: from (100, 100), an offset of (2, -1) leads to (132,
    // 88).
    const POINT to = {m_pos.x + m_curAction.m_point.x * kCellWidth, m_pos.y + m_curAction.m_point.y * kCellHeight};
    const int16_t nId = m_animation.IsRunning() ? creatureai::kActionMoveToPointRun : creatureai::kActionMoveToPoint;
    InsertAction(CScriptAction(nId, to, 0, -1));
    return kDone;
}

int16_t CGameSprite::ChangeColorAction()
{
    using namespace otheractions;
    // The low three bits pick the colour range and bit 0x4000 the destination. With 0x4002 and
    // colour 0x105, record entry 2 receives 5, the low byte; with 2 alone, the animation's range 2
    // receives 0x105.
    const int32_t v = m_curAction.m_int1 & 0x7FFF;
    const int32_t c = m_curAction.m_int2;
    const uint8_t nRange = static_cast<uint8_t>(v & 7);
    if ((v & kColorOfRecord) != 0) {
        // The record's seven colour entries and the three lead bytes in
        // front of them, which the appearance set-up reads.
        if (nRange != kColorRangeNone) {
            BaseByte(*this, CGameSprite::OFS_COLOR_ENTRIES)[nRange] = static_cast<uint8_t>(c & 0xFF);
            uint8_t* pLeads = BaseByte(*this, CGameSprite::OFS_COLOR_LEADS);
            pLeads[0] = 32;
            pLeads[1] = 0;
            pLeads[2] = 32;
        }
        return kDone;
    }
    // Range 7 names no colour. Here it fails the action, whereas the record branch above writes
    // nothing and still reports done.
    if (nRange == kColorRangeNone)
        return kFailed;
    m_animation.UpdateColorRange(nRange, static_cast<uint16_t>(c));
    return kDone;
}
