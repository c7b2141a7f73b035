// The complete resource type table as the game's application answers it: the
// game's rows, the engine's rows reached through the game's fallback, and the
// fallbacks for unknown types and extensions. Then the game's resource types
// themselves, demanded from loose files of the override folder: signature and
// version checks, the text types, the item and spell sections and the area
// tile map's sections, with damaged files whose offsets run past the end.
#include "app/CKelvorDravek.h"

#include "resource/DkDimm.h"
#include "resource/DkKeyTable.h"
#include "app/KvResTypes.h"

#include "fixtures/GameFormatWriter.h"
#include "fixtures/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>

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
    {1002, "CHU", IsA<CDkuiResource>},    {1003, "TIS", IsA<CTisResource>},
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
        // A fresh object: no entry, no data, locator 0. The tile set answers
        // its own type; every other class asks its (absent) key entry.
        EXPECT_EQ(object->GetType(), row.type == 1003 ? 1003 : CResource::NoType);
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
    const auto& rWed = *wed;
    EXPECT_EQ(typeid(rWed), typeid(CWedResource));
    const auto& rIni = *ini;
    EXPECT_EQ(typeid(rIni), typeid(CIniResource));
    for (USHORT type : {1007, 1008, 1012, 1017}) {
        std::unique_ptr<CResource> text(m_app->CreateResourceObject(type));
        const auto& rText = *text;
        EXPECT_EQ(typeid(rText), typeid(CTextResource)) << type;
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
        const auto& rObject = *object;
        EXPECT_EQ(typeid(rObject), typeid(CResource));
    }
}

// ---- The resource types -----------------------------------------------------------------

using fixtures::AbilityFileWriter;
using fixtures::PatchLE16;
using fixtures::PatchLE32;
using fixtures::SignedGameFile;
using fixtures::WedWriter;

constexpr uint32_t kOverride = 0xFFF00000u; // the first indexed folder

class GameResourceData : public GameResourceTypes {
protected:
    void SetUp() override { ASSERT_TRUE(m_app->m_dimm.AddIndexedFolder(".\\override\\", FALSE)); }

public:
    // An object of class T for the loose file <name>.<extension of type>
    // holding the bytes (no file when bytes is null), named by a key entry of
    // its own.
    template <class T>
    std::unique_ptr<T> Loose(const char* name, USHORT type, const std::string* bytes)
    {
        CKeyEntry& entry = m_entries.emplace_back();
        entry.m_name = name;
        entry.m_type = type;
        entry.m_locator = kOverride;
        if (bytes != nullptr) {
            CString file;
            CString extension;
            m_app->GetResourceExtension(type, extension);
            file.Format("%s.%s", name, (LPCSTR)extension);
            file.MakeLower();
            m_dir.WriteFile("override/" + std::string((LPCSTR)file), *bytes);
        }
        auto object = std::make_unique<T>(kOverride);
        object->m_pKeyEntry = &entry;
        return object;
    }
    template <class T>
    std::unique_ptr<T> Loose(const char* name, USHORT type, const std::string& bytes)
    {
        return Loose<T>(name, type, &bytes);
    }

    // Offset of p in the resource's data.
    static ptrdiff_t At(const CResource& res, const BYTE* p) { return p - res.GetData(); }

protected:
    std::deque<CKeyEntry> m_entries;
};

// One row per type: its signature and version, and the typed demand and
// release through its class.
struct SignedRow {
    USHORT type;
    const char* signature;
    const char* version;
    std::function<std::unique_ptr<CResource>(GameResourceData&, const char*, const std::string&)> make;
    std::function<void*(CResource*)> demand;
    std::function<void(CResource*)> release;
};

template <class T>
SignedRow Signed(USHORT type, const char* signature, const char* version)
{
    return {type, signature, version,
            [type](GameResourceData& test, const char* name, const std::string& bytes) {
                return std::unique_ptr<CResource>(test.template Loose<T>(name, type, bytes));
            },
            [](CResource* p) { return static_cast<T*>(p)->Demand(); },
            [](CResource* p) { static_cast<T*>(p)->Release(); }};
}

