/*
 * Runs the animated pictures that stand at fixed points of an area. Create builds one from its
 * record, registers it and adds it to the area; Marshal gives the record back. Update steps the
 * cell's frames and Render draws the current one, while IsUpdateDue and Render both pass over a
 * static that is disabled or outside its hours. The group list gathers statics by key, then
 * spreads one brightness range over a group or makes one static its leader. Linking needs
 * registered statics, because a leader knows its followers by object id alone.
 */
#include "object/CGameStatic.h"

#include "area/CGameArea.h"
#include "area/CGameAreaFile.h"
#include "frame/DkAssert.h"
#include "frame/Dravek.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "object/AreaObjectOutline.h"
#include "ui/Tvideo.h"
#include "util/ByteOrder.h"

#include <algorithm>
#include <cstring>

using platform::ReadLE16;
using platform::ReadLE32;
using platform::WriteLE16;
using platform::WriteLE32;

namespace {

constexpr uint32_t kPosition = 32;
constexpr uint32_t kHours = 36;
constexpr uint32_t kAnimation = 40;
constexpr uint32_t kSequence = 48;
constexpr uint32_t kFlags = 52;
constexpr uint32_t kHeight = 56;
constexpr uint32_t kTranslucency = 58;
constexpr uint32_t kFirstGroup = 60;
constexpr uint32_t kSecondGroup = 62;

constexpr int32_t kFogCellSize = 32;

} // namespace

CGameStatic::CGameStatic(const uint8_t* pRecord) : CGameStatic()
{
    DK_ASSERT(pRecord != nullptr);
    std::memcpy(m_record, pRecord, RecordSize);
    m_followers.reserve(10);
    const CResourceName name = CResourceName::FromField(m_record + kAnimation);
    if (GetFlags() & FLAG_LUMINANCE) {
        auto* pCell = new LuminanceCell(name);
        // Built here without a range from outside; ShareLuminanceRanges builds it again for groups
        // with flagged members.
        pCell->BuildOpacityTable(FALSE);
        m_pCell = pCell;
    } else {
        m_pCell = new CCellImage(name);
    }
    m_pCell->SetSequence(ReadLE16(m_record + kSequence));
    // Statics that share an animation start at different frames.
    m_pCell->SetFrame(static_cast<int16_t>(GetRandomInRange(m_pCell->GetFrameCount(), 0)));
}

CGameStatic::~CGameStatic()
{
    delete m_pCell;
    m_followers.clear();
}

CGameStatic* CGameStatic::Create(CGameArea* pArea, const uint8_t* pRecord)
{
    DK_ASSERT(pArea != nullptr && pRecord != nullptr);
    if (pArea == nullptr || pRecord == nullptr)
        return nullptr;
    auto* pStatic = static_cast<CGameStatic*>(areaobject::Register(new CGameStatic(pRecord)));
    if (pStatic != nullptr) {
        const int32_t height = pStatic->GetHeight();
        // With a record y of 400 and a height of 20 the static is added at y 420; Render takes the
        // height off again and draws at 400.
        pStatic->AddToArea(pArea, POINT{ReadLE16(pRecord + kPosition), ReadLE16(pRecord + kPosition + 2) + height},
                           height, LIST_SORTED);
    }
    return pStatic;
}

void CGameStatic::Marshal(areafile::CAreaObjectRecord& out)
{
    out.objectType = TYPE_STATIC_ANIMATION;
    // The whole record is copied first, so flags changed by SetFlags go out with it; only the
    // point is then overwritten, 420 less 20 giving 400 again.
    out.record.assign(m_record, m_record + RecordSize);
    WriteLE16(out.record.data() + kPosition, static_cast<uint16_t>(m_pos.x));
    WriteLE16(out.record.data() + kPosition + 2, static_cast<uint16_t>(m_pos.y - GetHeight()));
}

uint32_t CGameStatic::GetFlags() const
{
    return ReadLE32(m_record + kFlags);
}

void CGameStatic::SetFlags(uint32_t flags)
{
    WriteLE32(m_record + kFlags, flags);
}

void CGameStatic::SetEnabled(BOOL enable)
{
    // Only the enabled bit changes: disabling flags of 0x105 stores 0x104.
    SetFlags(enable ? (GetFlags() | FLAG_ENABLED) : (GetFlags() & ~FLAG_ENABLED));
}

