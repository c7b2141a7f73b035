// Item exchange ("E"): the requester's half against a peer that owns the
// object, the owner's half as the blocking-request service runs it, and the
// refusals of short or malformed requests and answers.
#include "LayerSessionRig.h"

#include "game/CGameObjectRegistry.h"
#include "game/CItem.h"
#include "message/CGameMessageLayerSession.h"
#include "object/CGameObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace layertest;

// The all-ones DWORD is -1 read as signed; it is reported when the owner leaves mid-wait, and sent
// by the service as its refusal.
constexpr DWORD kNoResult = 0xFFFFFFFF;

class ItemExchangeTest : public LayerSessionTest {
protected:
    // A registered object whose network pair is (owner, remote id); the
    // game's registry deletes it with the game.
    int32_t Owned(DWORD owner, int32_t remoteId)
    {
        auto* pObject = new CGameObject;
        int32_t id = -1;
        // Add fills in the id. The check is an EXPECT because gtest's ASSERT macros cannot be used
        // in a function that returns a value; if Add fails without writing the id, -1 is returned.
        EXPECT_EQ(Game().m_objectRegistry.Add(&id, pObject, INFINITE), CGameObjectRegistry::kDone);
        pObject->m_controllingPlayer = static_cast<int32_t>(owner);
        pObject->m_remoteId = remoteId;
        return id;
    }
    // Copying by iterator range keeps the zero bytes inside a frame, such as the upper bytes of a
    // small U32; a C-string conversion would stop at the first one.
    static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
    // The defaults give counts 3, 1, 1, the same values the POTION offer is constructed with
    // below; others fills both the second and the third count.
    static std::string ItemBlock(const std::string& name, int16_t count = 3, int16_t others = 1)
    {
        fixtures::ItemFields item;
        item.name = name;
        item.counts[0] = count;
        item.counts[1] = others;
        item.counts[2] = others;
        item.extra = 7;
        item.flags = 1;
        return fixtures::PayloadBuilder().Item(item).Bytes();
    }
    static Bytes AsBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
    // The item pointer goes in as the offer and comes back as whatever is held afterwards, so
    // callers must compare it with their own copy to know who still owns the offer.
    BOOL Request(int32_t id, CItem*& pItem, DWORD& result)
    {
        return Layer().RequestItemExchange('C', id, 4, pItem, result, 2);
    }
};

TEST_F(ItemExchangeTest, NothingIsAskedOutsideASessionOrOfTheRequesterItself)
{
    CItem* pItem = nullptr;
    DWORD result = 0;
    EXPECT_FALSE(Request(Owned(1, 5), pItem, result));

    HostWith({"Cy"});
    // The local player's id is read after HostWith, since the session is what creates that player.
    EXPECT_FALSE(Request(Owned(Net().GetLocalPlayerId(), 6), pItem, result));
    EXPECT_FALSE(Request(Owned(0x7777, 7), pItem, result));   // nobody owns it here
    EXPECT_FALSE(Request(0x7FFF0001, pItem, result));           // no such object
    // Sent pumps the transports first, so a request still in transit would show up here. Cy joined
    // after the first call, so this covers the three later ones.
    EXPECT_TRUE(Sent("Cy", 'E', 'A').empty());
    // The four refusals share one result variable, and it still holds its initial 0: a request
    // that is turned down before sending leaves the result alone.
    EXPECT_EQ(result, 0u);
}

TEST_F(ItemExchangeTest, TheRequestCarriesTheOfferAndTheAnswerDecidesTheItem)
{
    HostWith({"Cy"});
    const int32_t id = Owned(Id("Cy"), 9);
    struct Case {
        const char* what;
        std::string answer;
        BOOL ok;
        DWORD result;
        const char* item;   // name of the item held afterwards; "" none; nullptr: the offer kept
    };
    // An answer starts with the ok byte. When it is 0 the result follows directly; when it is 1 an
    // item flag comes next, then the item block if the flag is 1, and the result last.
    const Case cases[] = {
        {"refused", fixtures::PayloadBuilder().U8(0).U32(34).Bytes(), FALSE, 34, nullptr},
        {"emptied", fixtures::PayloadBuilder().U8(1).U8(0).U32(0).Bytes(), TRUE, 0, ""},
        {"swapped", fixtures::PayloadBuilder().U8(1).U8(1).Raw(ItemBlock("SWORD")).U32(1).Bytes(), TRUE, 1,
         "SWORD"},
    };
    for (const Case& c : cases) {
        // The script has to be in place before Request, which blocks until the answer comes: the
        // rig's sleep hook runs the peers' scripts during that wait.
        Answer("Cy", 'E', 'A', 'E', 'B', [&](const Bytes&) { return AsBytes(c.answer); });
        auto offer = std::make_unique<CItem>(CResourceName("POTION"), 3, 1, 1, 7, 1);
        CItem* pItem = offer.get();
        // 99 matches none of the expected results, so a result that was never written fails the
        // check.
        DWORD result = 99;
        EXPECT_EQ(Request(id, pItem, result), c.ok) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
        if (c.item == nullptr) {
            EXPECT_EQ(pItem, offer.get()) << c.what;
        } else {
            // On an accepted exchange the unique_ptr must let go, or the offer would be deleted a
            // second time at the end of the iteration.
            offer.release();   // freed by the exchange
            if (*c.item == '\0') {
                EXPECT_EQ(pItem, nullptr) << c.what;
            } else {
                ASSERT_NE(pItem, nullptr) << c.what;
                EXPECT_EQ(pItem->m_resRef.GetString(), CString(c.item)) << c.what;
                delete pItem;
            }
        }
        // Drops this case's script so that the next request can only meet its own answer. The
        // answered list is kept, which is why it holds three requests after the loop.
        P("Cy").scripts.clear();
    }
    // The request: kind, pair, slot, amount, then the offered item (its
    // usage counts read 0: there is no item resource with abilities here).
    ASSERT_EQ(P("Cy").answered.size(), 3u);
    // The pair is the owner's player id and the remote id 9, not the local registry id handed to
    // Request. Slot 4 and amount 2 are the constants in Request.
    const std::string expected = Head('E', 'A') + fixtures::PayloadBuilder()
                                                      .U8('C')
                                                      .U32(Id("Cy"))
                                                      .I32(9)
                                                      .I16(4)
                                                      .I16(2)
                                                      .U8(1)
                                                      .Raw(ItemBlock("POTION", 0, 0))
                                                      .Bytes();
    EXPECT_EQ(Str(P("Cy").answered[0]), expected);
}

