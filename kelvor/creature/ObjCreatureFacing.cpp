// The creature's facing and animation sequence: the direction to a point,
// turning, the facing written to the animation, and switching sequences
// (the attack sequence chosen by the weapon's attack-animation weights).
#include "creature/ObjCreature.h"

#include "animation/ObjAnimation.h"
#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CItem.h"
#include "game/CVtxGame.h"
#include "util/ByteOrder.h"

namespace {

// The tangents of 11.25, 33.75, 56.25 and 78.75 degrees: the borders
// between the directions of one quarter.
constexpr double kTan1 = 0.1989123673797;
constexpr double kTan2 = 0.6681786379193;
constexpr double kTan3 = 1.496605762665;
constexpr double kTan4 = 5.027339492126;

// Sequences with a rule of their own.
constexpr int16_t kSequenceAttack = 0;
constexpr int16_t kSequenceCast = 2;
constexpr int16_t kSequenceHit = 4;
constexpr int16_t kSequenceStand = 7;
constexpr int16_t kSequenceReady = 8;
constexpr int16_t kSequenceWalk = 11;
constexpr int16_t kSequenceFirstAttack = 12;

// The six attack-animation weights of an item ability (u16 each).
constexpr uint32_t kAbilityAttackWeights = 0x2C;
constexpr int kAttackWeightCount = 6;
constexpr int kAttackSequenceCount = 3;

constexpr uint32_t kStateSilent = 0x1000; // no turning or sequence sounds
constexpr int16_t kHitFlashTicks = 128;

// Steps from a facing towards east (-1) or west (+1) while each tangent
// test passes, starting at the quarter's horizontal direction.
int16_t StepByThresholds(int16_t nStart, int16_t nStep, double s, bool bAbove)
{
    const double thresholds[] = {kTan1, kTan2, kTan3, kTan4};
    int16_t nDirection = nStart;
    for (double t : thresholds) {
        if (bAbove ? !(s > t) : !(s < -t))
            break;
        nDirection = static_cast<int16_t>((nDirection + nStep + 16) % 16);
    }
    return nDirection;
}

} // namespace

// Vertical distances count 4/3; each product is divided separately, as the
// search map's cells are measured. The distances are taken in 64 bits: a
// point may come from another machine, anywhere in the 32-bit range.
int16_t CGameSprite::DirectionFromTo(const POINT& from, const POINT& to, int16_t nSamePoint)
{
    if (from.x == to.x && from.y == to.y)
        return nSamePoint;
    const int64_t up = (4 * int64_t{from.y}) / 3 - (4 * int64_t{to.y}) / 3;
    const int64_t dx = int64_t{to.x} - from.x;
    if (dx == 0)
        return up < 0 ? 0 : 8;
    const double s = static_cast<double>(up) / static_cast<double>(dx);
    if (up <= 0)
        return dx > 0 ? StepByThresholds(12, 1, s, false) : StepByThresholds(4, -1, s, true);
    return dx > 0 ? StepByThresholds(12, -1, s, true) : StepByThresholds(4, 1, s, false);
}

int16_t CGameSprite::GetDirectionTo(const POINT& point)
{
    return DirectionFromTo(m_pos, point, m_desiredDirection);
}

void CGameSprite::TurnTowards(const POINT& point)
{
    TurnTo(GetDirectionTo(point));
}

// The short way round; a half turn always steps +1 and pauses first. While
// walking backwards a half turn keeps the facing and reverses the step. A
// direction from a message is kept to 0..15, as every facing is.
void CGameSprite::TurnTo(int16_t nDirection)
{
    nDirection = static_cast<int16_t>(nDirection & 0xF);
    m_desiredDirection = nDirection;
    const int32_t diff = nDirection - m_direction;
    m_turnStep = diff > 0 ? 1 : -1;
    if (diff > 8 || diff <= -8)
        m_turnStep = static_cast<int16_t>(-m_turnStep);
    const bool bHalfTurn = diff == 8 || diff == -8;
    m_turnPause = bHalfTurn ? 4 : 0;
    if (m_sequence == kSequenceWalk && m_walkBackwards) {
        if (bHalfTurn) {
            m_desiredDirection = static_cast<int16_t>((nDirection + 8) % 16);
            m_turnStep = static_cast<int16_t>(-m_turnStep);
        } else {
            m_walkBackwards = FALSE;
        }
    }
}

void CGameSprite::SetDirection(int16_t nDirection)
{
    nDirection = static_cast<int16_t>(nDirection & 0xF);
    m_direction = nDirection;
    m_desiredDirection = nDirection;
    m_animation.SetDirection(nDirection);
    if (m_blurred)
        ResetBlurTrail();
}

