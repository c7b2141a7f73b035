/*
 * Turns a numbered section of a settings file into one or two cell-animation visuals on a
 * creature. ReadSettings parses and checks the section, the image named after it supplies the
 * sequence count, and the creature is then held through the registry's share while the visuals are
 * made. An attached visual is handed to the creature; an unattached one is placed in the
 * creature's area by PlaceUnattached. A section, image or creature that fails its check gives 0
 * before anything is built. The two fixed calls run sections 1 and 2 on the first party member.
 */
#include "worldscreen/ZvVtxScreenWorldEffectTest.h"

#include "area/CGameArea.h"
#include "creature/ObjCreature.h"
#include "game/CGameObjectRegistry.h"
#include "game/CVtxGame.h"
#include "projectile/NewSpellEffects.h"
#include "script/CScriptAction.h"
#include "video/DkVidImage.h"
#include "visual/SequenceSupport.h"
#include "win32/Profile.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace worldeffecttest {

// Render type "T" and "S" have a render code; "B" and "N" are named by the
// file format but have none, so they make no visual.
constexpr int32_t kRenderCodes[2] = {2, 1};
// Values are read into this many characters, terminator included.
constexpr DWORD kValueSize = 32;
// Visuals that do not end once last this long.
constexpr uint32_t kLifetimeTicks = 65535;

// The key's value, upper-cased; "" when it is missing.
void ReadKey(const char* section, const char* key, const char* fileName, char (&value)[kValueSize])
{
    value[0] = '\0';
    // A missing section, key or file gives the empty default, which matches none of the letters
    // compared later.
    GetPrivateProfileStringA(section, key, "", value, kValueSize, fileName);
    value[kValueSize - 1] = '\0';
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can have. Upper-casing lets "t" in the file match "T".
    for (char* p = value; *p != '\0'; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
}

// The facing count and mirroring that a visual of this many sequences shows.
void SetFacings(CSpellVisualCell& visual, int32_t sequencesPerVisual)
{
    // Mirrored sets store fewer sequences than they show: 5 stored give 8 directions with 3
    // mirrored, and 9 give 16 with 7 mirrored. A count not listed here is shown as a single
    // direction.
    switch (sequencesPerVisual) {
    case 5:
        visual.SetDirectionCount(8);
        visual.SetMirrorFarDirections(1);
        break;
    case 8:
        visual.SetDirectionCount(8);
        break;
    case 9:
        visual.SetDirectionCount(16);
        visual.SetMirrorFarDirections(1);
        break;
    case 16:
        visual.SetDirectionCount(16);
        break;
    default:
        visual.SetDirectionCount(1);
        break;
    }
}

bool ReadSettings(const char* fileName, int32_t testNumber, Settings& out)
{
    // One digit keeps the section name at five characters, well inside the eight-character buffer.
    // A refused number leaves out untouched; later refusals leave it partly filled.
    if (testNumber < 0 || testNumber > 9)
        return false;
    char section[8];
    std::snprintf(section, sizeof(section), "TEST%d", static_cast<int>(testNumber));
    out = Settings();
    out.cell = CResourceName(section);

    char value[kValueSize];
    ReadKey(section, "Render Type", fileName, value);
    if (std::strcmp(value, "T") == 0)
        out.renderCode = kRenderCodes[0];
    else if (std::strcmp(value, "S") == 0)
        out.renderCode = kRenderCodes[1];
    else
        return false; // "B", "N" or nothing known: no render code

    // "M" asks for a pair and "B" for one visual behind; another value, or none, gives one visual
    // in front.
    ReadKey(section, "Location", fileName, value);
    out.visualCount = std::strcmp(value, "M") == 0 ? 2 : 1;
    out.behind = std::strcmp(value, "B") == 0 ? 1 : 0;

    ReadKey(section, "Loop", fileName, value);
    if (std::strcmp(value, "Y") == 0) {
        out.endMode = 2;
    } else if (std::strcmp(value, "N") == 0) {
        out.endMode = 1;
    } else {
        // A value that is neither "Y" nor "N" is read again as a number: "5" gives end mode 3 with
        // five loops, and a missing key gives mode 3 with none.
        out.endMode = 3;
        out.loopCount = static_cast<int32_t>(GetPrivateProfileIntA(section, "Loop", 0, fileName));
    }

    ReadKey(section, "Attachment", fileName, value);
    if (std::strcmp(value, "A") == 0)
        out.attachment = ATTACH_CREATURE;
    else if (std::strcmp(value, "U") == 0)
        out.attachment = ATTACH_AREA;
    else
        return false;

    out.translucency = static_cast<int32_t>(GetPrivateProfileIntA(section, "Translucency Value", 0, fileName));
    ReadKey(section, "Clip", fileName, value);
    out.clip = std::strcmp(value, "Y") == 0 ? 1 : 0;
    out.sequence = static_cast<int32_t>(GetPrivateProfileIntA(section, "Sequence", 0, fileName));
    return true;
}

// Places the visuals in the creature's area; answers how many stand there.
int32_t PlaceUnattached(const Settings& settings, CGameSprite& creature, int32_t sequenceCount)
{
    // The sequence key comes from the file: a first sequence outside the
    // image (or one that overflows) makes nothing.
    const int64_t first = int64_t{settings.sequence} * settings.visualCount;
    // The product is formed in 64 bits so a huge key cannot wrap into range. With "M" and sequence
    // 3 the first is 6, so the image needs at least 8 sequences.
    if (first < 0 || first + settings.visualCount > sequenceCount)
        return 0;
    // A pair shares the image's sequences: 18 sequences with "M" give 9 for each visual, which
    // SetFacings shows as 16 mirrored directions.
    const int32_t sequencesPerVisual = sequenceCount / settings.visualCount;
    int32_t placed = 0;
    for (int32_t i = 0; i < settings.visualCount; ++i) {
        auto* pVisual = new CSpellVisualCell(settings.cell, settings.clip, settings.renderCode, 0,
                                             settings.translucency, settings.endMode);
        pVisual->m_pMainCell->SetSequence(static_cast<uint16_t>(first + i));
        // Modes 2 and 3 repeat, so they get an absolute end tick counted from the present game
        // time.
        if (settings.endMode != 1)
            pVisual->endTime = GameTime() + kLifetimeTicks;
        if (settings.endMode == 3)
            pVisual->repeatCount = static_cast<uint32_t>(settings.loopCount);
        SetFacings(*pVisual, sequencesPerVisual);
        pVisual->SetFacing(creature.m_direction);
        // In a pair the first visual goes to the front list and the second to the back list; the
        // "B" setting matters for a single visual.
        const bool behind = settings.visualCount == 2 ? i == 1 : settings.behind != 0;
        // A visual that cannot be placed has deleted itself.
        if (pVisual->PlaceInArea(creature.GetArea(), creature.m_pos, creature.m_height,
                                 behind ? CGameObject::LIST_BACK : CGameObject::LIST_FRONT, CResourceName(), 0, 0,
                                 1))
            ++placed;
    }
    return placed;
}

} // namespace worldeffecttest

