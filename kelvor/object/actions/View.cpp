// Scripts steering the player's view: centring it on a point or an object
// (the scroll travels as a message, so every machine would follow), and
// stepping it a little each turn towards a point, then pressing the mouse
// buttons there through the world screen's own handlers.
//
// The stepping actions work in one space, the view position of the acting
// object's area (the world position of the view's top-left corner): the
// target is P or T's position taken as a view position, each turn starts
// from the view's present position, and on arrival the clicks go to the
// screen point where the target lies. An object that stands in no area has
// no view to move: the action does nothing.
#include "object/CGameAIBase.h"

#include <cstdlib>

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "worldscreen/ZvVtxScreenWorld.h"

namespace {

// The step unit S: a turn moves the view S x speed pixels across.
constexpr int32_t kStepUnit = 4;
// A target at most this far below the view's row counts as level with it,
// whatever the speed.
constexpr int32_t kLevelSlack = 6;

enum class Click : uint8_t { Left, LeftDouble, Right, RightDouble };

POINT TargetPosition(CGameObject& target)
{
    return target.GetPos();
}

// The next view position on the way from (cx, cy) to the target; the first
// rule that applies moves it. Across steps S x speed, up and down 3 x speed,
// diagonally 3 x speed across and 2 x speed up or down.
POINT StepOnce(POINT current, POINT target, int16_t across, int16_t vertical, int16_t diagonal)
{
    const int32_t dx = target.x - current.x;
    const int32_t dy = target.y - current.y;
    POINT next = current;
    const bool nearColumn = std::abs(dx) <= across;
    if (nearColumn && dy > 0) {
        next.y += vertical;
    } else if (nearColumn && dy < 0) {
        next.y -= vertical;
    } else if (dx != 0 && dy >= -vertical && dy <= kLevelSlack) {
        next.x += dx > 0 ? across : -across;
    } else if (dx != 0 && dy != 0) {
        next.x += dx > 0 ? vertical : -vertical;
        next.y += dy > 0 ? diagonal : -diagonal;
    }
    return next;
}

// One turn of the stepping towards target: -1 arrived, 1 still stepping.
// Speed 0 jumps there at once. A step that the area's edge keeps from moving
// the view ends the action as arrived: the view can come no nearer.
int16_t StepView(CGameArea& area, int32_t nInt1, POINT target)
{
    CVantorix& view = area.viewport;
    const int16_t speed = static_cast<int16_t>(nInt1);
    if (speed == 0) {
        view.SetViewPosition(target.x, target.y, TRUE);
        return CGameAIBase::ACTION_DONE;
    }
    // The step lengths are 16-bit products, as the arrival box is.
    const int16_t across = static_cast<int16_t>(kStepUnit * speed);
    const int16_t vertical = static_cast<int16_t>(3 * speed);
    const int16_t diagonal = static_cast<int16_t>(2 * speed);
    POINT current;
    view.GetViewPosition(current.x, current.y);
    if (std::abs(target.x - current.x) <= across && std::abs(target.y - current.y) <= vertical)
        return CGameAIBase::ACTION_DONE;
    const POINT next = StepOnce(current, target, across, vertical, diagonal);
    view.SetViewPosition(next.x, next.y, TRUE);
    POINT moved;
    view.GetViewPosition(moved.x, moved.y);
    if (moved.x == current.x && moved.y == current.y)
        return CGameAIBase::ACTION_DONE;
    return CGameAIBase::ACTION_INTERRUPTABLE;
}

// The presses and releases of one click at a screen point.
void PressButtons(CZvVtxScreenWorld& world, Click click, POINT at)
{
    switch (click) {
    case Click::Left:
        world.OnLButtonDown(at.x, at.y);
        world.OnLButtonUp(at.x, at.y);
        break;
    case Click::LeftDouble:
        world.OnLButtonDown(at.x, at.y);
        world.OnLButtonUp(at.x, at.y);
        world.OnLButtonDblClk(at.x, at.y);
        world.OnLButtonUp(at.x, at.y);
        break;
    case Click::Right:
        world.OnRButtonDown(at.x, at.y);
        world.OnRButtonUp(at.x, at.y);
        break;
    case Click::RightDouble:
        world.OnRButtonDown(at.x, at.y);
        world.OnRButtonUp(at.x, at.y);
        world.OnRButtonDblClk(at.x, at.y);
        world.OnRButtonUp(at.x, at.y);
        break;
    }
}

// Steps towards target and, on arrival, clicks where the target lies on the
// screen: its distance from the view position, from the view's top-left.
int16_t StepAndClick(CGameAIBase& self, POINT target, Click click)
{
    CGameArea* pArea = self.m_pArea;
    if (pArea == nullptr)
        return CGameAIBase::ACTION_DONE;
    const int16_t result = StepView(*pArea, self.m_curAction.m_int1, target);
    if (result != CGameAIBase::ACTION_DONE)
        return result;
    CZvVtxScreenWorld* pWorld = WorldScreen();
    if (pWorld != nullptr) {
        POINT view;
        pArea->viewport.GetViewPosition(view.x, view.y);
        const RECT& rect = pArea->viewport.viewRect;
        PressButtons(*pWorld, click, POINT{target.x - view.x + rect.left, target.y - view.y + rect.top});
    }
    return CGameAIBase::ACTION_DONE;
}

// The same with T's position; without T nothing happens.
int16_t StepAndClickTarget(CGameAIBase& self, CGameObject* target, Click click)
{
    if (target == nullptr || self.m_pArea == nullptr)
        return CGameAIBase::ACTION_ERROR;
    return StepAndClick(self, TargetPosition(*target), click);
}

} // namespace

