// The engine's resource factory (slot 4): its five classes, the plain object
// for every other type, and the base slots each fresh object answers.
#include "dravek/DravekTestFrame.h"

#include "resource/DkDataTypes.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

namespace {

using dravektest::TestFrame;

TEST(EngineResourceFactory, MakesTheClassOfEachEngineType)
{
    TestFrame frame;
    struct Case {
        USHORT type;
        const std::type_info& cls;
    };
    const Case cases[] = {
        {1, typeid(CBmpResource)},    {4, typeid(CWavResource)},    {1000, typeid(CBamResource)},
        {1003, typeid(CTisResource)}, {1004, typeid(CMosResource)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<CResource> object(frame.CreateResourceObject(c.type));
        ASSERT_NE(object, nullptr);
        const auto& rObject = *object;
        EXPECT_EQ(typeid(rObject), c.cls);
    }
}

TEST(EngineResourceFactory, OtherTypesGetAPlainResourceObject)
{
    TestFrame frame;
    // Movies, unknown numbers, and the game's types (the engine does not know
    // them, not even the text types whose class is the engine's).
    for (USHORT type : {2, 0, 1001, 1007, 1012, 1017, 2050, 0xFFFF}) {
        SCOPED_TRACE(type);
        std::unique_ptr<CResource> object(frame.CreateResourceObject(type));
        ASSERT_NE(object, nullptr);
        const auto& rObject = *object;
        EXPECT_EQ(typeid(rObject), typeid(CResource));
    }
    CString extension;
    frame.GetResourceExtension(1017, extension);
    EXPECT_STREQ((LPCSTR)extension, "RES");
    EXPECT_EQ(frame.GetResourceType("BS"), 0);
}

TEST(EngineResourceFactory, FreshObjectsAnswerTheBaseSlots)
{
    TestFrame frame;
    for (USHORT type : {1, 4, 1000, 1004, 2}) {
        SCOPED_TRACE(type);
        std::unique_ptr<CResource> object(frame.CreateResourceObject(type));
        ASSERT_NE(object, nullptr);
        EXPECT_FALSE(object->IsDeletedOnPurge());
        EXPECT_EQ(object->GetTileSize(), -1);
        EXPECT_EQ(object->GetFileHeaderSize(), 0);
        EXPECT_TRUE(object->GetResourceName().IsEmpty());
        EXPECT_EQ(object->GetType(), CResource::NoType);
        EXPECT_EQ(object->GetLocator(), 0u);
        EXPECT_EQ(object->GetDemandCount(), 0);
        EXPECT_EQ(object->GetRequestCount(), 0);
        EXPECT_EQ(object->GetFlags(), 0u);
        EXPECT_EQ(object->GetData(), nullptr);
        EXPECT_EQ(object->m_pList, nullptr);
        EXPECT_EQ(object->m_pKeyEntry, nullptr);
    }
}

} // namespace