int32_t RunVisualEffectTest(int32_t creatureId, int32_t testNumber)
{
    using namespace worldeffecttest;
    Settings settings;
    if (!ReadSettings(kFileName, testNumber, settings))
        return 0;
    CCellImage image(settings.cell);
    const int32_t sequenceCount = image.GetSequenceCount();
    if (sequenceCount <= 0)
        return 0; // no cell animation of the section's name

    CGameObject* pObject = nullptr;
    if (g_pObjectRegistry == nullptr || g_pObjectRegistry->GetShareFast(creatureId, &pObject) !=
                                            CGameObjectRegistry::kDone)
        return 0;
    int32_t made = 0;
    if (auto* pCreature = dynamic_cast<CGameSprite*>(pObject); pCreature != nullptr && pCreature->GetArea() != nullptr) {
        if (settings.attachment == ATTACH_AREA) {
            made = PlaceUnattached(settings, *pCreature, sequenceCount);
        } else {
            // One object serves the pair here, marked by its last argument, so the answer is 1
            // even for "M". Sequence, loop count and translucency are used by the placed kind.
            auto* pVisual = new CSpellVisualCellOffset(settings.cell, static_cast<uint32_t>(settings.renderCode), 255,
                                                       settings.endMode, CSpellVisualCellOffset::NO_KIND,
                                                       settings.visualCount == 2 ? 1 : 0);
            pVisual->wallOcclusion = settings.clip;
            pCreature->AttachVisualEffect(pVisual);
            made = 1;
        }
    }
    // Reached on both the creature and the non-creature path, so a share once taken is given back
    // before the answer.
    g_pObjectRegistry->ReleaseShareFast(creatureId);
    return made;
}

namespace worldeffecttest {

int32_t FirstPartyMember()
{
    CVtxGame* pGame = Game();
    return pGame != nullptr ? pGame->GetFixedCharacterId(0) : -1;
}

} // namespace worldeffecttest

int32_t RunVisualEffectTestOne()
{
    return RunVisualEffectTest(worldeffecttest::FirstPartyMember(), 1);
}

int32_t RunVisualEffectTestTwo()
{
    const int32_t id = worldeffecttest::FirstPartyMember();
    const int32_t made = RunVisualEffectTest(id, 2);
    CGameObject* pObject = nullptr;
    // The test has already released its own share, so the creature is looked up again. The action
    // is added even when no visual was made.
    if (g_pObjectRegistry != nullptr && g_pObjectRegistry->GetShareFast(id, &pObject) == CGameObjectRegistry::kDone) {
        if (auto* pCreature = dynamic_cast<CGameSprite*>(pObject))
            pCreature->AddAction(CScriptAction(113, 0));
        g_pObjectRegistry->ReleaseShareFast(id);
    }
    return made;
}