TEST_F(GameResourceData, EachTypeTakesOnlyItsSignatureAndVersion)
{
    const SignedRow rows[] = {
        Signed<CCreResource>(1009, "CRE ", "V1.2"), Signed<CAreResource>(1010, "AREA", "V1.0"),
        Signed<CDlgResource>(1011, "DLG ", "V1.0"), Signed<CGamResource>(1013, "GAME", "V1.1"),
        Signed<CStoResource>(1014, "STOR", "V1.1"), Signed<CWmpResource>(1015, "WMAP", "V1.0"),
        Signed<CChrResource>(1016, "CHR ", "V1.0"), Signed<CItmResource>(1005, "ITM ", "V1.1"),
        Signed<CSplResource>(1006, "SPL ", "V1  "), Signed<CWedResource>(1001, "WED ", "V1.3"),
    };
    for (const SignedRow& row : rows) {
        SCOPED_TRACE(row.signature);
        // Bodies long enough for the largest header, with empty tables.
        std::string good = SignedGameFile(row.signature, row.version, std::string(120, '\0'));
        if (row.type == 1005 || row.type == 1006)
            good = (row.type == 1005 ? AbilityFileWriter::Item() : AbilityFileWriter::Spell()).Bytes();
        if (row.type == 1001)
            good = WedWriter().Bytes();

        CString lowerSignature = row.signature;
        lowerSignature.MakeLower();
        const struct {
            const char* name;
            std::string bytes;
            bool loads;
        } cases[] = {
            {"good", good, true},
            // The version of another release, the signature of another type,
            // a lower-case signature, and a file shorter than its eight bytes.
            {"oldver", SignedGameFile(row.signature, std::strcmp(row.version, "V1.0") != 0 ? "V1.0" : "V1.1",
                                      good.substr(8)),
             false},
            {"othersig", SignedGameFile(row.type == 1009 ? "CHR " : "CRE ", row.version, good.substr(8)), false},
            {"lower", SignedGameFile((LPCSTR)lowerSignature, row.version, good.substr(8)),
             false},
            {"short", good.substr(0, 7), false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            std::unique_ptr<CResource> res = row.make(*this, c.name, c.bytes);
            void* data = row.demand(res.get());
            EXPECT_EQ(data != nullptr, c.loads);
            if (c.loads) {
                EXPECT_EQ(std::memcmp(data, c.bytes.data(), c.bytes.size()), 0);
            }
            // The demand is counted either way; one release balances it.
            EXPECT_EQ(res->GetDemandCount(), 1);
            row.release(res.get());
            EXPECT_EQ(res->GetDemandCount(), 0);
        }
    }
}

TEST_F(GameResourceData, ASpellOfVersionV10IsRefused)
{
    auto spell = Loose<CSplResource>("SPWI101", 1006, AbilityFileWriter::Spell().SetVersion("V1.0").Bytes());
    EXPECT_EQ(spell->Demand(), nullptr);
    EXPECT_FALSE(spell->IsParsed());
    EXPECT_EQ(spell->GetAbilityCount(), 0);
    EXPECT_EQ(spell->GetCastingEffectCount(), -1);
    spell->Release();
}

TEST_F(GameResourceData, ASignedTypeParsesOnceAndTheLastReleaseClearsIt)
{
    auto store = Loose<CStoResource>("STO1", 1014, SignedGameFile("STOR", "V1.1", "body"));
    void* data = store->Demand();
    ASSERT_NE(data, nullptr);
    // Damaging the resident data shows that the second demand does not parse.
    static_cast<BYTE*>(data)[0] = 'X';
    EXPECT_EQ(store->Demand(), data);
    store->Release();
    EXPECT_TRUE(store->IsParsed());
    store->Release();
    EXPECT_FALSE(store->IsParsed());
}

TEST_F(GameResourceData, TextTypesCheckNothingAndWithoutDataDemandToNull)
{
    auto ini = Loose<CIniResource>("SPAWN", 2050, std::string("[x]\nnot checked"));
    void* data = ini->Demand();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(ini->IsLoaded());
    EXPECT_EQ(ini->Demand(), data);
    ini->Release();
    EXPECT_TRUE(ini->IsLoaded());
    ini->Release();
    EXPECT_FALSE(ini->IsLoaded());

    // No file behind the entry: no data, null, not loaded.
    auto missing = Loose<CIniResource>("NOFILE", 2050, nullptr);
    EXPECT_EQ(missing->Demand(), nullptr);
    EXPECT_FALSE(missing->IsLoaded());
    missing->Release();

    auto src = Loose<CSrcResource>("WORDS", 2051, std::string("\x01\x02"));
    EXPECT_NE(src->Demand(), nullptr);
    EXPECT_TRUE(src->IsLoaded());
    src->Release();
    EXPECT_FALSE(src->IsLoaded());
}

// The item and spell checks run on both classes; only the ability size and
// the name of the header's effects differ.
template <class T>
void CheckAbilities(T& res, uint32_t abilitySize, const AbilityFileWriter& w,
                    const std::function<BYTE*(T&, int32_t)>& headerEffect,
                    const std::function<int32_t(T&)>& headerEffectCount)
{
    // Before the demand nothing is parsed.
    EXPECT_EQ(res.GetAbility(0), nullptr);
    EXPECT_EQ(res.GetAbilityCount(), 0);
    EXPECT_EQ(headerEffectCount(res), -1);

    ASSERT_NE(res.Demand(), nullptr);
    ASSERT_EQ(res.GetAbilityCount(), 2);
    const BYTE* first = res.GetAbility(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GameResourceData::At(res, first), w.AbilityOffset(0));
    EXPECT_EQ(res.GetAbility(1) - first, static_cast<ptrdiff_t>(abilitySize));
    EXPECT_EQ(res.GetAbility(1)[0], 0xB1);
    for (int32_t a : {2, -1, 0x7FFFFFFF, static_cast<int32_t>(0x80000000u)})
        EXPECT_EQ(res.GetAbility(a), nullptr) << a;

    // Ability 1: first effect 3, two effects.
    EXPECT_EQ(res.GetAbilityEffectCount(1), 2);
    EXPECT_EQ(res.GetAbilityEffectCount(2), 0);
    EXPECT_EQ(res.GetAbilityEffectCount(-1), 0);
    EXPECT_EQ(GameResourceData::At(res, res.GetAbilityEffect(1, 1)), w.EffectOffset(4));
    EXPECT_EQ(platform::ReadLE16(res.GetAbilityEffect(1, 1)), 104);
    EXPECT_EQ(res.GetAbilityEffect(1, 2), nullptr);
    EXPECT_EQ(res.GetAbilityEffect(1, -1), nullptr);
    EXPECT_EQ(res.GetAbilityEffect(2, 0), nullptr);
    EXPECT_EQ(platform::ReadLE16(res.GetAbilityEffect(0, 0)), 102);

    // The header's own effects are the first records.
    EXPECT_EQ(headerEffectCount(res), 2);
    EXPECT_EQ(platform::ReadLE16(headerEffect(res, 1)), 101);
    EXPECT_EQ(headerEffect(res, 2), nullptr);
    EXPECT_EQ(headerEffect(res, -1), nullptr);

    res.Release();
    EXPECT_EQ(res.GetAbility(0), nullptr);
    EXPECT_EQ(res.GetAbilityEffect(1, 0), nullptr);
    EXPECT_EQ(res.GetAbilityCount(), 0);
    EXPECT_EQ(headerEffectCount(res), -1);
    EXPECT_EQ(headerEffect(res, 0), nullptr);
}

AbilityFileWriter TwoAbilities(AbilityFileWriter w)
{
    // Effects 100 to 104: the header's 100 and 101, ability 0's 102, ability
    // 1's 103 and 104.
    return w.SetHeaderEffectCount(2).AddAbility(1, 2, 0xB0).AddAbility(2, 3, 0xB1).AddEffects(5);
}

TEST_F(GameResourceData, ItemAbilitiesAndEffectsAreFoundAndBounded)
{
    const AbilityFileWriter w = TwoAbilities(AbilityFileWriter::Item());
    auto item = Loose<CItmResource>("SW1H01", 1005, w.Bytes());
    CheckAbilities<CItmResource>(
        *item, 56, w, [](CItmResource& r, int32_t a) { return r.GetEquipEffect(a); },
        [](CItmResource& r) { return r.GetEquipEffectCount(); });
}

TEST_F(GameResourceData, SpellAbilitiesAndEffectsAreFoundAndBounded)
{
    const AbilityFileWriter w = TwoAbilities(AbilityFileWriter::Spell());
    auto spell = Loose<CSplResource>("SPWI101", 1006, w.Bytes());
    CheckAbilities<CSplResource>(
        *spell, 40, w, [](CSplResource& r, int32_t a) { return r.GetCastingEffect(a); },
        [](CSplResource& r) { return r.GetCastingEffectCount(); });
}

TEST_F(GameResourceData, ItemSectionsOutsideTheFileAreRefused)
{
    const std::string good = TwoAbilities(AbilityFileWriter::Item()).Bytes();
    const uint32_t end = static_cast<uint32_t>(good.size());
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        bool parses;
    };
    const Case cases[] = {
        {"header cut short", [](std::string& b) { b.resize(113); }, false},
        {"abilities past the end", [end](std::string& b) { PatchLE32(b, 100, end - 56 * 2 + 1); }, false},
        {"abilities wrapping", [](std::string& b) { PatchLE32(b, 100, 0xFFFFFFF0u); }, false},
        {"too many abilities", [](std::string& b) { PatchLE16(b, 104, 0xFFFF); }, false},
        {"effects past the end", [end](std::string& b) { PatchLE32(b, 106, end - 48 * 2 + 1); }, false},
        {"too many header effects", [](std::string& b) { PatchLE16(b, 112, 6); }, false},
        {"all five effects as the header's", [](std::string& b) { PatchLE16(b, 112, 5); }, true},
        // Empty tables are accepted whatever their offsets say.
        {"no abilities, offset far out",
         [](std::string& b) {
             PatchLE16(b, 104, 0);
             PatchLE32(b, 100, 0xFFFFFFFFu);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes);
        auto item = Loose<CItmResource>("BAD", 1005, bytes);
        EXPECT_EQ(item->Demand() != nullptr, c.parses);
        EXPECT_EQ(item->IsParsed() != FALSE, c.parses);
        if (!c.parses) {
            EXPECT_EQ(item->GetAbility(0), nullptr);
            EXPECT_EQ(item->GetEquipEffectCount(), -1);
        }
        item->Release();
    }
}

TEST_F(GameResourceData, AnAbilityEffectOutsideTheFileIsNull)
{
    // Ability 0 claims effects 3 and 4 of a table that holds 4 records; a
    // first index near the top of its range stays unwrapped.
    std::string bytes = AbilityFileWriter::Spell().AddAbility(2, 3).AddAbility(1, 0xFFFF).AddEffects(4).Bytes();
    auto spell = Loose<CSplResource>("EDGE", 1006, bytes);
    ASSERT_NE(spell->Demand(), nullptr);
    EXPECT_NE(spell->GetAbilityEffect(0, 0), nullptr);
    EXPECT_EQ(spell->GetAbilityEffect(0, 1), nullptr);
    EXPECT_EQ(spell->GetAbilityEffectCount(0), 2);
    EXPECT_EQ(spell->GetAbilityEffect(1, 0), nullptr);
    spell->Release();
}

WedWriter TwoOverlaysAndDoors()
{
    WedWriter w;
    w.AddOverlay(3, 2).AddOverlay(1, 1, "WATER");
    w.AddDoor("DOOR01").AddDoor("DOOR02").AddDoorTileCell(4).AddDoorTileCell(5);
    w.AddWallGroup(0, 1).AddPolygon(std::string(18, '\x11')).AddVertex(10, 20).AddVertex(-5, 7);
    w.AddPolygonIndex(0);
    return w;
}

TEST_F(GameResourceData, TileMapSectionsAndAccessors)
{
    const WedWriter w = TwoOverlaysAndDoors();
    const WedWriter::Layout at = w.GetLayout();
    auto wed = Loose<CWedResource>("AR0100", 1001, w.Bytes());
    EXPECT_EQ(wed->GetDoorCount(), 0u);
    EXPECT_EQ(wed->GetOverlay(0), nullptr);

    ASSERT_NE(wed->Demand(), nullptr);
    CWedResource& r = *wed;
    EXPECT_EQ(r.GetOverlayCount(), 2u);
    EXPECT_EQ(At(r, r.GetOverlay(1)), at.overlays + 24);
    EXPECT_EQ(r.GetOverlay(2), nullptr);

    // Overlay 0 is 3 wide and 2 high.
    EXPECT_EQ(At(r, r.GetTilemapEntry(0, 2, 1)), at.tilemaps[0] + (2 + 1 * 3) * 10);
    EXPECT_EQ(platform::ReadLE16(r.GetTilemapEntry(0, 1, 1)), 4);
    const struct {
        int32_t x, y;
    } outside[] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}, {3, 1}};
    for (const auto& p : outside)
        EXPECT_EQ(r.GetTilemapEntry(0, p.x, p.y), nullptr) << p.x << "," << p.y;
    EXPECT_EQ(r.GetTilemapEntry(2, 0, 0), nullptr);
    EXPECT_EQ(At(r, r.GetTilemapEntryByIndex(0, 5)), at.tilemaps[0] + 50);
    EXPECT_EQ(r.GetTilemapEntryByIndex(0, 6), nullptr);
    EXPECT_EQ(r.GetTilemapEntryByIndex(0, -1), nullptr);
    EXPECT_EQ(At(r, r.GetTilemapEntry(1, 0, 0)), at.tilemaps[1]);
    EXPECT_EQ(At(r, r.GetTileIndices(1)), at.tileIndices[1]);

    // Doors: n equal to the count is null; only the low 16 bits of n count.
    EXPECT_EQ(r.GetDoorCount(), 2u);
    EXPECT_EQ(At(r, r.GetDoors()), at.doors);
    EXPECT_EQ(At(r, r.GetDoor(1)), at.doors + 26);
    EXPECT_EQ(std::memcmp(r.GetDoor(1), "DOOR02", 6), 0);
    EXPECT_EQ(r.GetDoor(2), nullptr);
    EXPECT_EQ(r.GetDoor(0x10001), r.GetDoor(1));
    EXPECT_EQ(At(r, r.GetDoorTileCells()), at.doorTileCells);

    // The second header's sections.
    EXPECT_EQ(At(r, r.m_pSecondHeader), at.secondHeader);
    EXPECT_EQ(At(r, r.m_pWallGroups), at.wallGroups);
    EXPECT_EQ(At(r, r.m_pPolygons), at.polygons);
    EXPECT_EQ(At(r, r.m_pVertices), at.vertices);
    EXPECT_EQ(At(r, r.GetPolygonIndexTable()), at.polygonIndices);
    EXPECT_EQ(platform::ReadLE16s(r.m_pVertices + 4), -5);
    // Direct readers bound themselves by the bytes left.
    EXPECT_EQ(KvGetBytesAfter(r, r.m_pVertices), at.size - at.vertices);
    EXPECT_EQ(KvGetBytesAfter(r, r.GetData() + at.size), 0u);
    EXPECT_EQ(KvGetBytesAfter(r, r.GetData() - 1), 0u);

    r.Release();
    EXPECT_FALSE(r.IsParsed());
    EXPECT_EQ(r.m_pOverlays, nullptr);
    EXPECT_EQ(r.m_pVertices, nullptr);
    EXPECT_EQ(r.GetDoor(0), nullptr);
    EXPECT_EQ(r.GetDoorCount(), 0u);
    EXPECT_EQ(r.GetPolygonIndexTable(), nullptr);
}

