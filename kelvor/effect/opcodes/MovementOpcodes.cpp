// Opcodes 124 to 126, 128, 134, 150 and 163: what a creature can do or where
// it is. Confusion and the movement rate renew themselves at every
// evaluation while they last; petrification writes the base state and stops
// the rest of the list pass. Game tick only.
#include "effect/EffectOpcodes.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

#include <cstring>

namespace movementopcodes {

constexpr uint32_t kStateStone = 0x80;
constexpr uint32_t kStateConfused = 0x80000000u;
constexpr uint32_t kFlagKeepsDeathTime = 0x2;

// The yellow glow and the text a confusion shows when it begins.
constexpr int32_t kConfusionGlowColour = 0x00FFFF00;
constexpr int32_t kConfusionGlowPulse = 0x00180018;
constexpr uint32_t kConfusionTextRef = 28081;
constexpr COLORREF kConfusionTextColour = 0xFFFF;
constexpr int32_t kFloatFlags = 7;
constexpr int32_t kFloatTicks = 52;

uint8_t* BaseField(CGameSprite* target, uint32_t fileOffset)
{
    return target->m_baseStats + (fileOffset - CGameSprite::BASE_STATS_OFFSET);
}

uint32_t BaseState(CGameSprite* target)
{
    return platform::ReadLE32(BaseField(target, CGameSprite::OFS_STATE_FLAGS));
}

void SetBaseState(CGameSprite* target, uint32_t state)
{
    platform::WriteLE32(BaseField(target, CGameSprite::OFS_STATE_FLAGS), state);
}

bool IsPermanent(const CGameEffect& effect)
{
    return (effect.timing & 0xFF) == CGameEffect::TIMING_PERMANENT;
}

// The script name field holds up to 32 characters without a terminator.
CString ScriptNameOf(CGameSprite* target)
{
    const char* pName = target->GetScriptName();
    return CString(pName, static_cast<int>(strnlen(pName, 32)));
}

// The glow has the confusion's timing and end, so it goes when the
// confusion goes (or stays with a permanent one).
void GiveConfusionGlow(const CGameEffect& confusion, CGameSprite* target)
{
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_COLORGLOW_PULSE);
    record.param1 = kConfusionGlowColour;
    record.param2 = kConfusionGlowPulse;
    record.timing = static_cast<uint16_t>(confusion.timing & ~CGameEffect::TIMING_DISPELLABLE);
    record.duration = confusion.duration;
    const POINT at = target->GetPos();
    CGameEffect* pGlow = CGameEffect::CreateEffect(record, at, target->GetId(), at);
    if (pGlow != nullptr)
        target->AddEffect(pGlow, 1, 1);
}

void ShowConfusionText(CGameSprite* target)
{
    CGameArea* pArea = VisibleArea();
    if (pArea == nullptr)
        return;
    CTalkEntry entry;
    g_pKelvorDravek->m_cTlkTable.Fetch(kConfusionTextRef, entry);
    auto* pText = new CFloatMessage(entry.m_text, -1, -1, target->GetId(), kConfusionTextColour, 0, 0);
    pText->SetFontName(CFloatMessage::DEFAULT_FONT);
    pText->SetFlags(kFloatFlags);
    pText->SetDuration(kFloatTicks);
    pArea->AddFloatingText(pText, FALSE);
}

} // namespace movementopcodes

// ---- Opcode 124: teleport ---------------------------------------------------------

CGameEffect* CGameEffectTeleport::Copy()
{
    return CopyAs<CGameEffectTeleport>();
}

int32_t CGameEffectTeleport::ApplyEffect(CGameSprite* target)
{
    target->JumpToPoint(targetPoint.x, targetPoint.y, TRUE);
    done = 1;
    return 1;
}

// ---- Opcodes 125 and 150: the work is done where the effect is handed out --------

CGameEffect* CGameEffectKnock::Copy()
{
    return CopyAs<CGameEffectKnock>();
}

int32_t CGameEffectKnock::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    return 1;
}

CGameEffect* CGameEffectDetectTraps::Copy()
{
    return CopyAs<CGameEffectDetectTraps>();
}

