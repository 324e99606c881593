// The framework's window messages, notification codes and reserved timer ids.
#pragma once

#include "platform/window.h"

// Window messages in the private range; 0x406, 0x407 and 0x411 to 0x419 are unused.
#define WM_LUM_OPEN 0x401          // lparam: Open's parent screen or 0; RunModal: 0
#define WM_LUM_SHOWN 0x402         // lparam: the parent screen or 0
#define WM_LUM_CLOSE 0x403         // the close request travelling up the screen chain
#define WM_LUM_DEACTIVATE 0x404    // the screen stops being active
#define WM_LUM_NOTIFY 0x405        // wparam MAKELONG(component id, code), lparam the component
#define WM_LUM_SETFOCUS 0x408      // component: set handled to accept; screen: program resumed
#define WM_LUM_KILLFOCUS 0x409     // focus lost; screen: program suspended
#define WM_LUM_MOUSELEAVE 0x40A
#define WM_LUM_MOUSEENTER 0x40B
#define WM_LUM_KEYBOARDCHAR 0x40C  // wparam one UTF-16 code, lparam 1
#define WM_LUM_PENDINGCHAR 0x40D   // wparam 0: show the character before the caret as pending
#define WM_LUM_TIMER 0x40E         // wparam element timer id, lparam tick count
#define WM_LUM_IDLE 0x40F          // wparam idle count from 0; answered by LumApp::OnIdle
#define WM_LUM_ADDED 0x410         // wparam the layer, lparam the layer's owner
#define WM_LUM_NETPACKAGE 0x41A    // a network package is queued
#define WM_LUM_CHILDOPEN 0x41B     // lparam the child screen
#define WM_LUM_CHILDCLOSE 0x41C    // wparam 1 at the end of a modal loop, 0 from Close
#define WM_LUM_ROTATE 0x41D        // wparam the new rotation code 0, 1 or 2

// Notification codes (high word of WM_LUM_NOTIFY's wparam, or a handler's code).
#define LUMN_CLICKED 3
#define LUMN_CHANGED 10
#define LUMN_ZONEDOWN 3
#define LUMN_ZONEUP 4
#define LUMN_ZONEMOVE 5

// Function timer of the input macro player.
#define LUM_TIMER_MACRO 12347

// Message ranges that the element tree routes as pointer and key input.
inline bool LumIsPointerMessage(UINT msg) {
  return msg >= 0x200 && msg <= 0x20D;
}
inline bool LumIsKeyMessage(UINT msg) {
  return (msg >= 0x100 && msg <= 0x108) || msg == 0x312;
}