// One movement step behind the creature, by its facing; vertical steps are
// 3/4 of horizontal ones.
void CGameSprite::ResetBlurTrail()
{
    m_motionAnchor = m_pos;
    const int32_t speed = static_cast<int32_t>(m_animation.GetMoveScale());
    const int16_t d = m_direction;
    if (d >= 2 && d <= 7)
        m_motionAnchor.x += speed;
    if (d >= 10 && d <= 15)
        m_motionAnchor.x -= speed;
    if ((d >= 0 && d <= 3) || d >= 14)
        m_motionAnchor.y -= speed * 3 / 4;
    if (d >= 6 && d <= 11)
        m_motionAnchor.y += speed * 3 / 4;
}

// The attack sequence 12, 13 or 14 that the selected weapon's weights choose
// for a roll of 0..99, or 8 when no weight reaches past the roll. A roll
// that falls into the fourth to sixth weight has no sequence: asserted, and
// the attack sequence 0 stays.
int16_t CGameSprite::ChooseAttackSequence()
{
    const uint8_t nSlot = m_equipment.m_selectedWeapon;
    CItem* pWeapon = nSlot < CGameSpriteEquipment::NUM_SLOTS ? m_equipment.m_items[nSlot] : nullptr;
    // Without a weapon the fist is selected and the default ability record,
    // whose weights are all 0, is used.
    if (pWeapon == nullptr)
        SelectWeaponAbility(CGameSpriteEquipment::SLOT_DEFAULT_WEAPON, 0, 0, 0);
    const BYTE* pAbility = pWeapon != nullptr ? pWeapon->GetAbility(m_equipment.m_selectedAbility) : nullptr;
    const int32_t r = GetRandomInRange(100, 0);
    int32_t sum = 0;
    for (int i = 0; i < kAttackWeightCount && pAbility != nullptr; ++i) {
        sum += platform::ReadLE16(pAbility + kAbilityAttackWeights + 2 * i);
        if (sum > r) {
            DK_ASSERT_MSG(i < kAttackSequenceCount, "attack roll in a weight without an attack sequence");
            return i < kAttackSequenceCount ? static_cast<int16_t>(kSequenceFirstAttack + i) : kSequenceAttack;
        }
    }
    return kSequenceReady;
}

// The sequence's sound on the first movement sound object, louder the nearer
// the creature is to the listener. Animation types that name no sound keep
// the switch silent.
void CGameSprite::PlaySequenceSound(int16_t nSequence)
{
    CVtxGame* pGame = Game();
    if ((m_derivedStats.m_stateFlags & kStateSilent) != 0 || nSequence == m_sequence || pGame == nullptr ||
        m_pArea == nullptr || m_pArea != pGame->GetVisibleArea())
        return;
    if (pGame->m_options.m_footsteps == 0 && pGame->GetCharacterIndex(GetId()) != -1)
        return;
    m_turnSoundIndex = 0;
    CSoundObject& sound = m_turnSounds[0];
    sound.Stop();
    // A name of the animation's own is the caller's to free; the shared empty
    // one is not.
    char* pName = m_animation.GetSequenceSound();
    if (pName == nullptr || pName == CGameAnimationType::s_emptySoundName)
        return;
    const CResourceName name = CResourceName::FromField(reinterpret_cast<const uint8_t*>(pName));
    delete[] pName;
    if (name.IsEmpty())
        return;
    sound.SetResRef(name);
    int lx = 0;
    int ly = 0;
    int lz = 0;
    g_pKelvorDravek->m_audioMixer.GetListenPosition(&lx, &ly, &lz);
    const int32_t dx = lx - m_pos.x;
    const int32_t dy = ly - m_pos.y;
    const int32_t d = (dx * dx / 256 + dy * dy / 144) * 99 / 6400;
    sound.SetPriority(d > 99 ? 0 : 99 - d);
    sound.PlayAt(m_pos.x, m_pos.y, m_height, FALSE);
}

void CGameSprite::SetSequence(int16_t nSequence)
{
    if (nSequence == m_sequence && nSequence != kSequenceReady)
        return;
    if (m_sequence == kSequenceCast && nSequence == kSequenceStand)
        return;
    PlaySequenceSound(nSequence);
    const int16_t nDirection = m_direction;
    const bool bTurning = m_direction != m_desiredDirection;
    if (nSequence == kSequenceAttack) {
        nSequence = ChooseAttackSequence();
    } else if (nSequence == kSequenceHit) {
        m_hitFlagged = TRUE;
        m_portraitFlash = kHitFlashTicks;
        m_hitPulseTicks = kHitFlashTicks;
        if (CVtxGame* pGame = Game()) {
            const int16_t nIndex = pGame->GetCharacterIndex(GetId());
            if (nIndex != -1)
                pGame->InvalidatePortrait(nIndex, 1);
        }
    }
    m_sequence = m_animation.SetSequence(nSequence, GetId());
    m_direction = nDirection;
    if (!bTurning)
        m_desiredDirection = nDirection;
}
