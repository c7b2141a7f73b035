// The complete resource type table as the game's application answers it: the
// game's rows, the engine's rows reached through the game's fallback, and the
// fallbacks for unknown types and extensions.
#include "CKelvorDravek.h"

#include "KvResTypes.h"

#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class GameResourceTypes : public ::testing::Test {
protected:
    fixtures::TempFolder m_dir{/*enter=*/true};
    std::unique_ptr<CKelvorDravek> m_app = std::make_unique<CKelvorDravek>();
};

template <class T>
bool IsA(CResource* p)
{
    return dynamic_cast<T*>(p) != nullptr;
}

struct Row {
    USHORT type;
    const char* extension;
    std::function<bool(CResource*)> isClass;
};

// Every row of the table.
const Row kRows[] = {
    {1, "BMP", IsA<CBmpResource>},       {4, "WAV", IsA<CWavResource>},
    {1000, "BAM", IsA<CBamResource>},    {1001, "WED", IsA<CWedResource>},
    {1002, "CHU", IsA<CChuResource>},    {1003, "TIS", IsA<CTisResource>},
    {1004, "MOS", IsA<CMosResource>},    {1005, "ITM", IsA<CItmResource>},
    {1006, "SPL", IsA<CSplResource>},    {1007, "BCS", IsA<CTextResource>},
    {1008, "IDS", IsA<CTextResource>},   {1009, "CRE", IsA<CCreResource>},
    {1010, "ARE", IsA<CAreResource>},    {1011, "DLG", IsA<CDlgResource>},
    {1012, "2DA", IsA<CTextResource>},   {1013, "GAM", IsA<CGamResource>},
    {1014, "STO", IsA<CStoResource>},    {1015, "WMP", IsA<CWmpResource>},
    {1016, "CHR", IsA<CChrResource>},    {1017, "BS", IsA<CTextResource>},
    {2050, "INI", IsA<CIniResource>},    {2051, "SRC", IsA<CSrcResource>},
};

TEST_F(GameResourceTypes, EveryRowMapsBothWaysAndMakesItsClass)
{
    CDravek& frame = *m_app;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.extension);
        CString lower = row.extension;
        lower.MakeLower();
        EXPECT_EQ(frame.GetResourceType(row.extension), row.type);
        EXPECT_EQ(frame.GetResourceType(lower), row.type);

        CString extension = "xx";
        frame.GetResourceExtension(row.type, extension);
        EXPECT_STREQ((LPCSTR)extension, row.extension);

        std::unique_ptr<CResource> object(frame.CreateResourceObject(row.type));
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(row.isClass(object.get()));
        // A fresh object: no entry, no data, locator 0.
        EXPECT_EQ(object->GetType(), CResource::NoType);
        EXPECT_EQ(object->GetLocator(), 0u);
        EXPECT_EQ(object->GetData(), nullptr);
    }
}

TEST_F(GameResourceTypes, TheTextTypesShareTheEngineClassAndNoOtherRowDoes)
{
    // The four text types are exactly CTextResource; the game's own classes
    // are not mistaken for each other (a plain CResource is every class's
    // base, so check the most derived class).
    std::unique_ptr<CResource> wed(m_app->CreateResourceObject(1001));
    std::unique_ptr<CResource> ini(m_app->CreateResourceObject(2050));
    EXPECT_EQ(typeid(*wed), typeid(CWedResource));
    EXPECT_EQ(typeid(*ini), typeid(CIniResource));
    for (USHORT type : {1007, 1008, 1012, 1017}) {
        std::unique_ptr<CResource> text(m_app->CreateResourceObject(type));
        EXPECT_EQ(typeid(*text), typeid(CTextResource)) << type;
    }
}

TEST_F(GameResourceTypes, CaseIsIgnoredAndUnknownsFallBack)
{
    for (const char* ext : {"wed", "Wed", "WED", "wEd"})
        EXPECT_EQ(m_app->GetResourceType(ext), 1001) << ext;
    // The engine's rows are reached through the game's fallback.
    EXPECT_EQ(m_app->GetResourceType("WAV"), 4);
    EXPECT_EQ(m_app->GetResourceType("bs"), 1017);
    // Unknown extensions, a prefix of a known one, an extension with its
    // full stop, and the empty text give 0.
    for (const char* ext : {"XYZ", "RES", "MVE", "B", "BSX", ".WED", ""})
        EXPECT_EQ(m_app->GetResourceType(ext), 0) << ext;

    // Type 2 (movies), 0 and a type between the rows have no extension and
    // get a plain resource object.
    for (USHORT type : {2, 0, 3, 1018, 2049, 2052, 0xFFFF}) {
        SCOPED_TRACE(type);
        CString extension;
        m_app->GetResourceExtension(type, extension);
        EXPECT_STREQ((LPCSTR)extension, "RES");
        std::unique_ptr<CResource> object(m_app->CreateResourceObject(type));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(typeid(*object), typeid(CResource));
    }
}

} // namespace
