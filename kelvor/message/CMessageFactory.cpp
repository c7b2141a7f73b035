/*
 * Turns a received byte frame into a message object and runs it. RunReceivedFrame checks the
 * header, lets CreateMessage choose a class from the third byte, asks the new message for its
 * kind, and only then has it read the frame and run. Each step can stop the chain, so Run is
 * reached only after a complete, successful read. Nothing is kept between frames: each accepted
 * subtype gets its own message, freed on return.
 */
#include "message/CMessage.h"

#include <memory>

// The receiving side of the family: a subtype letter gives a fresh message of
// its class, with caller and target -1 and every field at the receiver's
// default, for UnmarshalMessage to fill.

CMessage* CMessage::CreateMessage(uint8_t subType)
{
    // These neutral arguments are built on every call, whichever case is taken, because several
    // constructors need a value even though the frame will supply the real one.
    const CScriptAction action;
    const CScriptResponse response;
    const CAIObjectType selector;
    const CResourceName name;
    const CScriptTrigger trigger(0, 0);
    const POINT point = {0, 0};
    // The match is case-sensitive: 'C' gives CMessageGiveItem while 'c' gives CMessageAddResponse.
    // A new class needs a letter of its own here; 'd', 'z' and '3' have no case and end in the
    // default.
    switch (subType) {
    case 'A': return new CMessageInsertAction(action, -1, -1);
    // With a null effect both MarshalMessage and Run return early, so this message does nothing
    // until UnmarshalMessage has built an effect.
    case 'B': return new CMessageAddEffect(nullptr, -1, -1);
    case 'C': return new CMessageGiveItem(CItem(), -1, -1);
    case 'D': return new CMessageSetAnimation(0, -1, -1);
    case 'E': return new CMessageSetDirection(0, -1, -1);
    case 'F': return new CMessageClearActions(-1, -1);
    case 'G': return new CMessageAbortAction(-1, -1);
    case 'H': return new CMessageClearGameSlot(0, -1, -1);
    case 'I': return new CMessageClearTriggers(-1, -1);
    case 'J': return new CMessageSetColorRange(nullptr, 0, 0, -1, -1);
    case 'K': return new CMessageRefreshColors(-1, -1);
    case 'L': return new CMessageSetColors(nullptr, -1, -1);
    case 'M': return new CMessageContainerItems(0, 0, nullptr, -1, -1);
    case 'N': return new CMessageContainerContents(nullptr, -1, -1);
    case 'O': return new CMessageContainerStatus(0, 0, 0, -1, -1);
    case 'P': return new CMessageCutSceneMode(0, -1, -1);
    case 'Q': return new CMessageDisplayString(CString(), CString(), 0, 0, -1, 0, -1, -1);
    case 'R': return new CMessageDisplayText(0xFFFFFFFF, 0xFFFFFFFF, 0, 0, -1, 0, -1, -1);
    case 'S': return new CMessageSetDoorOpen(0, -1, -1);
    case 'T': return new CMessageDoorStatus(nullptr, -1, -1);
    case 'U': return new CMessageClearPath(-1, -1);
    case 'V': return new CMessageDialogState(0, -1, -1);
    case 'W': return new CMessageEnterDialogMode(-1, -1);
    case 'X': return new CMessageStartStore(selector, selector, name, -1, -1);
    case 'Y': return new CMessageEndDialog(0, -1, -1);
    case 'Z': return new CMessageEndStore(-1, -1);
    case 'a': return new CMessagePointEvent(-1, -1, point, 0, -1, -1);
    case 'b': return new CMessageAddAction(action, -1, -1);
    case 'c': return new CMessageAddResponse(response, 0, 0, -1, -1);
    case 'e': return new CMessageStartDialog(CString(), -1, -1, -1);
    case 'f': return new CMessagePartyGold(0, 0, -1, -1);
    case 'g': return new CMessagePlaySoundSetEntry(0, 0, 0, -1, -1, -1);
    case 'h': return new CMessagePlaySound(name, -1, -1);
    case 'i': return new CMessageDestroyItem(0, -1, -1);
    case 'j': return new CMessageDialogResponse(CString(), 0, 0, 0, -1, -1);
    case 'k': return new CMessageChangeReputation(0, -1, -1);
    case 'l': return new CMessageSetActive(0, 0, -1, -1);
    case 'm': return new CMessageSetUpdateMask(0, -1, -1);
    case 'n': return new CMessageBlockTriggers(0, -1, -1);
    case 'o': return new CMessageSetTalkWait(0, -1, -1, -1);
    case 'p': return new CMessageTurnTowards(point, -1, -1);
    case 'q': return new CMessageSetHighlightTimer(0, -1, -1);
    case 'r': return new CMessageForceScripts(0, -1, -1);
    case 's': return new CMessageSetReputation(0, -1, -1);
    case 't': return new CMessageSuspendScripts(0, -1, -1);
    case 'u': return new CMessageRememberObject(selector, -1, -1);
    case 'v': return new CMessageRememberTriggerObject(selector, 0, -1, -1);
    case 'w': return new CMessageSetTalkCount(0, -1, -1);
    case 'x': return new CMessageSetPath(0, nullptr, 0, 0, 0, 0, -1, -1);
    case 'y': return new CMessageSetSequence(0, -1, -1);
    case '1': return new CMessageAddTrigger(trigger, -1, -1);
    case '2': return new CMessageSetVariable(CString(), CString(), 0, 0, -1, -1);
    // The null creature makes the constructor return before it copies any slot, so the message
    // starts without borrowed item pointers.
    case '4': return new CMessageSetInventory(nullptr, -1, -1);
    case '>': return new CMessageCreateItemInSlot(0, CString(), 0, 0, 0, -1, -1);
    case '5': return new CMessageApplyStateEffect(0, -1, -1);
    case '6': return new CMessageUpdateCreature(nullptr, -1, -1);
    case '7': return new CMessageFollowerSignal(-1, -1);
    case '8': return new CMessageChangeArea(CString(), 0, 0, 0, 0, 0, -1, -1);
    case '9': return new CMessageStopActions(-1, -1);
    case '0': return new CMessageGroupSignal(-1, -1);
    case '@': return new CMessageSetTrapState(0, 0, 0, -1, -1);
    case '#': return new CMessageSetOpenableFlags(0, -1, -1);
    case '$': return new CMessageSetBaseValue(0, -1, -1);
    case '%': return new CMessagePlayVoice(0, -1, -1, name);
    case '^': return new CMessageSetViewer(0, -1, -1);
    case '&': return new CMessageSetVisualState(0, 0, -1, -1);
    case '*': return new CMessageSetDialogResource(name, -1, -1);
    case '(': return new CMessageSetLeaving(-1, -1);
    case '~': return new CMessageSetAnnouncedAction(0, -1, -1);
    // A null result is the normal answer to an unknown subtype, so a caller must test it before
    // use.
    default: return nullptr;
    }
}

