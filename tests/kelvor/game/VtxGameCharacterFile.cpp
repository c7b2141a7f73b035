// Character files: export of a creature with its name and quick slots into
// the characters folder, import into a new registered creature, and the
// files and names that are refused.
#include "game/CVtxGame.h"

#include "animation/zvanimation.h"
#include "creature/ObjCreature.h"
#include "effect/CGameEffect.h"
#include "game/CItem.h"
#include "resource/DkDimm.h"

#include "fixtures/CharacterFileWriter.h"
#include "kelvor/OverrideFolderTest.h"

#include "util/ByteOrder.h"
#include "fixtures/CreatureWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

// Takes creatures through character files in both directions and checks which files and names are
// turned away. Export tests make a registered creature, let the game write it and compare the raw
// bytes from ReadFile at fixed offsets; import tests write bytes with Import and judge by the
// returned id, where -1 means refused. The registry's highest index shows whether a refusal left a
// creature behind. SetUp puts the game on the application before a test makes creatures, and
// TearDown takes it off before the game is destroyed.
class VtxGameCharacterFileTest : public OverrideFolderTest {
protected:
    void SetUp() override
    {
        InstallFiles("2DA", {});
        m_game = std::make_unique<CVtxGame>();
        m_app->m_pVtxGame = m_game.get();
    }
    void TearDown() override
    {
        m_app->m_pVtxGame = nullptr;
        m_game.reset();
    }
    CGameSprite* MakeCreature()
    {
        // The image is static, so it is built once and the bytes outlive each call.
        static const std::string kImage = fixtures::CreatureWriter().Bytes();
        return CGameSprite::Create(reinterpret_cast<const BYTE*>(kImage.data()), static_cast<uint32_t>(kImage.size()));
    }
    // Binary mode keeps the bytes as written, which the offset checks need. A file that cannot be
    // opened gives an empty string, so tests check the size before they read at an offset.
    std::string ReadFile(const std::string& name)
    {
        std::ifstream file(m_dir / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    // Writes the file into the characters folder and imports it.
    int32_t Import(const std::string& bytes, const std::string& name = "HERO")
    {
        m_dir.WriteFile("characters/" + name + ".CHR", bytes);
        // The name goes in without folder or extension; the import adds both itself.
        return m_game->ImportCharacter(name.c_str());
    }
    std::unique_ptr<CVtxGame> m_game;
};

} // namespace

TEST_F(VtxGameCharacterFileTest, ExportWritesTheHeaderAndTheImageAndLeavesNoKeyEntry)
{
    CGameSprite* pCreature = MakeCreature();
    ASSERT_NE(pCreature, nullptr);
    // The name has 41 characters but its field only 32 bytes, so it is cut after "Beyond " with
    // the space kept and no room for a closing zero.
    pCreature->m_name = "Tharion of the Long Road Beyond the Hills";
    pCreature->m_quickWeapons[1].m_key.m_slot = 43;
    pCreature->m_quickWeapons[1].m_key.m_ability = 2;
    pCreature->m_quickSpells[2].m_key.m_resRef = "SPWI112";
    pCreature->m_quickItems[4].m_key.m_slot = 21;
    platform::WriteLE16(pCreature->m_baseStats + (CGameSprite::OFS_ANIMATION_ID - CGameSprite::BASE_STATS_OFFSET),
                        0x6200);

    m_game->ExportCharacter(pCreature->GetId(), "HERO");
    const std::string file = ReadFile("characters/HERO.CHR");
    // The header takes 108 bytes and the creature image follows it directly, so the image's offset
    // and the header's length are the same number.
    ASSERT_EQ(file.size(), 108u + fixtures::CreatureWriter::MinimalSize);
    EXPECT_EQ(file.substr(0, 8), "CHR V1.0");
    EXPECT_EQ(file.substr(8, 32), std::string("Tharion of the Long Road Beyond ").substr(0, 32));
    EXPECT_EQ(platform::ReadLE32(file.data() + 0x28), 108u);
    EXPECT_EQ(platform::ReadLE32(file.data() + 0x2C), fixtures::CreatureWriter::MinimalSize);
    // Weapon slots and abilities are two-byte entries, so entry 1 lies two bytes into its array:
    // 0x30 + 2 for the slot, 0x38 + 2 for the ability.
    EXPECT_EQ(platform::ReadLE16(file.data() + 0x32), 43u);
    EXPECT_EQ(platform::ReadLE16(file.data() + 0x3A), 2u);
    // Spells take eight bytes each, so entry 2 starts 16 bytes in. The explicit length of 8 keeps
    // the zero after the seven letters in the comparison.
    EXPECT_EQ(file.substr(0x40 + 16, 8), std::string("SPWI112\0", 8));
    // Item slots take two bytes each, so entry 4 lies at 0x58 + 8.
    EXPECT_EQ(platform::ReadLE16(file.data() + 0x58 + 8), 21u);
    EXPECT_EQ(file.substr(108, 8), "CRE V1.2");
    // 0xFFFFFFFF means that no locator is known: the export must not leave HERO behind as a
    // resource of the game.
    EXPECT_EQ(m_app->m_dimm.GetResourceLocator(CResourceName("HERO"), 1016), 0xFFFFFFFFu);

    // Read back into a new creature with the same name and quick slots.
    const int32_t nId = m_game->ImportCharacter("HERO");
    ASSERT_NE(nId, -1);
    // The exported creature still exists, so the import has to register a second one under its own
    // id.
    ASSERT_NE(nId, pCreature->GetId());
    CGameObject* pObject = nullptr;
    ASSERT_EQ(m_game->m_objectRegistry.GetShareFast(nId, &pObject), CGameObjectRegistry::kDone);
    CGameSprite* pCopy = static_cast<CGameSprite*>(pObject);
    EXPECT_STREQ(static_cast<LPCSTR>(pCopy->GetName()), "Tharion of the Long Road Beyond ");
    EXPECT_EQ(pCopy->m_quickWeapons[1].m_key.m_slot, 43);
    EXPECT_EQ(pCopy->m_quickWeapons[1].m_key.m_ability, 2);
    // A weapon slot that was never set comes back as -1, not as slot 0.
    EXPECT_EQ(pCopy->m_quickWeapons[0].m_key.m_slot, -1);
    EXPECT_EQ(pCopy->m_quickSpells[2].m_key.m_resRef, "SPWI112");
    EXPECT_EQ(pCopy->m_quickItems[4].m_key.m_slot, 21);
    EXPECT_EQ(pCopy->GetArea(), nullptr);
    // It comes with the animation its file names, ready to be placed.
    ASSERT_NE(pCopy->m_animation.m_animationType, nullptr);
    // 0x6200 is a clown, which keeps its character part's id, 0xE200.
    EXPECT_NE(dynamic_cast<CGameAnimationTypeClown*>(pCopy->m_animation.m_animationType), nullptr);
    EXPECT_EQ(pCopy->m_animation.m_animationType->m_animationId, 0xE200);
    // Gives back the share taken by GetShareFast above; pCopy is not used after this.
    m_game->m_objectRegistry.ReleaseShareFast(nId);
    EXPECT_EQ(m_app->m_dimm.GetResourceLocator(CResourceName("HERO"), 1016), 0xFFFFFFFFu);
}

// A character travels without what only this game gave it: no effect and no
// override weapon in the file, while the creature keeps its effect.
TEST_F(VtxGameCharacterFileTest, ExportLeavesOutTheEffectsAndTheOverrideWeapon)
{
    // Needs an image of its own, since the shared one from MakeCreature carries no effect.
    fixtures::CreatureWriter w;
    w.effects = {fixtures::CreatureWriter::EffectRecord(1, 1, 2, 0, 1, 0)};
    const std::string image = w.Bytes();
    CGameSprite* pCreature =
        CGameSprite::Create(reinterpret_cast<const BYTE*>(image.data()), static_cast<uint32_t>(image.size()));
    ASSERT_NE(pCreature, nullptr);
    // The effect must really be loaded first, or the count of 0 in the file would prove nothing.
    ASSERT_EQ(pCreature->m_effects.GetCount(), 1);
    CItem* pOverride = new CItem(CResourceName("SWORD01"), 0, 0, 0, 0, 0);
    pCreature->m_equipment.m_items[CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON] = pOverride;

    m_game->ExportCharacter(pCreature->GetId(), "HERO");
    const std::string file = ReadFile("characters/HERO.CHR");
    // Makes sure that the four-byte effect count read below lies within the file.
    ASSERT_GT(file.size(), 108u + fixtures::CreatureWriter::OFS_EFFECT_COUNT + 4);
    const char* pImage = file.data() + 108;
    EXPECT_EQ(platform::ReadLE32(pImage + fixtures::CreatureWriter::OFS_EFFECT_COUNT), 0u);
    EXPECT_EQ(platform::ReadLE32(pImage + fixtures::CreatureWriter::OFS_ITEM_COUNT), 0u);
    // The effect is left out of the file only; the creature itself still has it after the export.
    EXPECT_EQ(pCreature->m_effects.GetCount(), 1);
    // The override weapon is the game's to dispose of, as for any write
    // without effects.
    EXPECT_EQ(pCreature->m_equipment.m_items[CGameSpriteEquipment::SLOT_OVERRIDE_WEAPON], nullptr);
    // The export moved the item out of its slot and into the game's care, so it is freed here and
    // not by the creature.
    m_game->DestroyDisposableItems();
}

TEST_F(VtxGameCharacterFileTest, ExportOfAnUnknownIdWritesNothing)
{
    m_game->ExportCharacter(12345, "HERO");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "characters/HERO.CHR"));
}

