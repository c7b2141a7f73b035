// Resource transfer between host and clients ("S" messages).

#include "LayerSessionRig.h"

#include "resource/DkDataTypes.h"
#include "resource/DkDimm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using namespace layertest;

// Resource type number that goes with the STO extension: a received SHOP01 of type 1014 is written
// to temp/SHOP01.STO. The tests below also use 1010, the type an area load order carries, and
// 1012, which the host answers without data.
constexpr uint32_t kStore = 1014;

// Payload of an "S","A" demand: the four-byte type, then the bare name. The name has neither a
// length nor a terminator, so its end is the end of the message.
std::string Demand(uint32_t type, const std::string& name)
{
    fixtures::PayloadBuilder b;
    b.U32(type).Raw(name);
    return b.Bytes();
}

// "S","B" or "S","D" payload.
std::string Record(const std::string& name, uint32_t type, const std::string& data)
{
    fixtures::PayloadBuilder b;
    // The declared size comes from the data itself, so a record built here is consistent. Tests
    // that need a wrong one cut or extend the finished frame.
    b.ResourceName(name).U32(type).U32(static_cast<uint32_t>(data.size())).Raw(data);
    return b.Bytes();
}

// Fixture with one installed store, SHOP01 holding OLD-STORE, and a temp folder known to the
// resource manager. Tests tell by the bytes read whether the installed copy or a received one is
// in use.
class ResourceTransferTest : public LayerSessionTest {
protected:
    void BeforeGame() override
    {
        InstallFiles("sto", {{"SHOP01", "OLD-STORE"}});
        std::filesystem::create_directories(m_dir / "temp");
        // The folder has to exist and be indexed before a transfer, because the received file is
        // read back through the resource manager and not just from disk.
        m_app->m_dimm.AddIndexedFolder(".\\temp\\", FALSE);
    }
    // The bytes the resource manager reads for the store now.
    std::string StoreBytes(const char* name)
    {
        // Goes through the resource manager, so the result shows which copy wins when both an
        // installed and a temporary file exist. A store that can't be loaded gives an empty
        // string.
        CScopedResourceHolder holder(kStore, CResourceName(name));
        uint32_t size = 0;
        const uint8_t* data = holder.DemandData<CResource>(size);
        if (data == nullptr)
            return "";
        // The bytes are copied out before Release, since the pointer belongs to the resource and
        // should not be used after it is given back.
        std::string out(reinterpret_cast<const char*>(data), size);
        holder.GetResourceObject()->Release();
        return out;
    }
    std::string FileText(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
};

TEST_F(ResourceTransferTest, OutsideASessionNothingIsSent)
{
    // Neither HostWith nor JoinHostedBy has run, so there is no session. Sending and receiving
    // calls alike have to report failure, even for the well-formed record built below.
    EXPECT_FALSE(Layer().DemandResourceFromServer("SHOP01", kStore, 1, 1, 1));
    EXPECT_FALSE(Layer().SendLoadArea("AR0100", 1010, 0));
    EXPECT_FALSE(Layer().SendChangedResource("SHOP01", kStore));
    const std::string frame = Head('S', 'B') + Record("SHOP01", kStore, "x");
    auto message = Copy(frame);
    EXPECT_FALSE(Layer().ReceiveDemandedResource(message.get(), static_cast<DWORD>(frame.size()), 1));
    EXPECT_FALSE(Layer().SendDemandedResource(0, message.get(), static_cast<DWORD>(frame.size())));
}

TEST_F(ResourceTransferTest, TheHostEchoesTheNameAndSendsTheData)
{
    HostWith({"Cy"});
    Deliver("Cy", 'S', 'A', Demand(kStore, "shop01"));
    Deliver("Cy", 'S', 'A', Demand(1012, "shop01"));
    // Delivering a demand does not answer it; the answers come from servicing. Two demands wait
    // here, so servicing runs twice before the messages are counted.
    Layer().ServiceBlockingRequests();
    Layer().ServiceBlockingRequests();
    const auto sent = Sent("Cy", 'S', 'B');
    ASSERT_EQ(sent.size(), 2u);
    // The name goes back in the asker's lower-case spelling although the file is installed as
    // SHOP01. The record declares 9 bytes, the length of OLD-STORE.
    EXPECT_EQ(Str(sent[0]), Head('S', 'B') + Record("shop01", kStore, "OLD-STORE"));
    // A type that is not handed out gets an empty resource.
    EXPECT_EQ(Str(sent[1]), Head('S', 'B') + Record("shop01", 1012, ""));
}

TEST_F(ResourceTransferTest, ADemandForANameThatIsNoBareResourceNameIsRefused)
{
    HostWith({"Cy"});
    // In turn: nine characters, a step to the parent folder, a slash, a drive colon and no name at
    // all.
    for (const char* name : {"SHOP01234", "..\\SHOP", "a/b", "C:x", ""}) {
        const std::string frame = Head('S', 'A') + Demand(kStore, name);
        auto message = Copy(frame);
        EXPECT_FALSE(Layer().SendDemandedResource(SlotOf("Cy"), message.get(), static_cast<DWORD>(frame.size())))
            << name;
    }
    auto shortMessage = Copy(Head('S', 'A') + "abc");
    // Six bytes are the three-byte head plus "abc", one byte short of the four-byte type, so there
    // is no complete type to read.
    EXPECT_FALSE(Layer().SendDemandedResource(SlotOf("Cy"), shortMessage.get(), 6));
    EXPECT_TRUE(Sent("Cy", 'S', 'B').empty());
}

TEST_F(ResourceTransferTest, AClientTakesTheAnswerLaterAndReadsTheResourceFromTheTemporaryFolder)
{
    JoinHostedBy("Ho");
    // With 1, 0 the call sends the demand and returns at once; the sleep count of 0 shows that it
    // did not wait for the answer. The later call with 0, 1 takes the answer that has been
    // delivered in between.
    EXPECT_TRUE(Layer().DemandResourceFromServer("shop01", kStore, 1, 0, 1));
    EXPECT_EQ(m_sleeps, 0);
    const auto demands = Sent("Ho", 'S', 'A');
    ASSERT_EQ(demands.size(), 1u);
    EXPECT_EQ(Str(demands[0]), Head('S', 'A') + Demand(kStore, "shop01"));

    Deliver("Ho", 'S', 'B', Record("shop01", kStore, "HOST-STORE"));
    EXPECT_TRUE(Layer().DemandResourceFromServer("shop01", kStore, 0, 1, 1));
    // The demand used "shop01", but the file name is in upper case with the extension of the type.
    EXPECT_EQ(FileText(m_dir / "temp/SHOP01.STO"), "HOST-STORE");
    // The client has its own installed SHOP01 with OLD-STORE, so this also shows that the
    // temporary copy takes precedence.
    EXPECT_EQ(StoreBytes("SHOP01"), "HOST-STORE");
}

TEST_F(ResourceTransferTest, AChangedStoreReplacesTheHostsCopyForTheNextDemand)
{
    HostWith({"Cy"});
    const std::string frame = Head('S', 'D') + Record("SHOP01", kStore, "CHANGED");
    auto message = Copy(frame);
    EXPECT_TRUE(Layer().OnChangedResource(SlotOf("Cy"), message.get(), static_cast<DWORD>(frame.size())));
    // The host stores the client's version in its temp folder. The demand that follows is served
    // from there, which is why the answer carries CHANGED and not OLD-STORE.
    EXPECT_EQ(FileText(m_dir / "temp/SHOP01.STO"), "CHANGED");
    Deliver("Cy", 'S', 'A', Demand(kStore, "SHOP01"));
    Layer().ServiceBlockingRequests();
    const auto sent = Sent("Cy", 'S', 'B');
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Str(sent[0]), Head('S', 'B') + Record("SHOP01", kStore, "CHANGED"));
}

