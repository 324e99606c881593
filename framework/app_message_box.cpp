// AppMessageBox: a dialog with a text, an icon, a progress animation and image buttons whose id is the result.
#include "framework/app_message_box.h"

#include <cstdarg>

#include "framework/app_button.h"
#include "framework/app_image.h"
#include "framework/app_image_animation.h"
#include "framework/app_text.h"
#include "framework/lum_app.h"
#include "framework/lum_layer.h"
#include "framework/lum_messages.h"
#include "framework/lum_skin.h"

// Fills a modal dialog with components found again by id, and turns a button click into the
// dialog's result. AddButton records a button's key in m_keyMap; OnMessage looks a pressed key up
// there and passes it to that button, whose click notification reaches OnButtonNotify and ends the
// dialog with the button id. Text, icon and animation have one fixed id each, so setting them
// again reuses or replaces the component.
AppMessageBox::AppMessageBox(int id, int x, int y, int width, int height, int style, LumCompositor* parent)
    : AppDialog(id, x, y, width, height, parent), m_style(style) {}

AppMessageBox::~AppMessageBox() {
  // This body runs before the base destructors, so the animation can still be found by its id.
  AppImageAnimation* animation = GetAnimation();
  if (animation && animation->IsRunning())
    animation->Stop();
  m_keyMap.clear();
}

AppImageAnimation* AppMessageBox::GetAnimation() {
  // The cast is unchecked: no button or other component may be given kAnimationId.
  return static_cast<AppImageAnimation*>(GetComponent(kAnimationId));
}

// Static, so the object comes in as box, the pointer AddButton gave to SetHandler.
int AppMessageBox::OnButtonNotify(void* box, LumApp* app, LumComponent* button, int code) {
  (void)app;
  if (code == LUMN_CLICKED)
    static_cast<AppMessageBox*>(box)->EndModal(button->GetId(), true);
  return 1;
}

bool AppMessageBox::AddButton(int id, int x, int y, AppButtonDesc desc) {
  // The key is checked before anything is created, so a refused button leaves no component behind.
  // Key 0 skips the map, so several buttons can go without a key.
  if (desc.key != 0) {
    if (m_keyMap.count(desc.key))
      return false;
    m_keyMap[desc.key] = id;
  }
  int w = 0;
  int h = 0;
  desc.skin->GetImageBits(desc.normal, &w, &h);
  auto* button = new AppButton(id, x, y, w, h, this);
  button->SetNormalImage(desc.skin->GetImage(desc.normal));
  LuSurface* pressed = desc.skin->GetImage(desc.pressed);
  button->SetPressedImage(pressed);
  button->SetFocusImage(pressed);
  COLORREF key = 0xFFFFFFFF;
  desc.skin->GetTransparentColor(desc.normal, &key);
  button->SetTransparentColor(key);
  button->SetHandler(this, &AppMessageBox::OnButtonNotify);
  AddComponent(kButtonLayer, button);
  return true;
}

int AppMessageBox::OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) {
  (void)app;
  if (msg != WM_KEYDOWN && msg != WM_KEYUP)
    return 0;
  auto it = m_keyMap.find(static_cast<int>(wparam));
  if (it == m_keyMap.end())
    return 0;
  *handled = 1;
  // Whatever key was mapped, the button receives VK_RETURN, for both the down and the up message.
  // A mapped key counts as handled even if its button is no longer found.
  if (LumComponent* button = GetComponent(it->second))
    button->SendMessage(msg, VK_RETURN, lparam, nullptr);
  return 0;
}

void AppMessageBox::SetIcon(int x, int y, LumSkin* skin, const char* entry) {
  if (LumComponent* old = GetComponent(kIconId)) {
    // Detached before it is deleted, so the box keeps no pointer to it.
    RemoveComponent(old);
    delete old;
  }
  int w = 0;
  int h = 0;
  skin->GetImageBits(entry, &w, &h);
  auto* icon = new AppImage(kIconId, x, y, w, h, skin->GetImage(entry), this);
  COLORREF key = 0xFFFFFFFF;
  skin->GetTransparentColor(entry, &key);
  icon->SetTransparentColor(key);
  AddComponent(kIconLayer, icon);
}

void AppMessageBox::SetText(int x, int y, int width, int height, const WCHAR* text, COLORREF colour, UINT format) {
  // Same inclusive corners as AppText's constructor works out, so a reused label gets the
  // rectangle a new one would: x 10 and width 180 give 10 to 189.
  RECT rect{x, y, x + width - 1, y + height - 1};
  auto* label = static_cast<AppText*>(GetComponent(kTextId));
  if (label) {
    label->SetRect(&rect);
  } else {
    label = new AppText(kTextId, x, y, width, height, this);
    AddComponent(kTextLayer, label);
  }
  label->SetText(text);
  label->SetColor(colour);
  label->SetAlignment(format);
}

void AppMessageBox::ChangeText(const WCHAR* text, COLORREF colour, UINT format) {
  auto* label = static_cast<AppText*>(GetComponent(kTextId));
  if (!label)
    return;
  label->SetText(text);
  // Only the value with all bits set means keep; 0 is a real colour, black, and is applied.
  if (colour != 0xFFFFFFFF)
    label->SetColor(colour);
  if (format != 0xFFFFFFFF)
    label->SetAlignment(format);
}

void AppMessageBox::SetAnimation(int x, int y, LumSkin* skin, int intervalMs, int count, ...) {
  RemoveAnimation();
  // At least one name must follow even for a count of 0, since the loop has to create the
  // animation used after it.
  if (count < 1)
    count = 1;
  va_list names;
  va_start(names, count);
  AppImageAnimation* animation = nullptr;
  for (int i = 0; i < count; ++i) {
    const char* name = va_arg(names, const char*);
    // The first entry sets the size and transparent colour for all frames.
    if (!animation) {
      int w = 0;
      int h = 0;
      skin->GetImageBits(name, &w, &h);
      animation = new AppImageAnimation(kAnimationId, x, y, w, h, this);
      COLORREF key = 0xFFFFFFFF;
      skin->GetTransparentColor(name, &key);
      animation->SetTransparentColor(key);
    }
    animation->AddFrame(skin->GetImage(name));
  }
  va_end(names);
  animation->SetInterval(intervalMs);
  AddComponent(kAnimationLayer, animation);
}

bool AppMessageBox::StartAnimation() {
  AppImageAnimation* animation = GetAnimation();
  return animation ? animation->Start() : false;
}

bool AppMessageBox::StopAnimation() {
  AppImageAnimation* animation = GetAnimation();
  return animation ? animation->Stop() : false;
}

void AppMessageBox::RemoveAnimation() {
  AppImageAnimation* animation = GetAnimation();
  if (!animation)
    return;
  RemoveComponent(animation);
  // The animation's destructor kills its timer, so a running one needs no Stop first.
  delete animation;
}
