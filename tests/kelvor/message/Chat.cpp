// Chat lines: formatting, addressing and the received line.

#include "LayerSessionRig.h"

#include <gtest/gtest.h>

namespace {

using namespace layertest;

// The tests put a line in through SendChatLine or OnChatLine and then look at both ends. Lines
// reads the local chat buffer from oldest to newest, and ChatAt picks the chat messages out of
// what a peer was sent. Chat builds the expected bytes of such a message.
class ChatTest : public LayerSessionTest {
protected:
    std::vector<std::string> Lines()
    {
        std::vector<std::string> out;
        POSITION pos = Layer().m_chatBuffer.m_lines.GetHeadPosition();
        while (pos != nullptr)
            out.emplace_back(static_cast<LPCSTR>(*Layer().m_chatBuffer.m_lines.GetNext(pos)));
        return out;
    }
    // The chat lines (plain messages) a peer received.
    std::vector<std::string> ChatAt(const std::string& peer)
    {
        std::vector<std::string> out;
        for (const Bytes& m : SentAny(peer))
            if (m.size() > 1 && m[0] != 0xFF && m[1] == '[')   // not lettered, not a notice
                out.emplace_back(m.begin(), m.end());
        return out;
    }
    // A chat message is one count byte followed by the text, so "[Me->Ann]:   hi" goes out as 15
    // and then its 15 characters. The count has to stay below 0xFF, which marks a lettered
    // message.
    static std::string Chat(const std::string& line) { return static_cast<char>(line.size()) + line; }
};

TEST_F(ChatTest, OutsideASessionTheTypistIsAnswered)
{
    EXPECT_TRUE(Layer().SendChatLine("Ann: hi"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"You talking to me?"});
    const BYTE line[] = {2, 'h', 'i'};
    EXPECT_FALSE(Layer().OnChatLine(1, line, sizeof(line)));
}

TEST_F(ChatTest, ALineToAPresentPlayerGoesToHimAlone)
{
    HostWith({"Ann", "Bob"}, {true, false});
    EXPECT_TRUE(Layer().SendChatLine("Ann: hi"));
    const std::string line = "[Me->Ann]:   hi";
    EXPECT_EQ(Lines(), std::vector<std::string>{line});
    EXPECT_EQ(ChatAt("Ann"), std::vector<std::string>{Chat(line)});
    EXPECT_TRUE(ChatAt("Bob").empty());
}

TEST_F(ChatTest, AnUnknownNameOrNoColonGoesToEveryone)
{
    HostWith({"Ann", "Bob"}, {true, false});
    const std::pair<const char*, const char*> cases[] = {{"Zed: hi", "[Me]:  Zed: hi"},
                                                         {"hello all", "[Me]:  hello all"}};
    // Reading a peer's messages also takes them away, so the second pass expects only its own
    // line.
    for (const auto& c : cases) {
        EXPECT_TRUE(Layer().SendChatLine(c.first));
        EXPECT_EQ(Lines().back(), c.second);
        // Players not yet present get it too.
        EXPECT_EQ(ChatAt("Ann"), std::vector<std::string>{Chat(c.second)});
        EXPECT_EQ(ChatAt("Bob"), std::vector<std::string>{Chat(c.second)});
    }
}

TEST_F(ChatTest, ALongLineIsCutBelowTheLetteredMark)
{
    HostWith({"Ann"});
    EXPECT_TRUE(Layer().SendChatLine(CString(std::string(400, 'x').c_str())));
    // The prefix "[Me]:  " takes 7 of the 254 characters, which leaves room for 247 of the 400
    // typed.
    ASSERT_EQ(Lines().back().size(), 254u);
    const auto received = ChatAt("Ann");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(static_cast<uint8_t>(received[0][0]), 254);
    EXPECT_EQ(received[0].size(), 255u);
}

TEST_F(ChatTest, AReceivedLineIsTakenFromItsSize)
{
    HostWith({"Ann"});
    // The count byte says 9 but 10 characters follow. The text length comes from the message size,
    // 11 - 1 = 10, so the final "o" is kept.
    const std::string wrongCount = std::string("\x09", 1) + "[Ann]:  yo";
    auto message = Copy(wrongCount);
    EXPECT_TRUE(Layer().OnChatLine(Id("Ann"), message.get(), static_cast<DWORD>(wrongCount.size())));
    EXPECT_EQ(Lines(), std::vector<std::string>{"[Ann]:  yo"});
    EXPECT_FALSE(Layer().OnChatLine(Id("Ann"), message.get(), 0));
}

} // namespace
