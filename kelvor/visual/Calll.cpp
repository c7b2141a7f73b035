// The point strike: one cell at a point that damages everything in sight
// around it on one frame, with a flash and a shake. Game tick only (registry
// thread 0); drawn as any spell visual.
#include "visual/SpellVisualSequences.h"

#include "area/CGameArea.h"
#include "effect/CGameEffect.h"
#include "game/CGameObjectRegistry.h"
#include "projectile/ZvGlobals.h"
#include "worldscreen/ZvVtxScreenWorld.h"
#include "video/DkVidImage.h"
#include "visual/SequenceSkeleton.h"
#include "visual/SequenceSupport.h"

namespace pointstrike {

constexpr int32_t kBlend = 128;
// Update removes the cell itself at the last frame, so that the view can be given back first.
constexpr int32_t kPlayRepeated = 2;

constexpr uint8_t kListFront = 2;
constexpr int32_t kChannel = 3;
constexpr int32_t kSoundRange = 4096;
constexpr int32_t kViewOffsetX = 640;
constexpr int32_t kViewOffsetY = 520;
constexpr int32_t kViewSpeed = 1024;
constexpr uint16_t kInstantType = 1;
constexpr int32_t kShakeMagnitude = 30;

// The strike's damage: (level + 2)d8, a save against spells, permanent and
// dispellable, of the damage kind 0x40000.
constexpr uint8_t kDamagePower = 3;
constexpr int32_t kDamageKind = 0x40000;
constexpr uint16_t kDamageTiming = 0x0101;
// A level 10 caster rolls 12d8, which is 12 to 96 points before the save.
constexpr int32_t kDiceOverLevel = 2;
constexpr int32_t kDiceSides = 8;
constexpr int32_t kSaveVsSpell = 1;

using sequencesupport::AtLastFrame;

} // namespace pointstrike

CSpellVisualCalll::CSpellVisualCalll(int16_t level)
    : CSpellVisualCell(CResourceName("SP31CLLT"), 0, DRAW_LUMINANCE, 0, pointstrike::kBlend,
                       pointstrike::kPlayRepeated),
      casterLevel(level)
{
    m_fireSound = CResourceName("CALLL03");
    m_arrivalSound = CResourceName("CHAIN04");
    // The first Update counts this down to zero, shows the cell and plays the sound; frames
    // advance from the second Update on.
    startDelay = 1;
    m_visible = 0;
    m_sparkleColour = 0;
}

bool CSpellVisualCalll::Fire(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t x, int32_t y,
                             int32_t /*height*/, int16_t /*extra*/)
{
    using namespace pointstrike;
    // The mark is set only for a creature target outside a cut scene. Held is confined to this
    // block, so the target is let go before the cell is placed.
    if (!sequencesupport::CutSceneRuns()) {
        sequencesupport::Held target(targetId);
        if (target.Get() != nullptr && target.Get()->GetObjectType() == CGameObject::TYPE_CREATURE)
            m_sparkleColour = 1;
    }
    // A failed placement has already deleted this object, so the ids are stored only after it
    // succeeds and nothing is touched on the way out.
    if (!PlaceInArea(area, POINT{x, y}, 0, kListFront, CResourceName(), kChannel, 0, 1))
        return false;
    m_sourceId = sourceId;
    m_targetId = targetId;
    return true;
}

void CSpellVisualCalll::Update()
{
    using namespace pointstrike;
    if (startDelay > 0) {
        if (--startDelay == 0) {
            SetVisible(1);
            if (TakesView()) {
                if (CZvVtxScreenWorld* pWorld = WorldScreen())
                    pWorld->ScrollViewTo(-1, -1, 0);
                sequenceskeleton::BorrowView(m_pos, POINT{kViewOffsetX, kViewOffsetY}, kViewSpeed);
            }
            if (g_pSpellVisualMode != nullptr)
                g_pSpellVisualMode->PlaySoundAt(m_fireSound, m_pArea, 0, 0, 0, 0, kChannel, kSoundRange);
        }
        return;
    }

    m_pMainCell->NextFrame();
    // One frame passes per update, so equality hits once in a pass, and the removal at the last
    // frame keeps the repeating sequence from striking again.
    if (m_pMainCell->GetFrame() == STRIKE_FRAME) {
        Strike();
        return;
    }
    if (AtLastFrame(*m_pMainCell)) {
        // The view goes back first, because the object must not be used after RemoveAndDelete.
        if (TakesView())
            sequenceskeleton::ReturnView();
        RemoveAndDelete();
    }
}

// Builds one damage record, then sends every object found around the point its own instant
// projectile carrying an effect made from that record. The flash and the shake come once, even
// when nobody is in range.
void CSpellVisualCalll::Strike()
{
    using namespace pointstrike;
    CGameEffectRecord record;
    InitEffectRecord(record, CGameEffect::OPCODE_DAMAGE);
    record.power = kDamagePower;
    record.param2 = kDamageKind;
    record.timing = kDamageTiming;
    record.diceCount = casterLevel + kDiceOverLevel;
    record.diceSides = kDiceSides;
    record.saveType = kSaveVsSpell;

    // What the caster put in the effect list is never handed out: each
    // object gets a damage of its own.
    CPtrList ids(10);
    if (m_pArea != nullptr)
        m_pArea->GetAllInRange(m_pos, m_includeSelector, STRIKE_RADIUS, m_terrainTable, ids, TRUE, FALSE);
    for (POSITION pos = ids.GetHeadPosition(); pos != nullptr;) {
        // The list holds object ids stored as pointer values, not pointers to objects.
        const auto nId = static_cast<int32_t>(reinterpret_cast<intptr_t>(ids.GetNext(pos)));
        CProjectile* pDelivery = CProjectile::CreateProjectile(kInstantType, nullptr, 1, nullptr);
        if (pDelivery == nullptr)
            continue;
        if (CGameEffect* pDamage = CGameEffect::CreateEffect(record, m_pos, m_sourceId, m_pos))
            pDelivery->AddEffect(pDamage);
        // Everything the delivery needs is set before Fire, and it is not touched afterwards,
        // since a projectile may delete itself there.
        pDelivery->m_sendHitTriggersFlag = m_sendHitTriggersFlag;
        pDelivery->Fire(m_pArea, m_sourceId, nId, m_pos.x, m_pos.y, 0, 0);
    }

    CGameScreenFlash::Create(255, 255, 255, kListFront, CResourceName(), 0, 100);
    CGameScreenShake::Create(m_pArea, 0, kShakeMagnitude, m_pos.x, m_pos.y, 0, m_arrivalSound, 0, 100, 0);
}