CString CGameStatic::GetName() const
{
    // The extra zero byte ends a name that fills all 32 bytes.
    char name[33] = {};
    std::memcpy(name, m_record, 32);
    return CString(name);
}

int16_t CGameStatic::GetHeight() const
{
    // Signed: a stored 0xFFF6 is a height of -10.
    return static_cast<int16_t>(ReadLE16(m_record + kHeight));
}

uint16_t CGameStatic::GetFirstGroup() const
{
    return ReadLE16(m_record + kFirstGroup);
}

uint16_t CGameStatic::GetSecondGroup() const
{
    return ReadLE16(m_record + kSecondGroup);
}

bool CGameStatic::IsActiveHour() const
{
    const uint32_t time = GameTime();
    // The remainder drops whole days and the division leaves the hour as a bit number, so hour 13
    // tests mask 0x2000.
    const uint32_t hour = (time % CTimerWorld::kTicksPerDay) / CTimerWorld::kTicksPerHour;
    return (ReadLE32(m_record + kHours) >> hour) & 1;
}

BOOL CGameStatic::IsUpdateDue(BOOL clockRunning, uint32_t tickCounter)
{
    if (!CGameObject::IsUpdateDue(clockRunning, tickCounter))
        return FALSE;
    if (!(GetFlags() & FLAG_ENABLED) || !IsActiveHour())
        return FALSE;
    return !m_driven;
}

// The leader advances every follower with itself, so a group of statics
// runs in step at the cost of one turn.
void CGameStatic::Update()
{
    if (m_driven)
        return;
    m_pCell->NextFrame();
    if (g_pObjectRegistry == nullptr)
        return;
    // Followers are looked up by id on each turn, because one may have left the area and been
    // deleted; such an id is skipped. Followers step whatever their own flags and hours say, and
    // stand still while the leader is not due.
    for (const int32_t id : m_followers) {
        CGameObject* pObject = nullptr;
        if (g_pObjectRegistry->GetDeny(id, CGameObjectRegistry::kGameThread, &pObject, INFINITE) !=
            CGameObjectRegistry::kDone)
            continue;
        if (pObject->GetObjectType() == TYPE_STATIC_ANIMATION)
            static_cast<CGameStatic*>(pObject)->m_pCell->NextFrame();
        g_pObjectRegistry->ReleaseDeny(id, CGameObjectRegistry::kGameThread);
    }
}

// The drawing thread may hold the static while it is taken out: the
// unregistering waits for that hold to end.
void CGameStatic::RemoveFromArea()
{
    // The order matters: out of the area first, then out of the registry, then deleted. If the
    // registry refuses, the object is not deleted; after a success no member may be used.
    CGameObject::RemoveFromArea();
    if (g_pObjectRegistry == nullptr || !UnregisterWhenReleased(*g_pObjectRegistry, m_id)) {
        DK_ASSERT(!"the registry refused to delete a static animation");
        return;
    }
    delete this;
}