TEST_F(GameResourceData, ATileMapWithoutASecondHeaderStaysValid)
{
    WedWriter w = TwoOverlaysAndDoors();
    const std::string without = w.WithoutSecondHeader().Bytes();
    const WedWriter::Layout at = w.GetLayout();
    std::string outside = TwoOverlaysAndDoors().Bytes();
    PatchLE32(outside, 20, static_cast<uint32_t>(outside.size()) - 19);

    for (const std::string* bytes : {&without, static_cast<const std::string*>(&outside)}) {
        auto wed = Loose<CWedResource>(bytes == &without ? "NOSECOND" : "OUTSIDE", 1001, *bytes);
        ASSERT_NE(wed->Demand(), nullptr);
        EXPECT_EQ(wed->m_pSecondHeader, nullptr);
        EXPECT_EQ(wed->m_pWallGroups, nullptr);
        EXPECT_EQ(wed->m_pPolygons, nullptr);
        EXPECT_EQ(wed->m_pVertices, nullptr);
        EXPECT_EQ(wed->GetPolygonIndexTable(), nullptr);
        // Everything else still answers.
        EXPECT_NE(wed->GetTilemapEntry(0, 2, 1), nullptr);
        EXPECT_NE(wed->GetDoor(1), nullptr);
        if (bytes == &without) {
            EXPECT_EQ(At(*wed, wed->GetDoor(1)), at.doors + 26);
        }
        wed->Release();
    }
}

