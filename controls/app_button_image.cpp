// AppButtonImage: a push button that also draws an icon of its state over the state image.
#include "controls/app_button_image.h"

#include "framework/lu_surface.h"
#include "framework/lum_painter.h"

// Adds one icon to the button's own picture, chosen from the button's state when DrawOverlay is
// called.
AppButtonImage::AppButtonImage(int id, int x, int y, int width, int height, LumElement* parent)
    : AppButton(id, x, y, width, height, parent) {}

void AppButtonImage::SetIconPosition(int x, int y) {
  m_iconX = x;
  m_iconY = y;
}

int AppButtonImage::Draw(Lum::LumPainter* painter) { return AppButton::Draw(painter); }

void AppButtonImage::DrawOverlay(Lum::LumPainter* offscreen) {
  // Disabled outranks pressed, and pressed outranks highlighted. A highlighted button without a
  // focus image borrows the pressed icon.
  LuSurface* icon = m_normalIcon;
  if (IsDisabled())
    icon = m_disabledIcon;
  else if (m_pressed)
    icon = m_pressedIcon;
  else if (m_highlighted)
    icon = m_focusImage ? m_focusIcon : m_pressedIcon;
  // A state without an icon shows none; the normal icon does not fill in.
  if (!icon)
    return;
  offscreen->Blit(m_iconX, m_iconY, icon->GetWidth(), icon->GetHeight(), icon, 0, 0, m_iconKey, 100, 1);
}
