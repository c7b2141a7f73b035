// Opcodes 202, 205, 207, 208, 211 and 212: the inert effect, centring the
// view, the spell-visual mode, the animation's combat flag, the recurring
// text with its step, and the marker that ends a story variable's time.
#include "effect/EffectOpcodes.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "creature/CComputedStats.h"
#include "creature/CFloatMessage.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVariableHash.h"
#include "game/CVtxGame.h"
#include "object/CGameAIBase.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "util/ByteOrder.h"

namespace sceneopcodes {

constexpr uint32_t kStateDead = 0x800;
constexpr uint16_t kTextSequence = 4;
constexpr DWORD kRecurringTextRef = 46633;
constexpr COLORREF kRecurringTextColour = 0x19FF19;
constexpr int32_t kRecurringTextKind = 5;
constexpr uint16_t kCallsBetweenTexts = 75;     // the showing comes every 76th call
constexpr const char* kSpeakVariable = "Speak_with_Dead";

uint32_t BaseStateFlags(CGameSprite* creature)
{
    return platform::ReadLE32(creature->m_baseStats + (CGameSprite::OFS_STATE_FLAGS - CGameSprite::BASE_STATS_OFFSET));
}

// The game whose variables are live. A game that is being destroyed (its
// DestroyGame running, or its destructor past the point where it gave up
// the program's registry, which then deletes the objects left in it after
// the variable tables are gone) has none to offer.
CVtxGame* LiveGame()
{
    CVtxGame* pGame = Game();
    if (pGame == nullptr || pGame->m_destroyingFlag != 0 || g_pObjectRegistry != &pGame->m_objectRegistry)
        return nullptr;
    return pGame;
}

} // namespace sceneopcodes

// ---- Opcode 202: inert ------------------------------------------------------------

CGameEffect* CGameEffectInert::Copy()
{
    return CopyAs<CGameEffectInert>();
}

int32_t CGameEffectInert::ApplyEffect(CGameSprite* /*target*/)
{
    firstApply = 0;
    done = 1;
    return 1;
}

// ---- Opcode 205: centre the view --------------------------------------------------

CGameEffect* CGameEffectCenterView::Copy()
{
    return CopyAs<CGameEffectCenterView>();
}

int32_t CGameEffectCenterView::ApplyEffect(CGameSprite* target)
{
    if (firstApply != 0) {
        firstApply = 0;
        CVtxGame* pGame = Game();
        CZvVtxScreenWorld* pWorld = WorldScreen();
        CGameArea* pArea = VisibleArea();
        if (pGame != nullptr && pGame->cutSceneMode == 0 && pWorld != nullptr &&
            target->GetObjectType() == CGameObject::TYPE_CREATURE) {
            pWorld->SuspendViewFollow(param2);
            if (pArea != nullptr) {
                const RECT& view = pArea->viewport.viewRect;
                const int32_t nWidth = view.right - view.left;
                const int32_t nHeight = view.bottom - view.top;
                const int32_t nCentreHeight = target->m_animation.GetValueB();
                const POINT& at = target->GetPos();
                pWorld->ScrollViewTo(at.x - nWidth / 2, at.y - (nHeight / 2 + nCentreHeight),
                                     static_cast<int16_t>(param1 & 0xFFFF));
            }
        }
    }
    done = 1;
    return 1;
}

// ---- Opcode 207: spell-visual mode ------------------------------------------------

CGameEffect* CGameEffectSpellVisualMode::Copy()
{
    return CopyAs<CGameEffectSpellVisualMode>();
}

int32_t CGameEffectSpellVisualMode::ApplyEffect(CGameSprite* target)
{
    if (firstApply != 0) {
        firstApply = 0;
        if (g_pSpellVisualMode != nullptr)
            g_pSpellVisualMode->SetMode(VisibleArea(), param2 == 0 ? 1 : 0,
                                        param1, target->GetId());
    }
    done = 1;
    return 1;
}

// ---- Opcode 208: the animation's combat flag --------------------------------------

CGameEffect* CGameEffectAnimationCombatBonus::Copy()
{
    return CopyAs<CGameEffectAnimationCombatBonus>();
}

int32_t CGameEffectAnimationCombatBonus::ApplyEffect(CGameSprite* target)
{
    if ((sceneopcodes::BaseStateFlags(target) & sceneopcodes::kStateDead) != 0)
        done = 1;
    else
        target->GetDerivedStats().m_animationFormBonus = 1;
    return 1;
}

// ---- Opcode 211: recurring text ---------------------------------------------------

CGameEffect* CGameEffectRecurringText::Copy()
{
    return CopyAs<CGameEffectRecurringText>();
}

int32_t CGameEffectRecurringText::ApplyEffect(CGameSprite* target)
{
    if (firstApply != 0) {
        firstApply = 0;
        auto* pStep = new CEffectStepRecurringText;
        pStep->sourceId = sourceId;
        target->m_effectTimers.AddTail(pStep);
    }
    done = 0;
    return 1;
}

int32_t CEffectStepRecurringText::Step(CGameSprite* target, int32_t /*elapsedTicks*/)
{
    using namespace sceneopcodes;
    if (countdown != 0) {
        --countdown;
        return 1;
    }
    countdown = kCallsBetweenTexts;
    target->SetSequence(kTextSequence);
    if (g_pKelvorDravek == nullptr)
        return 1;
    CTalkEntry entry;
    g_pKelvorDravek->m_cTlkTable.Fetch(kRecurringTextRef, entry);
    CGameArea* pArea = target->m_pArea;
    if (pArea == nullptr || entry.m_text.IsEmpty())
        return 1;
    const POINT& at = target->GetPos();
    pArea->AddFloatingText(
        new CFloatMessage(entry.m_text, at.x, at.y, target->GetId(), kRecurringTextColour, 0, kRecurringTextKind),
        TRUE);
    return 1;
}

// ---- Opcode 212: the speak-with-dead marker ---------------------------------------

// The same record and origin; the copy's end resets the variable too.
CGameEffect* CGameEffectSpeakWithDeadMarker::Copy()
{
    return CopyAs<CGameEffectSpeakWithDeadMarker>();
}

int32_t CGameEffectSpeakWithDeadMarker::ApplyEffect(CGameSprite* /*target*/)
{
    done = 0;
    return 1;
}

CGameEffectSpeakWithDeadMarker::~CGameEffectSpeakWithDeadMarker()
{
    if (sceneopcodes::LiveGame() == nullptr)
        return;
    if (CGameVariable* pVariable = CGameAIBase::FindScriptVariable("GLOBAL", sceneopcodes::kSpeakVariable, nullptr))
        pVariable->m_intValue = 0;
}