TEST_F(VtxGameCharacterFileTest, DamagedFilesAreRefusedWithNoCreature)
{
    fixtures::CharacterFileWriter good;
    // The undamaged file has to import first: it shows that the writer's defaults are accepted, so
    // each refusal below comes from the one thing changed.
    ASSERT_NE(Import(good.Bytes(), "GOOD"), -1);

    fixtures::CharacterFileWriter noImage;
    noImage.image.clear();
    fixtures::CharacterFileWriter pastTheEnd;
    pastTheEnd.imageLength = 9;
    fixtures::CharacterFileWriter shortOfTheEnd;
    shortOfTheEnd.imageLength = 7;
    fixtures::CharacterFileWriter farOffset;
    // Close to the top of the 32-bit range: adding a length of 16 or more wraps around to a small
    // number, for example 0xFFFFFFF0 + 0x10 = 0, so a sum alone would not show that the image lies
    // outside the file.
    farOffset.imageOffset = 0xFFFFFFF0;
    fixtures::CharacterFileWriter notACreature;
    notACreature.image = "ITM V1.1";
    std::string foreign = good.Bytes();
    foreign[0] = 'X';
    // The last case is a good file cut to 100 bytes, which ends inside the 108-byte header.
    const std::string cases[] = {noImage.Bytes(), pastTheEnd.Bytes(), shortOfTheEnd.Bytes(),
                                 farOffset.Bytes(), notACreature.Bytes(), foreign, good.Bytes().substr(0, 100)};
    int nCase = 0;
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(nCase);
        // Each case gets its own file name, BAD0 to BAD6, so no import can meet the file of the
        // case before.
        const std::string name = "BAD" + std::to_string(nCase++);
        EXPECT_EQ(Import(bytes, name), -1);
    }
    // Nothing but the good creature was registered.
    EXPECT_EQ(m_game->m_objectRegistry.m_highestIndex, 0);
}

TEST_F(VtxGameCharacterFileTest, NamesThatAreNotBareShortNamesAreRefused)
{
    CGameSprite* pCreature = MakeCreature();
    ASSERT_NE(pCreature, nullptr);
    // This file lies one level above the characters folder, where ..\HERO and ../HERO would lead.
    // An import that followed them would find a good file, so -1 shows that the name itself was
    // refused.
    m_dir.WriteFile("HERO.CHR", fixtures::CharacterFileWriter().Bytes());
    // NINECHARS is one character over the eight that a resource name may have.
    for (const char* szName : {"..\\HERO", "../HERO", "a\\b", "C:HERO", "..", "", "NINECHARS"}) {
        SCOPED_TRACE(szName);
        m_game->ExportCharacter(pCreature->GetId(), szName);
        EXPECT_EQ(m_game->ImportCharacter(szName), -1);
    }
    // Nothing here creates the folder beforehand, so its absence shows that no export got as far
    // as writing.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "characters"));
    EXPECT_EQ(m_game->m_objectRegistry.m_highestIndex, 0);
}
