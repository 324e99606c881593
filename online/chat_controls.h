// ChatControls: the controls that the chat screen, its phrase screens and its smiley picker share.
#pragma once

#include "platform/win_types.h"

class AppButton;
class AppKeyboard;
class AppShapeRichEdit;
class AppShapeRichTextListBox;
class LumCompositor;

namespace ChatControls {

// The chat's text colour and the colour of selected text, RGB(124, 67, 33) and RGB(242, 233, 122).
constexpr COLORREF kTextColour = 0x21437C;
constexpr COLORREF kSelectedTextColour = 0x7AE9F2;

// A bottom-row button on "wndMainMenuButton" with the fonts "MM", "MM_HL" and "MM_Dis" and the
// DrawText format, added to the screen's layer.
AppButton* AddTextButton(LumCompositor* screen, int layer, int id, int x, int y, const WCHAR* caption, UINT format);
// A button at the main skin place and size of `placeEntry` showing `normal` and `pressed`, with
// the transparent colour of `placeEntry`.
AppButton* AddSkinButton(LumCompositor* screen, int layer, int id, const char* placeEntry, const char* normal,
                         const char* pressed);
// The chat text edit: Arial 14, the chat colours and margins, every smiley of the options
// registered, at most 20 characters typed.
AppShapeRichEdit* AddTextEdit(LumCompositor* screen, int layer, int id, int x, int y);
// A rich-text list of the smiley skin in Arial 12 with every smiley of the options registered.
AppShapeRichTextListBox* AddList(LumCompositor* screen, int layer, int id, int x, int y, int width, int height,
                                 int selectionMode, int lineHeight);
// Up and down scroll buttons of a list in its own coordinates; `down` names the down image.
void AddScrollButtons(AppShapeRichTextListBox* list, int upX, int upY, int downX, int downY, const char* down,
                      const char* downPressed);
// The on-screen keyboard at (7, 199), shown or hidden.
AppKeyboard* AddKeyboard(LumCompositor* screen, int layer, int id, bool visible);

}  // namespace ChatControls
