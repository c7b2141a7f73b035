// The spell visuals attached to a creature: up to ten, replaced by kind,
// ended on request, and stored with the creature file as 36-byte records.
#include "creature/ObjCreature.h"

#include "app/CKelvorDravek.h"
#include "frame/DkAssert.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "util/ByteOrder.h"
#include "video/DkVidImage.h"

#include <new>

namespace {

// The 36-byte record.
constexpr uint32_t kVisualCell = 0;
constexpr uint32_t kVisualDrawFlags = 8;
constexpr uint32_t kVisualBlendValue = 12;
constexpr uint32_t kVisualPlayMode = 13;
constexpr uint32_t kVisualKind = 14;
constexpr uint32_t kVisualTwoLayers = 15;
constexpr uint32_t kVisualRemainingTicks = 16;
constexpr uint32_t kVisualStartDelay = 20;
constexpr uint32_t kVisualLoopTicks = 24;
constexpr uint32_t kVisualColour = 28;
constexpr uint32_t kVisualShownFacing = 32;
constexpr uint32_t kVisualRadius = 34;

// A kind whose visuals end as soon as they are read back.
constexpr uint8_t kKindEndedOnLoad = 7;
// At most this many visible visuals are kept before a new visible one that
// will end by itself hides another.
constexpr uint8_t kVisibleLimit = CSpellVisualCellOffset::MAX_VISIBLE;

// A cell is drawn translucent or lightened, never both (the cell draw
// refuses the pair). A record asking for both is read as lightened: the
// visual keeps its glow, and only the translucency, which a lightened draw
// has no use for, is dropped; the rest of the record still counts.
uint32_t ReadDrawFlags(const BYTE* pRecord)
{
    const uint32_t nFlags = platform::ReadLE32(pRecord + kVisualDrawFlags);
    if ((nFlags & CellFlagTranslucent) != 0 && (nFlags & CellFlagLighten) != 0)
        return nFlags & ~uint32_t{CellFlagTranslucent};
    return nFlags;
}

bool IsShown(CSpellVisualCell* pVisual)
{
    return pVisual->m_visible != 0;
}

// Whether a visual ends by itself: it has an expiry, or its play mode ends
// it (2 repeated, 3 phases).
bool EndsByItself(CSpellVisualCell* pVisual)
{
    return pVisual->endTime != 0 || pVisual->playMode == 2 || pVisual->playMode == 3;
}

} // namespace

int32_t CGameSprite::AttachVisualEffect(CSpellVisualCell* pVisual)
{
    DK_ASSERT(pVisual != nullptr);
    pVisual->m_targetId = m_id;
    pVisual->m_pos = m_pos;
    pVisual->m_fixedPosition = {m_pos.x << 10, ((m_pos.y << 10) * 4) / 3};
    pVisual->m_height = m_height;
    pVisual->m_area = GetArea();

    // A visual of a kind takes the place of the one of its kind.
    const uint8_t nKind = GetAttachedKind(pVisual);
    if (nKind != CSpellVisualCellOffset::NO_KIND) {
        for (int32_t i = 0; i < m_attachedEffectCount; ++i) {
            if (GetAttachedKind(m_attachedEffects[i]) == nKind) {
                delete m_attachedEffects[i];
                m_attachedEffects[i] = pVisual;
                return i;
            }
        }
    }

    if (m_attachedEffectCount < MAX_ATTACHED_EFFECTS) {
        if (IsShown(pVisual) && m_attachedEffectsMarked >= kVisibleLimit && EndsByItself(pVisual))
            EndOneMarkedVisual();
        const int32_t nIndex = m_attachedEffectCount++;
        m_attachedEffects[nIndex] = pVisual;
        if (IsShown(pVisual))
            ++m_attachedEffectsMarked;
        return nIndex;
    }

    // Full: the first visual that would last on its own makes room.
    for (int32_t i = 0; i < MAX_ATTACHED_EFFECTS; ++i) {
        CSpellVisualCell* pOld = m_attachedEffects[i];
        if (pOld->endTime == 0 || pOld->playMode == 1 || pOld->playMode == 4) {
            EndAttachedVisual(pOld);
            delete pOld;
            m_attachedEffects[i] = pVisual;
            return i;
        }
    }
    // Every place holds a visual that ends by itself: the new one is dropped.
    delete pVisual;
    return -1;
}

// Hides the first visible visual from a random attached one on, wrapping
// after the last. The start lies among the attached visuals, not among all
// ten places, so that a visible visual is always found when there is one.
void CGameSprite::EndOneMarkedVisual()
{
    const int32_t nCount = m_attachedEffectCount;
    int32_t nIndex = GetRandomInRange(nCount, 0);
    for (int32_t nStep = 0; nStep < nCount; ++nStep) {
        CSpellVisualCell* pVisual = m_attachedEffects[nIndex];
        if (pVisual != nullptr && IsShown(pVisual)) {
            pVisual->SetVisible(0);
            --m_attachedEffectsMarked;
            return;
        }
        nIndex = (nIndex + 1) % nCount;
    }
}