// ---- Centring: a scroll message from the shown area's view position ----------

namespace {

// The view is to come to rest with the point in its middle: the scroll runs
// from the shown area's present view position, at the speed of I1's low
// byte, once the message has run.
void PostCentring(CGameAIBase& self, CGameArea& ownArea, CGameArea& visible, POINT point)
{
    const RECT& rect = ownArea.viewport.viewRect;
    const int32_t nTargetX = point.x - (rect.right - rect.left) / 2;
    const int32_t nTargetY = point.y - (rect.bottom - rect.top) / 2;
    int32_t nViewX = 0;
    int32_t nViewY = 0;
    visible.viewport.GetViewPosition(nViewX, nViewY);
    PostGameMessage(new CMessageChangeArea(visible.resourceName.GetString(), nViewX, nViewY, nTargetX, nTargetY,
                                           static_cast<uint8_t>(self.m_curAction.m_int1 & 0xFF), self.GetId(),
                                           self.GetId()));
}

} // namespace

int16_t CGameAIBase::CentreViewOnPoint()
{
    CGameArea* pVisible = VisibleArea();
    if (m_pArea != nullptr && pVisible != nullptr)
        PostCentring(*this, *m_pArea, *pVisible, m_curAction.m_point);
    return ACTION_DONE;
}

int16_t CGameAIBase::CentreViewOnTarget(CGameObject* target)
{
    CGameArea* pVisible = VisibleArea();
    if (target == nullptr || m_pArea == nullptr || pVisible == nullptr)
        return ACTION_ERROR;
    PostCentring(*this, *m_pArea, *pVisible, TargetPosition(*target));
    return ACTION_DONE;
}

// ---- Stepping ----------------------------------------------------------------

int16_t CGameAIBase::StepViewTo()
{
    if (m_pArea == nullptr)
        return ACTION_DONE;
    return StepView(*m_pArea, m_curAction.m_int1, m_curAction.m_point);
}

int16_t CGameAIBase::StepViewAndClick()
{
    return StepAndClick(*this, m_curAction.m_point, Click::Left);
}

int16_t CGameAIBase::StepViewAndClickTarget(CGameObject* target)
{
    return StepAndClickTarget(*this, target, Click::Left);
}

int16_t CGameAIBase::StepViewAndRightClick()
{
    return StepAndClick(*this, m_curAction.m_point, Click::Right);
}

int16_t CGameAIBase::StepViewAndRightClickTarget(CGameObject* target)
{
    return StepAndClickTarget(*this, target, Click::Right);
}

int16_t CGameAIBase::StepViewAndDoubleClick()
{
    return StepAndClick(*this, m_curAction.m_point, Click::LeftDouble);
}

int16_t CGameAIBase::StepViewAndDoubleClickTarget(CGameObject* target)
{
    return StepAndClickTarget(*this, target, Click::LeftDouble);
}

int16_t CGameAIBase::StepViewAndRightDoubleClick()
{
    return StepAndClick(*this, m_curAction.m_point, Click::RightDouble);
}

int16_t CGameAIBase::StepViewAndRightDoubleClickTarget(CGameObject* target)
{
    return StepAndClickTarget(*this, target, Click::RightDouble);
}
