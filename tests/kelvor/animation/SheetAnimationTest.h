// What the sheet-based creature animation tests share: a game whose cell
// sheets, colour-variant bitmaps and "MPALETTE" the test writes into the
// override folder, the display mode's surfaces in memory to draw into through
// a viewport, and Sprite Mirror set per test before an animation is built.
#pragma once

#include "animation/ObjAnimation.h"
#include "area/Vantorix.h"
#include "crt/Crt.h"

#include "dravek/TestDisplayMode.h"
#include "fixtures/BitmapWriter.h"
#include "fixtures/CellSheet.h"
#include "fixtures/GradientBitmapWriter.h"
#include "kelvor/creature/CreatureGameTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class SheetAnimationTest : public CreatureGameTest {
protected:
    using Files = std::vector<std::pair<std::string, std::string>>;

    static constexpr DWORD kBack = 0xFFFFFF;
    static constexpr POINT kPosition = {200, 200};

    void SetUp() override
    {
        CreatureGameTest::SetUp();
        m_savedMirror = g_bSpriteMirror.load();
        g_bSpriteMirror.store(1);
        m_app->m_display.m_currentBitDepth = 32;
        m_app->m_display.SetCurrentDisplayMode(&m_mode);
        m_mode.Fill([](int, int) { return kBack; });
        m_view.displayMode = &m_mode;
        m_view.viewRect = {0, 0, 640, 480};
    }
    void TearDown() override
    {
        m_app->m_display.SetCurrentDisplayMode(nullptr);
        g_bSpriteMirror.store(m_savedMirror);
        CreatureGameTest::TearDown();
    }

    // A gradient image of 20 rows: row v runs from Gradient(v, 0) to
    // Gradient(v, 11).
    static fixtures::GradientBitmapWriter Gradients()
    {
        fixtures::GradientBitmapWriter writer(12);
        for (int v = 0; v < 20; ++v)
            writer.AddGradient(0x00100000u * uint32_t(v) + 0x000008u, 0x00001000u * uint32_t(v) + 0x0000F0u);
        return writer;
    }

    // Writes the cells and bitmaps and "MPALETTE", indexes the folder and
    // binds the game's gradient image to it.
    void Install(const Files& cells, const Files& bitmaps = {})
    {
        for (const auto& f : cells)
            m_dir.WriteFile("override/" + f.first + ".bam", f.second);
        Files all = bitmaps;
        all.emplace_back("MPALETTE", Gradients().Bytes());
        InstallFiles("bmp", all);
        m_game->m_masterPalette.SetResRef(CResourceName("MPALETTE"));
    }

    // An 8-bit colour-variant bitmap whose palette gives indices 2 and 3
    // (the cell sheets' body and edge) the colours asked for.
    static std::string VariantBitmap(uint32_t body, uint32_t edge)
    {
        return fixtures::BitmapWriter(2, 2, 8).SetPalette({0x0000FF00, 0, body, edge}).Bytes();
    }

    std::unique_ptr<CGameAnimationType> Make(uint16_t nAnimationId, uint16_t nFacing = 0)
    {
        return std::unique_ptr<CGameAnimationType>(CGameAnimationType::Create(nAnimationId, m_colors, nFacing, nullptr));
    }

    // Draws the current frame at kPosition as the creature's draw does; the
    // frame's screen rectangle.
    RECT Draw(CGameAnimationType& anim, uint8_t nTranslucent = 0, COLORREF rgbTint = 0xFFFFFF)
    {
        RECT rFrame{};
        POINT ptCentre{};
        anim.GetCurrentFrameBounds(rFrame, ptCentre, 0);
        RECT rScreen{};
        anim.CalculateFrameRect(rScreen, kPosition, ptCentre, 0, rFrame.right, rFrame.bottom);
        anim.Render(&m_view, &m_mode, 0, rFrame, kPosition, ptCentre, 0, rgbTint, rScreen, 0, FALSE, 0,
                    nTranslucent);
        return rScreen;
    }

    // The frame's size, which tells the sheet (height) and cycle (width).
    static SIZE FrameSize(CGameAnimationType& anim)
    {
        RECT rFrame{};
        POINT ptCentre{};
        anim.GetCurrentFrameBounds(rFrame, ptCentre, 0);
        return SIZE{rFrame.right, rFrame.bottom};
    }
    static LONG SheetHeight(int sheet, bool east) { return fixtures::CellSheet::Height(fixtures::CellSheet::SheetTag(sheet, east), 0); }

    // The blend of the cell renderer at a level (256 keeps the destination).
    static DWORD Blend(DWORD s, DWORD d, uint32_t t)
    {
        DWORD out = 0;
        for (int k = 0; k < 24; k += 8)
            out |= ((((s >> k) & 0xFFu) * (256u - t) + ((d >> k) & 0xFFu) * t) >> 8) << k;
        return out;
    }

    uint8_t m_colors[7] = {1, 2, 3, 4, 5, 6, 7};
    int32_t m_savedMirror = 1;
    dravektest::ImageMode m_mode{32, 640, 480};
    CVantorix m_view;
};