TEST_F(ItemExchangeTest, WithoutAnOfferTheRequestEndsAtItsFlag)
{
    HostWith({"Cy"});
    Answer("Cy", 'E', 'A', 'E', 'B', [](const Bytes&) { return AsBytes(fixtures::PayloadBuilder().U8(0).U32(5).Bytes()); });
    CItem* pItem = nullptr;
    DWORD result = 0;
    EXPECT_FALSE(Request(Owned(Id("Cy"), 1), pItem, result));
    ASSERT_EQ(P("Cy").answered.size(), 1u);
    // Three head bytes, then kind 1, pair 4 + 4, slot 2, amount 2 and flag 1, which makes 14; no
    // item block follows a null offer.
    EXPECT_EQ(P("Cy").answered[0].size(), 3u + 14u);
}

TEST_F(ItemExchangeTest, TheOwnerLeavingEndsTheWaitWithoutAResult)
{
    HostWith({"Cy"});
    const int32_t id = Owned(Id("Cy"), 2);
    // The hook runs in every sleep, so the session check makes Cy leave only once. No answer is
    // scripted, and the departure is what ends the wait.
    m_onSleep = [this] {
        if (P("Cy").net.IsSessionActive())
            P("Cy").net.LeaveSession(TRUE);
    };
    auto offer = std::make_unique<CItem>(CResourceName("POTION"), 1, 1, 1, 0, 0);
    CItem* pItem = offer.get();
    DWORD result = 0;
    EXPECT_FALSE(Request(id, pItem, result));
    EXPECT_EQ(result, kNoResult);
    // The offer is still the caller's, so the unique_ptr keeps it and frees it.
    EXPECT_EQ(pItem, offer.get());
}

// Its only caller is the blocking-request service, which refuses every
// exchange: the answer is ok 0 and result -1, five bytes behind the head.
TEST_F(ItemExchangeTest, TheBlockingServiceRefusesEveryRequest)
{
    HostWith({"Cy"});
    // The request is only queued here; the service is then run by hand, as the rig starts no
    // thread.
    Deliver("Cy", 'E', 'A',
            fixtures::PayloadBuilder().U8('C').U32(Net().GetLocalPlayerId()).I32(3).I16(0).I16(1).U8(1).Raw(
                ItemBlock("POTION")).Bytes());
    Layer().ServiceBlockingRequests();
    const auto sent = Sent("Cy", 'E', 'B');
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Str(sent[0]), Head('E', 'B') + fixtures::PayloadBuilder().U8(0).U32(kNoResult).Bytes());
}

TEST_F(ItemExchangeTest, ShortOrMalformedMessagesAreRefused)
{
    HostWith({"Cy"});
    const std::string request = fixtures::PayloadBuilder().U8('C').U32(1).I32(3).I16(0).I16(1).U8(1).Raw(
                                    ItemBlock("POTION")).Bytes();
    // Every cut of the request, and a name over eight characters.
    std::vector<std::string> bad;
    // Starts with an empty payload and stops one byte short of the full request, so the
    // well-formed one is never in the list.
    for (size_t n = 0; n < request.size(); ++n)
        bad.push_back(request.substr(0, n));
    // This one is complete in length; its ten-character name alone must get it refused.
    bad.push_back(fixtures::PayloadBuilder().U8('C').U32(1).I32(3).I16(0).I16(1).U8(1).Raw(
                      ItemBlock("LONGSWORD9")).Bytes());
    for (const std::string& payload : bad) {
        const std::string frame = Head('E', 'A') + payload;
        auto message = Copy(frame);
        EXPECT_FALSE(Layer().AnswerItemExchange(SlotOf("Cy"), message.get(), static_cast<DWORD>(frame.size())))
            << payload.size();
    }
    // A refused request returns FALSE and also sends nothing back, unlike the service's refusal of
    // a well-formed one.
    EXPECT_TRUE(Sent("Cy", 'E', 'B').empty());

    const std::string answer = fixtures::PayloadBuilder().U8(1).U8(1).Raw(ItemBlock("SWORD")).U32(1).Bytes();
    // The last cuts matter most: with one to four bytes missing the item block is whole and only
    // the result is short, yet the held item must not have been replaced.
    for (size_t n = 0; n < answer.size(); ++n) {
        const std::string frame = Head('E', 'B') + answer.substr(0, n);
        auto message = Copy(frame);
        // The held item lives on the stack, so a failed parse must neither delete it nor repoint
        // pItem; 77 likewise shows that the result was not touched.
        CItem kept;
        CItem* pItem = &kept;
        DWORD result = 77;
        EXPECT_FALSE(Layer().ReceiveItemExchangeAnswer(message.get(), static_cast<DWORD>(frame.size()), pItem, result))
            << n;
        EXPECT_EQ(pItem, &kept) << n;
        EXPECT_EQ(result, 77u) << n;
    }
}

} // namespace
