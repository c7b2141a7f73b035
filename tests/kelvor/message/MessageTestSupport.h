// A game for the message tests: the application in a temporary folder, its
// game-state object (whose registry and remote-object map the messages use),
// objects added with a chosen network identity, and marshalling into bytes.
#pragma once

#include "animation/ObjAnimation.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "message/CMessage.h"
#include "object/CGameAIBase.h"

#include "fixtures/PayloadBuilder.h"
#include "fixtures/TalkTableWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include <memory>
#include <string>
#include <vector>

// Bytes as upper-case hexadecimal pairs, each followed by a space.
inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
        out += ' ';
    }
    return out;
}

class MessageTest : public OverrideFolderTest {
protected:
    static constexpr uint32_t kOwner = 0x11;

    // Runs before the game is built (its rule tables read what is there).
    virtual void BeforeGame() {}

    void SetUp() override
    {
        BeforeGame();
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
    }
    void TearDown() override
    {
        m_app->m_cMessageQueue.RemoveAll();
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }

    // Registers the object and gives it the network pair (kOwner, remoteId),
    // known to the remote-object map; answers its id.
    int32_t Add(CGameObject* object, int32_t remoteId)
    {
        int32_t nId = -1;
        EXPECT_EQ(Registry().Add(&nId, object, INFINITE), CGameObjectRegistry::kDone);
        object->m_id = nId;   // as the objects' creators do
        Remotes().RemoveLocalId(nId);
        object->m_controllingPlayer = static_cast<int32_t>(kOwner);
        object->m_remoteId = remoteId;
        Remotes().Add(kOwner, remoteId, nId, 0);
        return nId;
    }
    // A bare creature with a plain animation type, as every creature built
    // from a file has one: its sequence and facing go through it.
    CGameSprite* NewCreature()
    {
        auto* pCreature = new CGameSprite(nullptr, 0);
        if (pCreature->m_animation.m_animationType == nullptr)
            pCreature->m_animation.m_animationType = new CGameAnimationType;
        return pCreature;
    }
    template <class T>
    T* Get(int32_t id)
    {
        CGameObject* pObject = nullptr;
        if (Registry().GetShareFast(id, &pObject) != CGameObjectRegistry::kDone)
            return nullptr;
        Registry().ReleaseShareFast(id);
        return static_cast<T*>(pObject);
    }

    // The payload a message writes, as bytes ("" for size 0).
    static std::string Payload(CMessage& message)
    {
        uint8_t* pData = nullptr;
        uint32_t nSize = 0;
        message.MarshalMessage(&pData, &nSize);
        std::string bytes(reinterpret_cast<const char*>(pData), nSize);
        delete[] pData;
        return bytes;
    }
    // The frame of a payload, header included.
    static std::string Frame(CMessage& message, const std::string& payload)
    {
        return std::string("\xFF" "C") + static_cast<char>(message.GetMsgSubType()) + payload;
    }
    // A fresh message of the letter that reads the frame: null when refused.
    static std::unique_ptr<CMessage> Read(char letter, const std::string& frame)
    {
        std::unique_ptr<CMessage> message(CMessage::CreateMessage(static_cast<uint8_t>(letter)));
        // A buffer of exactly the frame's size, so that a read past it is seen.
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[frame.size() + 1]);
        std::copy(frame.begin(), frame.end(), buffer.get());
        if (!message->UnmarshalMessage(buffer.get(), static_cast<uint32_t>(frame.size())))
            return nullptr;
        return message;
    }
    // A talk table of these lines, entry 0 first.
    void InstallTalkTable(const std::vector<std::string>& lines)
    {
        fixtures::TalkTableWriter tlk;
        for (const std::string& line : lines)
            tlk.AddEntry(line);
        ASSERT_TRUE(tlk.WriteTo(m_dir / "dialog.tlk"));
        ASSERT_TRUE(m_app->m_cTlkTable.AddFile(CString((m_dir / "dialog.tlk").c_str()), 0, MaleTalkGender, TRUE));
    }
    // Runs every queued message.
    void RunQueue() { m_app->m_cMessageQueue.RunMessages(); }

    CGameObjectRegistry& Registry() { return m_game->m_objectRegistry; }
    CGameRemoteObjectArray& Remotes() { return m_game->m_remoteObjectArray; }
    CVtxGame& Game() { return *m_game; }

    std::unique_ptr<CVtxGame> m_game;
};

#include "worldscreen/ZvVtxScreenWorld.h"

#include <vector>

// A world screen that records the text it is asked to show.
struct RecordingWorldScreen : CZvVtxScreenWorld {
    struct Shown {
        char where;   // 'c' centre, 'o' over an object, 'd' dialogue text area
        int32_t owner;
        std::string name;
        std::string text;
    };
    void ShowCenteredText(const CString& sText, DWORD, uint8_t) override
    {
        shown.push_back({'c', -1, "", static_cast<LPCSTR>(sText)});
    }
    void ShowObjectText(int32_t nOwnerId, const CString& sText, DWORD) override
    {
        shown.push_back({'o', nOwnerId, "", static_cast<LPCSTR>(sText)});
    }
    POSITION DisplayDialogText(const CString& sName, const CString& sText, DWORD, DWORD, int32_t, uint8_t) override
    {
        shown.push_back({'d', -1, static_cast<LPCSTR>(sName), static_cast<LPCSTR>(sText)});
        return nullptr;
    }
    // Stands for a dialogue on screen: the text area itself is never
    // reached, as DisplayDialogText is replaced.
    void SetDialogShown(bool bShown)
    {
        m_messageText = bShown ? reinterpret_cast<CUIControlTextArea*>(&m_placeholder) : nullptr;
        m_dialog.m_active = bShown ? 1 : 0;
    }
    std::vector<Shown> shown;
    int m_placeholder = 0;
};

// A message test with the recording world screen as the application's.
class WorldMessageTest : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        m_world = std::make_unique<RecordingWorldScreen>();
        m_app->m_pScreenWorld = m_world.get();
        m_app->m_pCurrentScreen = m_world.get();
    }
    void TearDown() override
    {
        m_app->m_pCurrentScreen = nullptr;
        m_app->m_pScreenWorld = nullptr;
        MessageTest::TearDown();
        m_world.reset();
    }
    std::unique_ptr<RecordingWorldScreen> m_world;
};