TEST_F(GameResourceData, TileMapOffsetsOutsideTheFile)
{
    const WedWriter w = TwoOverlaysAndDoors();
    const WedWriter::Layout at = w.GetLayout();
    const std::string good = w.Bytes();
    const uint32_t end = at.size;
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
        bool parses;
        std::function<bool(CWedResource&)> check; // on a parsed file
    };
    const Case cases[] = {
        {"header cut short", [](std::string& b) { b.resize(31); }, false, nullptr},
        {"overlays past the end", [end](std::string& b) { PatchLE32(b, 16, end - 47); }, false, nullptr},
        {"too many overlays", [](std::string& b) { PatchLE32(b, 8, 0x0AAAAAABu); }, false, nullptr},
        {"too many doors", [](std::string& b) { PatchLE32(b, 12, 0xFFFFFFFFu); }, false, nullptr},
        {"doors wrapping", [](std::string& b) { PatchLE32(b, 24, 0xFFFFFFFFu); }, false, nullptr},
        {"tilemap past the end",
         [end, at](std::string& b) { PatchLE32(b, at.overlays + 16, end - 59); }, true,
         [](CWedResource& r) {
             return r.GetTilemapEntry(0, 0, 0) != nullptr && r.GetTilemapEntry(0, 2, 1) == nullptr &&
                    r.GetTilemapEntryByIndex(0, 5) == nullptr;
         }},
        {"tilemap offset wrapping",
         [at](std::string& b) { PatchLE32(b, at.overlays + 16, 0xFFFFFFFEu); }, true,
         [](CWedResource& r) { return r.GetTilemapEntry(0, 0, 0) == nullptr; }},
        {"tile indices at the end", [end, at](std::string& b) { PatchLE32(b, at.overlays + 20, end); }, true,
         [](CWedResource& r) { return r.GetTileIndices(0) == nullptr && r.GetTileIndices(1) != nullptr; }},
        {"door tile cells past the end", [end](std::string& b) { PatchLE32(b, 28, end + 10); }, true,
         [](CWedResource& r) { return r.GetDoorTileCells() == nullptr && r.GetDoor(1) != nullptr; }},
        {"polygons past the end", [end, at](std::string& b) { PatchLE32(b, at.secondHeader + 4, end); }, true,
         [](CWedResource& r) { return r.m_pPolygons == nullptr && r.m_pVertices != nullptr; }},
        {"polygon index table past the end",
         [at](std::string& b) { PatchLE32(b, at.secondHeader + 16, 0x80000000u); }, true,
         [](CWedResource& r) { return r.GetPolygonIndexTable() == nullptr && r.m_pWallGroups != nullptr; }},
        // A door-less file may leave the door offsets at anything.
        {"no doors, offsets far out",
         [](std::string& b) {
             PatchLE32(b, 12, 0);
             PatchLE32(b, 24, 0xFFFFFFFFu);
         },
         true, [](CWedResource& r) { return r.GetDoors() == nullptr && r.GetDoor(0) == nullptr; }},
        // Data still ending in the resource end marker was not read to its
        // end: the tile map's demand is the guarded one.
        {"ends in the end marker", [](std::string& b) { b += "Quon"; }, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes);
        auto wed = Loose<CWedResource>("BADWED", 1001, bytes);
        EXPECT_EQ(wed->Demand() != nullptr, c.parses);
        EXPECT_EQ(wed->IsParsed() != FALSE, c.parses);
        if (c.parses && c.check) {
            EXPECT_TRUE(c.check(*wed));
        }
        if (!c.parses) {
            EXPECT_EQ(wed->GetOverlay(0), nullptr);
            EXPECT_EQ(wed->GetDoorCount(), 0u);
        }
        EXPECT_EQ(wed->GetDemandCount(), 1);
        wed->Release();
    }
}

} // namespace