int32_t CGameEffectDetectTraps::ApplyEffect(CGameSprite* /*target*/)
{
    done = 1;
    return 1;
}

// ---- Opcode 126: movement rate and 163: its end -----------------------------------

CGameEffect* CGameEffectMovementRate::Copy()
{
    return CopyAs<CGameEffectMovementRate>();
}

// An animation whose own scale is 0 never walks, and stays that way.
int32_t CGameEffectMovementRate::ApplyEffect(CGameSprite* target)
{
    if (target->m_animation.GetBaseMoveScale() != 0.0)
        target->m_animation.SetMoveScale(static_cast<double>(param1 & 0xFF));
    return 1;
}

CGameEffect* CGameEffectRestoreMovementRate::Copy()
{
    return CopyAs<CGameEffectRestoreMovementRate>();
}

int32_t CGameEffectRestoreMovementRate::ApplyEffect(CGameSprite* target)
{
    if (target->m_animation.GetBaseMoveScale() > target->m_animation.GetMoveScale()) {
        target->m_animation.ResetMoveScale();
        target->m_equippedEffects.RemoveAllOfOpcode(OPCODE_MOVEMENT_RATE, target->m_equippedEffects.currentPosition,
                                                    -1);
        target->m_effects.RemoveAllOfOpcode(OPCODE_MOVEMENT_RATE, target->m_effects.currentPosition, -1);
    }
    done = 1;
    return 1;
}

// ---- Opcode 128: confusion ----------------------------------------------------------

CGameEffect* CGameEffectConfusion::Copy()
{
    return CopyAs<CGameEffectConfusion>();
}

int32_t CGameEffectConfusion::ApplyEffect(CGameSprite* target)
{
    using namespace movementopcodes;
    if (firstApply != 0) {
        firstApply = 0;
        GiveConfusionGlow(*this, target);
        ShowConfusionText(target);
    }
    if (IsPermanent(*this)) {
        SetBaseState(target, BaseState(target) | kStateConfused);
        target->GetDerivedStats().m_stateFlags |= kStateConfused;
        target->ClearQueuedActions();
        done = 1;
        return 1;
    }
    target->GetDerivedStats().m_stateFlags |= kStateConfused;
    return 1;
}

// ---- Opcode 134: petrification --------------------------------------------------------

CGameEffect* CGameEffectPetrification::Copy()
{
    return CopyAs<CGameEffectPetrification>();
}

// The protagonist is not turned to stone: its fall starts the game's death
// sequence, which keeps its hit points and state for the reload.
int32_t CGameEffectPetrification::ApplyEffect(CGameSprite* target)
{
    using namespace movementopcodes;
    CVtxGame* pGame = Game();
    const int32_t id = target->GetId();
    const int16_t partyIndex = pGame != nullptr ? pGame->GetCharacterIndex(id) : -1;
    if (partyIndex != -1 && WorldScreen() != nullptr)
        WorldScreen()->ReactToEvent(ScriptNameOf(target));

    if (pGame != nullptr && id == pGame->m_fixedCharacterSlots[0]) {
        pGame->StartDeathCountdown();
    } else {
        platform::WriteLE16(BaseField(target, CGameSprite::OFS_HIT_POINTS), 0);
        SetBaseState(target, BaseState(target) | kStateStone);
        target->GetDerivedStats().m_stateFlags |= kStateStone;
        target->m_animationRunning = FALSE;
    }

    if (partyIndex == -1) {
        const uint32_t flags = platform::ReadLE32(BaseField(target, CGameSprite::OFS_FLAGS));
        if ((flags & kFlagKeepsDeathTime) != 0 && pGame != nullptr)
            target->m_deathTime = pGame->m_clock.m_gameTime;
    } else {
        pGame->InvalidatePortrait(partyIndex, 1);
        PostGameMessage(new CMessageSetViewer(0, id, id));
    }

    target->ClearPath();
    PostGameMessage(new CMessageUpdateCreature(target, id, id));
    done = 1;
    return 0;
}