TEST_F(ResourceTransferTest, AClientSendsItsChangedStoreToTheHost)
{
    JoinHostedBy("Ho", {"Cy"});
    EXPECT_TRUE(Layer().SendChangedResource("SHOP01", kStore));
    const auto sent = Sent("Ho", 'S', 'D');
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Str(sent[0]), Head('S', 'D') + Record("SHOP01", kStore, "OLD-STORE"));
    // The change goes to the host alone; the other client is not told directly.
    EXPECT_TRUE(Sent("Cy", 'S', 'D').empty());
}

TEST_F(ResourceTransferTest, ALoadOrderOfAnotherTypeChangesNothing)
{
    HostWith({"Cy"});
    fixtures::PayloadBuilder b;
    // An area order carries type 1010. This one carries 1014, and OnLoadArea still returns true:
    // the message counts as handled although it has no effect.
    b.U32(kStore).U32(0).Raw("AR0100");
    const std::string frame = Head('S', 'C') + b.Bytes();
    auto message = Copy(frame);
    EXPECT_TRUE(Layer().OnLoadArea(SlotOf("Cy"), message.get(), static_cast<DWORD>(frame.size())));
    EXPECT_TRUE(Layer().SendLoadArea("AR0100", 1010, 0x105));
    const auto sent = Sent("Cy", 'S', 'C');
    // Exactly one message means that the mistyped order was not passed on to Cy; the one found is
    // the host's own order.
    ASSERT_EQ(sent.size(), 1u);
    fixtures::PayloadBuilder expected;
    // Wire order is type, the number given as third argument, then the bare name up to the end of
    // the message.
    expected.U32(1010).U32(0x105).Raw("AR0100");
    EXPECT_EQ(Str(sent[0]), Head('S', 'C') + expected.Bytes());
}

// Another machine's order to load an area this machine has no resource for
// fills no area slot.
TEST_F(ResourceTransferTest, ALoadOrderForAnAreaThatIsNotHereLoadsNothing)
{
    HostWith({"Cy"});
    fixtures::PayloadBuilder b;
    b.U32(1010).U32(0).Raw("NOSUCH");
    const std::string frame = Head('S', 'C') + b.Bytes();
    auto message = Copy(frame);
    EXPECT_TRUE(Layer().OnLoadArea(SlotOf("Cy"), message.get(), static_cast<DWORD>(frame.size())));
    for (CGameArea* pArea : Game().m_areaSlots)
        EXPECT_EQ(pArea, nullptr);
    // The failed order is not passed on to the other machines either.
    EXPECT_TRUE(Sent("Cy", 'S', 'C').empty());
}

TEST_F(ResourceTransferTest, ARecordTooShortOrTooLongForWhatItDeclaresIsRefused)
{
    JoinHostedBy("Ho");
    const std::string good = Head('S', 'B') + Record("SHOP01", kStore, "NEW");
    // "NEW" declares 3 bytes, so the first frame holds one too few and the second one too many.
    // The third ends one byte after the head. The last two have consistent sizes but names that
    // are refused: ten characters, and the parent folder.
    const std::string cases[] = {good.substr(0, good.size() - 1), good + "x", good.substr(0, 4),
                                 Head('S', 'B') + Record("SHOP012345", kStore, "NEW"),
                                 Head('S', 'B') + Record("..", kStore, "NEW")};
    for (const std::string& frame : cases) {
        auto message = Copy(frame);
        EXPECT_FALSE(Layer().ReceiveDemandedResource(message.get(), static_cast<DWORD>(frame.size()), 1));
    }
    // Checked after all five frames, so a refusal that had already written part of the file would
    // show here.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "temp/SHOP01.STO"));
}

} // namespace
