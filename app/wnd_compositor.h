// WndCompositor: the base of every screen of the game: key handlers, device keys, network listener.
#pragma once

#include "app/net_listener.h"
#include "framework/lum_compositor.h"

class LumComponent;

// Turns key messages into fourteen virtual key handlers (each takes the application and a
// pressed flag, 1 on key-down and 0 on key-up, and returns non-zero when it handled the key),
// minimises the program on the Talk, End, F18 and Windows keys, steps the device volume on the
// volume keys, and answers WM_LUM_NETPACKAGE by dispatching one queued package. As the network
// listener its defaults record relayed chat lines in the chat history and ignore the rest.
// Holds no data of its own. User-interface thread only.
class WndCompositor : public LumCompositor, public Lum::INetListener {
 public:
  WndCompositor(int id, int x, int y, int width, int height, LumElement* parent);
  ~WndCompositor() override;

  // Always returns 0; results travel through the handled flag.
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;

  virtual int OnOpen(LumApp* app);
  virtual int OnKeyRight(LumApp* app, int pressed);
  virtual int OnKeyLeft(LumApp* app, int pressed);
  virtual int OnKeyUp(LumApp* app, int pressed);
  virtual int OnKeyDown(LumApp* app, int pressed);
  virtual int OnKeyAction(LumApp* app, int pressed);
  virtual int OnSoftKeyLeft(LumApp* app, int pressed);
  virtual int OnSoftKeyRight(LumApp* app, int pressed);
  virtual int OnKeyDelete(LumApp* app, int pressed);
  virtual int OnKeyTab(LumApp* app, int pressed);
  // On key-up minimises the program; returns 1.
  virtual int OnKeyWindows(LumApp* app, int pressed);
  virtual int OnKeyEscape(LumApp* app, int pressed);
  // On key-down: one device volume step (10922) up or down, the click sound, and the new level
  // (the AND of both channels, in percent) stored in the options; 1. On key-up: 0.
  virtual int OnVolumeUp(LumApp* app, int pressed);
  virtual int OnVolumeDown(LumApp* app, int pressed);

  // Records a relayed chat line (type 6, relay code 1) in the application's chat history; 0.
  int OnNetMessage(Lum::LumNetClient* client, NetMessage* message) override;
  int OnNetError(Lum::LumNetClient* client, NetError* error) override;
  int OnNetInformation(Lum::LumNetClient* client, NetInformation* information) override;

  // Focus navigation hooks: screens call them, and in this game none of them does anything.
  int SetFocusItem(LumComponent* component) { (void)component; return 0; }
  int SelectItem(int opening, int layer) { (void)opening; (void)layer; return 0; }
  bool HasFocusNavigation() const { return false; }
  LumComponent* GetFocusItem() const { return nullptr; }
  void MoveFocus(int step) { (void)step; }
  void AddFocusItem(LumComponent* component, int flag) { (void)component; (void)flag; }
  void PrepareFocusItem(LumComponent* component, const char* highlightImage) { (void)component; (void)highlightImage; }
  void FinishFocusItem(LumComponent* component, const char* highlightFont) { (void)component; (void)highlightFont; }
  void AddFocusGroupItem(LumComponent* component) { (void)component; }
  void AddFilterGroupItem(LumComponent* component) { (void)component; }
  void CloseFocusGroup() {}
  void CloseFilterGroup() {}

  // The volume step of the volume keys (one sixth of the 16-bit range).
  static constexpr DWORD kVolumeStep = 10922;
  // The private message that asks for the close request.
  static constexpr UINT kCloseRequestMessage = 0x3FF;

 private:
  int HandleKey(LumApp* app, WPARAM key, int pressed, int* handled);
};

// The application's active screen followed through its modal children to the innermost one;
// null without an active screen. The owner of message boxes that network handlers open.
LumCompositor* GetTopmostScreen();

// The volume option of a device volume word: the AND of its two 16-bit channels in percent.
int K7VolumePercent(DWORD volume);
