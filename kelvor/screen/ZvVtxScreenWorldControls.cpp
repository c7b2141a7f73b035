// The world screen's own controls: the clock, the dialogue's More button,
// the game-over, party-selection, message-box and formation buttons.
#include "screen/ZvVtxScreenWorld.h"

#include "app/CKelvorDravek.h"
#include "area/CGameArea.h"
#include "area/Vantorix.h"
#include "frame/Dravek.h"
#include "ui/VtxCursor.h"
#include "frame/DkAssert.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CGameMessageLayer.h"
#include "message/CGameMessageLayerSession.h"
#include "message/CMessage.h"
#include "projectile/ZvGlobals.h"
#include "screen/VtxScreenChapter.h"
#include "screen/VtxScreenMultiPlayer.h"
#include "screen/VtxScreenWorldMap.h"
#include "screen/WorldView.h"
#include "screen/ckelvorprojector.h"
#include "ui/DkUIControls.h"

#include "script/CScriptAction.h"
#include "ui/controls/TextArea.h"
#include "ui/controls/UIControlButtons.h"
#include "util/ByteOrder.h"
#include "screen/ZvVtxScreenWorldControls.h"

// Lets the view stop following its object for a while and later take it up again, and builds the
// screen's own controls from their records. The follow state lives in two members, the id followed
// now and the id kept for the return, so a suspend has to come before its resume. The creators
// touch no screen state; each one only selects a control class and its constructor arguments for
// MakeSized.
void CZvVtxScreenWorld::OnPartyGoldChanged() { CGameScreen::OnPartyGoldChanged(); }

// Zero suspends and any other value resumes. With m_followId at 7, a suspend keeps 7 and sets -1;
// a resume then puts 7 back. The answer is 1 either way, so it doesn't tell whether anything was
// being followed.
int32_t CZvVtxScreenWorld::SuspendViewFollow(int32_t nResume)
{
    if (nResume == 0) {
        // Here -1 means that nothing is followed. Without this test a second suspend in a row
        // would overwrite the kept id with -1, and the resume would have nothing to return to.
        if (m_followId != -1)
            m_savedFollowId = m_followId;
        m_followId = -1;
    } else {
        // The kept id isn't cleared, so a repeated resume sets the same id again and replaces
        // whatever m_followId was given in between.
        m_followId = m_savedFollowId;
    }
    return 1;
}

// The screen's own controls, built by the control factory by label: each
// label builds its base kind from (panel, control record) until the
// screen's own control classes replace it.
CUIControl* CreateUIControlButtonWorldDialogMore(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
}

CUIControl* CreateUIControlButtonWorldGameOverLoad(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
}

CUIControl* CreateUIControlButtonWorldGameOverQuit(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
}

CUIControl* CreateUIControlButtonWorldPartyPortrait(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    // The portrait is a toggle button where the panel's Done and Remove are push buttons; it takes
    // the same mouse button constant and flag as they do.
    return MakeSized<CUIControlToggleButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
}

CUIControl* CreateUIControlButtonWorldPartyDone(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
}

CUIControl* CreateUIControlButtonWorldPartyRemove(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
}

CUIControl* CreateUIControlButtonWorldMessageBoxButton(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
}

CUIControl* CreateUIControlButtonWorldFormation(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
}

CUIControl* CreateUIControlButtonWorldFormationDone(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    return MakeSized<CUIControlPushButton>(nAvailable, pPanel, pRecord, CUIControlPushButton::MouseLeft, FALSE);
}

CUIControl* CreateUIControlButtonWorldClock(CUILayoutPanel* pPanel, const uint8_t* pRecord, uint32_t nAvailable)
{
    // The frame button is constructed from the panel and record only, with no mouse button
    // argument.
    return MakeSized<CUIControlFrameButton>(nAvailable, pPanel, pRecord);
}