void CGameStatic::Render(CGameArea* pArea, CDisplayMode* pMode, int32_t surface)
{
    DK_ASSERT(pMode != nullptr);
    if (pArea == nullptr || pMode == nullptr)
        return;
    const uint32_t flags = GetFlags();
    const POINT at = {m_pos.x, m_pos.y - m_height};
    if (!(flags & FLAG_ENABLED) || !IsActiveHour())
        return;
    const uint8_t fog = pArea->visibility.GetCell(at.x / kFogCellSize, at.y / kFogCellSize);
    if (!(fog & CVisibility::ExploredBit))
        return;

    POINT hotSpot = {0, 0};
    SIZE size = {0, 0};
    m_pCell->GetFrameCenter(hotSpot, FALSE);
    m_pCell->GetFrameSize(size, FALSE);
    // At (100, 200) with centre (10, 30) and size 40 by 50 the picture covers x 90 to 130 and y
    // 170 to 220. A picture that only touches the view's edge is not drawn.
    const RECT world = {at.x - hotSpot.x, at.y - hotSpot.y, at.x - hotSpot.x + size.cx, at.y - hotSpot.y + size.cy};
    CVantorix& view = pArea->viewport;
    const RECT visible = view.GetWorldViewRect();
    if (world.right <= visible.left || visible.right <= world.left || world.bottom <= visible.top ||
        visible.bottom <= world.top)
        return;

    CVtxGame* pGame = Game();
    const bool fogged = pGame != nullptr && pGame->m_displaySwitch == 1 && !(fog & CVisibility::ViewerBits);

    DWORD drawFlags = (flags & FLAG_COPY_PICTURE) ? 8 : 0;
    if (view.lightingOverride != CVantorix::NoLight) {
        drawFlags |= 0x30000;
        m_pCell->m_imageState.SetTintColor(view.lightingOverride);
    } else if (flags & FLAG_AREA_LIGHT) {
        drawFlags |= 0x30000;
        m_pCell->m_imageState.SetTintColor(pArea->GetLightColor(POINT{m_pos.x, m_pos.y}, 0));
    }

    const RECT box = {0, 0, size.cx, size.cy};
    const uint16_t translucency = ReadLE16(m_record + kTranslucency);
    const bool copyPicture = (flags & FLAG_LUMINANCE) || translucency != 0 || (flags & FLAG_COPY_PICTURE);
    view.DrawCell(box, copyPicture ? 1 : 2, surface, at, hotSpot);
    if (!view.LockBackBuffer(box))
        return;
    // Luminance wins over translucency: such a cell is rendered without the translucent flag.
    if (!(flags & FLAG_LUMINANCE) && translucency != 0)
        view.RenderIntoBackBuffer(m_pCell, hotSpot.x, hotSpot.y, drawFlags | CellFlagTranslucent, translucency & 0xFF);
    else
        view.RenderIntoBackBuffer(m_pCell, hotSpot.x, hotSpot.y, drawFlags, 0);
    // The wall bits are moved down to 0 to 15: flags of 0x30 pass 3.
    view.DrawPolygon(m_pos.x, m_pos.y, 0, hotSpot, world, FALSE, (flags & FLAG_WALL_BITS) >> 4);
    view.UnlockBackBuffer(fogged ? &box : nullptr, POINT{0, 0});
    view.DrawSurface(surface, box, at.x, at.y, hotSpot.x, hotSpot.y, 1);
}

void CGameStaticGroupList::AddStatic(CGameStatic* pStatic, uint16_t key, bool flagged)
{
    auto group = std::find_if(groups.begin(), groups.end(), [key](const CGameStaticGroup& g) { return g.key == key; });
    if (group == groups.end()) {
        groups.push_back(CGameStaticGroup{});
        groups.back().key = key;
        group = groups.end() - 1;
    }
    // A flagged static stands in both lists, and the order of arrival decides which one leads.
    group->members.push_back(pStatic);
    if (flagged)
        group->flagged.push_back(pStatic);
}

void CGameStaticGroupList::ShareLuminanceRanges()
{
    for (CGameStaticGroup& group : groups) {
        // Without a flagged member there is no common range, and the members keep the tables they
        // were built with.
        if (group.flagged.empty())
            continue;
        for (CGameStatic* pStatic : group.flagged) {
            const auto* pCell = static_cast<const LuminanceCell*>(pStatic->m_pCell);
            // Flagged cells of 10 to 180 and 25 to 200 give a range of 10 to 200; the start values
            // -1 and 0x7FFFFFFF yield to the first cell.
            group.greatest = std::max(group.greatest, pCell->m_brightest);
            group.least = std::min(group.least, pCell->m_darkest);
        }
        for (CGameStatic* pStatic : group.members)
            static_cast<LuminanceCell*>(pStatic->m_pCell)->BuildOpacityTable(FALSE, &group.greatest, &group.least);
    }
}

void CGameStaticGroupList::LinkSynchronizedGroups()
{
    for (CGameStaticGroup& group : groups) {
        // A flagged static counts twice, so a lone one passes with 2, but the loop below then
        // meets only the leader and links nothing.
        if (group.members.size() + group.flagged.size() <= 1)
            continue;
        CGameStatic* pLeader = group.flagged.empty() ? group.members.front() : group.flagged.front();
        if (pLeader->GetId() == -1)
            continue;
        pLeader->m_driven = FALSE;
        for (CGameStatic* pMember : group.members) {
            // The search keeps a member from being listed twice, which would step its cell twice a
            // turn.
            if (pMember == pLeader ||
                std::find(pLeader->m_followers.begin(), pLeader->m_followers.end(), pMember->GetId()) !=
                    pLeader->m_followers.end())
                continue;
            pLeader->m_followers.push_back(pMember->GetId());
            // Needed because the constructor picked a random start frame for each static.
            pMember->m_pCell->SetFrame(pLeader->m_pCell->GetFrame());
            pMember->m_driven = TRUE;
        }
    }
}
