// The animation data (INI resource type 2050) as the character animation
// reads it: the game loads the text, and character animations are built
// from the sections of three ids (a plain one, one with a negative section
// name and one with the luminance bit), turned through every facing of
// every sequence with a cell, stepped, asked for every sequence code, and
// rebuilt for another id. A stem longer than seven characters is the
// reader's assertion.
#include "FuzzResources.h"

#include "animation/zvanimation.h"
#include "game/CVtxGame.h"

#include "fixtures/AnimationData.h"
#include "fixtures/CellSheet.h"

#include <memory>

namespace {

// Every sequence code the creatures ask for, with the sounds and frames of
// the data (no object: nothing is queued).
void AskEveryCode(CGameAnimationTypeZorvanthelCharacter& anim)
{
    for (int16_t code = 0; code <= 80; ++code) {
        anim.SetSequence(code, -1);
        anim.IsFootstepFrame(code & 1);
    }
}

void TurnAndStep(CGameAnimationTypeZorvanthelCharacter& anim)
{
    for (int16_t s = 0; s < CGameAnimationTypeZorvanthelCharacter::SEQUENCE_COUNT; ++s) {
        if (anim.m_cells[s] == nullptr)
            continue;
        anim.m_currentSequence = s;
        for (int16_t d = 0; d < 16; ++d) {
            anim.SetDirection(d);
            if (anim.GetCurrentCell() == nullptr)
                continue;
            anim.NextFrame();
            RECT rFrame{};
            POINT ptCentre{};
            anim.GetCurrentFrameBounds(rFrame, ptCentre, 0);
            anim.IsSequenceEnd();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool allowed = [] {
        fuzz::AllowDataAssertion("zvanimation.cpp", "cell stem longer than 7");
        return true;
    }();
    (void)allowed;
    fuzz::ResourceBench& bench = fuzz::ResourceBench::Get();
    static const bool installed = [&bench] {
        // The cells a stem of "FUZ" names.
        bench.Folder().WriteFile("override/FUZB.bam", fixtures::CellSheet(9, 2).Bytes());
        bench.Folder().WriteFile("override/FUZE.bam", fixtures::CellSheet(9, 2, 1).Bytes());
        return true;
    }();
    (void)installed;
    bench.WriteResource(2050, fuzz::Bytes(data, size));
    CKelvorDravek& app = bench.App();
    auto game = std::make_unique<CVtxGame>();
    app.m_pVtxGame = game.get();
    game->m_resourceData.LoadFromResource("FUZZ");
    const BYTE colors[7] = {};
    for (int32_t mirror : {1, 0}) {
        g_bSpriteMirror.store(mirror);
        for (uint16_t id : {uint16_t(0xE032), uint16_t(0x5032), uint16_t(0xE832)}) {
            fuzz::RunInput([&] {
                CGameAnimationTypeZorvanthelCharacter anim(id, colors, 3);
                TurnAndStep(anim);
                AskEveryCode(anim);
                anim.SetNewAnimation(0xE033);
                TurnAndStep(anim);
                AskEveryCode(anim);
                anim.SetColorEffectAll(1, 0x102030, 4);
                anim.ResetColorEffects();
            });
        }
    }
    g_bSpriteMirror.store(1);
    app.m_pVtxGame = nullptr;
    return 0;
}

void fuzz::MakeSeeds(Seeds& seeds)
{
    using fixtures::AnimationData;
    AnimationData full;
    full.Animation(0xE032).Scales("2.5", "4").Bestiary(12).Footsteps({1, 3}, {0, 2, 4, 6}).WeaponRange(9);
    for (int s = 0; s < AnimationData::NamedSequences; s += 3)
        full.Stem(s, "FUZ").Sounds(s, "SNDA,SNDB; SNDC //rest SNDD").SoundFrame(s, s % 4);
    full.Stem(20, "FUZ").Stem(21, "XXXXXXXX").Sounds(20, "XXXXXXXX");
    full.Animation(0x5032).Stem(5, "FUZ").Stem(21, "FUZ");
    full.Animation(0xE033).Stem(21, "FUZ").Scales("1", "x");
    seeds.push_back(full.Text());
    AnimationData odd;
    odd.Animation(0xE032).Stem(20, "").Sounds(0, "\t,;,").Sounds(1, "A B C D E F G").SoundFrame(2, -5);
    odd.Set("weapon_clown_range", "-900").Set("bestiary", "70000");
    seeds.push_back(odd.Text());
}