namespace {

// Only kinds 4 and 5 are ever sent (the queue runs kinds 1 and 2 here alone
// and drops kind 3), so a received frame of another kind comes from no
// sender of ours and is refused unread: a peer's frame never reaches the
// runs meant for this machine's own messages.
BOOL IsSentKind(int16_t kind)
{
    return kind == CMessage::COMM_LOCAL_SEND || kind == CMessage::COMM_SEND;
}

} // namespace

// TRUE means the frame was read in full and Run was called, not that anything changed: Run returns
// nothing, and an inventory message whose target is no creature leaves without effect.
BOOL CMessage::RunReceivedFrame(const uint8_t* data, uint32_t size)
{
    // The size test stands before the reads of data[1] and data[2], and the order of the
    // conditions matters because evaluation stops at the first one that holds.
    if (data == nullptr || size < HEADER_SIZE || data[1] != MSG_TYPE)
        return FALSE;
    // The smart pointer frees the message on every return below. For messages that own items read
    // from the frame, its destructor also deletes those that Run did not take over.
    std::unique_ptr<CMessage> pMessage(CreateMessage(data[2]));
    // The kind comes from the freshly built object, before any of the frame's fields are read, so
    // the sender's bytes influence it only through the subtype.
    if (pMessage == nullptr || !IsSentKind(pMessage->GetCommType()))
        return FALSE;
    // A failed read can leave the message half filled. An inventory frame that breaks off in its
    // third item has already stored two, so Run must not see it.
    const BOOL bRead = pMessage->UnmarshalMessage(data, size);
    if (bRead)
        pMessage->Run();
    return bRead;
}