void CGameSprite::EndAttachedVisualEffects(int32_t nKind)
{
    const uint8_t nWanted = static_cast<uint8_t>(nKind & 0xFF);
    for (int32_t i = 0; i < m_attachedEffectCount; ++i) {
        CSpellVisualCell* pVisual = m_attachedEffects[i];
        if (nWanted == CSpellVisualCellOffset::NO_KIND || GetAttachedKind(pVisual) == nWanted)
            EndAttachedVisual(pVisual);
    }
}

uint32_t CGameSprite::MarshalAttachedVisualEffects(BYTE** ppBuffer)
{
    DK_ASSERT(ppBuffer != nullptr);
    *ppBuffer = nullptr;
    if (m_attachedEffectCount == 0)
        return 0;
    const uint32_t nSize = uint32_t{m_attachedEffectCount} * ATTACHED_EFFECT_ENTRY_SIZE;
    BYTE* pBuffer = new BYTE[nSize]();
    const uint32_t now = GameTime();
    for (uint32_t i = 0; i < m_attachedEffectCount; ++i) {
        CSpellVisualCell& visual = *m_attachedEffects[i];
        auto* pOffset = dynamic_cast<CSpellVisualCellOffset*>(&visual);
        BYTE* pRecord = pBuffer + i * ATTACHED_EFFECT_ENTRY_SIZE;
        visual.m_cell.CopyTo(pRecord + kVisualCell);
        platform::WriteLE32(pRecord + kVisualDrawFlags, visual.GetDrawFlags());
        pRecord[kVisualBlendValue] = static_cast<BYTE>(visual.GetBlendValue());
        pRecord[kVisualPlayMode] = static_cast<BYTE>(visual.playMode);
        pRecord[kVisualKind] = GetAttachedKind(&visual);
        pRecord[kVisualTwoLayers] = pOffset != nullptr ? static_cast<BYTE>(pOffset->twoLayers) : 0;
        const uint32_t nRemaining = visual.endTime != 0 ? visual.endTime - now : 0;
        platform::WriteLE32(pRecord + kVisualRemainingTicks, nRemaining);
        platform::WriteLE32(pRecord + kVisualStartDelay, visual.startDelay);
        platform::WriteLE32(pRecord + kVisualLoopTicks, visual.loopTicks);
        platform::WriteLE32(pRecord + kVisualColour, visual.m_pMainCell->m_imageState.GetTintColor());
        platform::WriteLE16(pRecord + kVisualShownFacing, static_cast<uint16_t>(visual.m_shownFacing));
        platform::WriteLE16(pRecord + kVisualRadius, static_cast<uint16_t>(visual.m_sparkleColour));
    }
    *ppBuffer = pBuffer;
    return nSize;
}

// Each whole record rebuilds one visual; a stored expiry is relative to the
// game time of the save.
void CGameSprite::UnmarshalAttachedVisualEffects(const BYTE* pRecords, uint32_t nByteCount)
{
    if (pRecords == nullptr)
        return;
    const uint32_t now = GameTime();
    for (uint32_t n = 0; n < nByteCount / ATTACHED_EFFECT_ENTRY_SIZE; ++n) {
        const BYTE* pRecord = pRecords + static_cast<size_t>(n) * ATTACHED_EFFECT_ENTRY_SIZE;
        auto* pVisual = new (std::nothrow) CSpellVisualCellOffset(
            CResourceName::FromField(pRecord + kVisualCell), ReadDrawFlags(pRecord),
            pRecord[kVisualBlendValue], pRecord[kVisualPlayMode], pRecord[kVisualKind], pRecord[kVisualTwoLayers]);
        DK_ASSERT(pVisual != nullptr);
        const uint32_t nRemaining = platform::ReadLE32(pRecord + kVisualRemainingTicks);
        if (nRemaining != 0)
            pVisual->endTime = now + nRemaining;
        if (const uint32_t nDelay = platform::ReadLE32(pRecord + kVisualStartDelay); nDelay != 0) {
            pVisual->startDelay = nDelay;
            pVisual->SetVisible(0);
        }
        if (const uint32_t nLoop = platform::ReadLE32(pRecord + kVisualLoopTicks); nLoop != 0)
            pVisual->loopTicks = nLoop;
        const uint32_t nColour = platform::ReadLE32(pRecord + kVisualColour);
        if (nColour != CSpellVisualCell::NO_COLOUR) {
            pVisual->m_pMainCell->m_imageState.SetTintColor(nColour);
            pVisual->m_pMainCell->SetEffect(0, nColour, 1);
        }
        pVisual->m_shownFacing = platform::ReadLE16s(pRecord + kVisualShownFacing);
        pVisual->SetSparkleColour(platform::ReadLE16s(pRecord + kVisualRadius));
        if (pVisual->kind == kKindEndedOnLoad) {
            pVisual->SetVisible(0);
            pVisual->animating = 0;
        }
        AttachVisualEffect(pVisual);
    }
}
