// The character generation screen's own controls (layout "GUICG"), built by
// the control factory through CVtxScreenCreateChar::CreateLayoutControl:
// panel 0 holds accept (0), cancel (1), the labels 2..10, the raise (odd)
// and lower (even) buttons 11..22 and the picture (35); panel 1, the
// message pop-up, its two buttons (1, 2). Every control reaches the screen
// through the application object.
#pragma once

#include "charscreens/VtxScreenCharacter.h"
#include "ui/DkUIControls.h"

#include <cstdint>

class CVtxScreenCreateChar;

// Finishes the character (the screen's accept).
class CUIControlButtonCharGenAccept : public CUIControlPushButton {
public:
    CUIControlButtonCharGenAccept(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharGenAccept() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// Asks whether to give the character up; a click at a negative point (the
// confirmation's yes) gives it up at once.
class CUIControlButtonCharGenCancel : public CUIControlPushButton {
public:
    CUIControlButtonCharGenCancel(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharGenCancel() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};

// An ability's name (labels 2..7) or one of the three further labels
// (8..10, which take their texts from the talk table). Draws only its
// text; the pointer over it or a press shows the ability's help with its
// limits.
class CUIControlButtonCharGenAbilityLabel : public CUIControlHoverButton {
public:
    enum : COLORREF { FontColorFirst = 0x31B6AD, FontColorSecond = 0x283008 };
    // The texts of labels 8, 9 and 10.
    static constexpr DWORD kFirstFurtherText = 5025;

    CUIControlButtonCharGenAbilityLabel(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharGenAbilityLabel() override;
    // The text centred in the rectangle: pressed in the font's pressed
    // style, disabled tinted grey.
    void Render(BOOL bForce) override;
    void OnHover() override;
};

// Raises (odd id) or lowers (even id) one ability a step at the press and
// while held; the press then shows the help of the new value with its
// limits.
class CUIControlButtonCharGenAbilityAdjust : public CUIControlRepeatButton {
public:
    CUIControlButtonCharGenAbilityAdjust(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharGenAbilityAdjust() override;
    void OnLButtonDown(int32_t x, int32_t y) override;
    // One step.
    void OnHeld() override;
};

// The character's picture: a bitmap drawn over the control's rectangle.
class CUIControlButtonCharGenPicture : public CUIControlPushButton {
public:
    CUIControlButtonCharGenPicture(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharGenPicture() override;
    // Draws the bitmap named by SetPicture, clipped to the control; nothing
    // without a name or when the bitmap cannot be drawn.
    void Render(BOOL bForce) override;
    void OnLButtonClick(int32_t x, int32_t y) override;

    // Nothing when unchanged; else stores the bitmap's name and redraws.
    void SetPicture(const CResourceName& cName);

    CResourceName m_picture;
};

// Buttons 1 and 2 of the message pop-up: on a notice button 2 closes it;
// on a confirmation button 1 closes it and gives the character up, button
// 2 closes it.
class CUIControlButtonCharGenPopup : public CUIControlPushButton {
public:
    enum : COLORREF { FontColorFirst = 0xFFFFFF, FontColorSecond = 0x763853 };

    CUIControlButtonCharGenPopup(CUILayoutPanel* pPanel, const uint8_t* pRecord);
    ~CUIControlButtonCharGenPopup() override;
    void OnLButtonClick(int32_t x, int32_t y) override;
};
