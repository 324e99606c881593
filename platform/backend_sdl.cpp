// The desktop backend: an SDL2 window showing the frame buffer scaled up, mouse as stylus, keys.
#include "platform/backend.h"

#include "platform/clock.h"
#include "platform/display.h"
#include "platform/wide_string.h"
#include "platform/window.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bg::backend {

namespace {

// Keys of the handheld on the desktop keyboard (the README lists them).
UINT MapKey(SDL_Keycode key) {
  switch (key) {
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_F1: return VK_F1;         // left soft key
    case SDLK_F2: return VK_F2;         // right soft key
    case SDLK_F3: return VK_F3;         // Talk
    case SDLK_F4: return VK_F4;         // End
    case SDLK_F6:
    case SDLK_PAGEUP: return VK_F6;     // volume up
    case SDLK_F7:
    case SDLK_PAGEDOWN: return VK_F7;   // volume down
    case SDLK_HOME: return VK_LWIN;     // the Windows (Home) key
    default: break;
  }
  // SDL's codes for letters and digits are their ASCII characters, lower case for letters, while
  // the virtual keys use capitals: SDLK_c is 2 past SDLK_a and gives 'C'.
  if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
  if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
  // 0 means no such key; Translate then posts nothing.
  return 0;
}

// Characters that WM_CHAR carries for keys without text input.
WCHAR ControlChar(UINT vk) {
  // SDL sends no text event for these keys, so Translate posts their characters itself. Space is
  // left out because it arrives as SDL_TEXTINPUT and would otherwise be delivered twice.
  switch (vk) {
    case VK_RETURN: return 13;
    case VK_BACK: return 8;
    case VK_ESCAPE: return 27;
    case VK_TAB: return 9;
    default: return 0;
  }
}

int ReadScale() {
  const char* s = std::getenv("BACKGAMMON_WINDOW_SCALE");
  if (s == nullptr) return 2;
  char* end = nullptr;
  const long v = std::strtol(s, &end, 10);
  // The whole string must be a number: end != s rejects an empty value and *end == 0 rejects
  // trailing characters. "3" gives 3, while "3x" and "9" give the message and 2.
  if (end != s && *end == 0 && v >= 1 && v <= 8) return static_cast<int>(v);
  std::fprintf(stderr, "desktop backend: BACKGAMMON_WINDOW_SCALE \"%s\" is not a whole number from 1 to 8, using 2\n", s);
  return 2;
}

// A variable set to an empty value counts as not set.
bool IsSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != 0;
}

// Owns the SDL window, renderer and texture, which OnShow creates and CloseWindow destroys. A
// frame passes from the display's pixels through m_shadow to the texture in Present, and from
// there to the window in PresentNow, at once or at the next PumpEvents. Input goes the other way:
// PumpEvents hands each SDL event to Translate, which posts it through bg::input.
// MakeDesktopBackend must have started the SDL subsystems first; the destructor gives them back.
class DesktopBackend final : public Backend {
 public:
  DesktopBackend() = default;
  ~DesktopBackend() override {
    // The window objects must go before the video subsystem they belong to.
    CloseWindow();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  Kind GetKind() const override { return Kind::Desktop; }

  void SetIcon(HWND, const BYTE* png, size_t size) override {
    // There is no window before OnShow, so an icon given earlier is dropped.
    if (m_window == nullptr) return;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png, size)) {
      std::fprintf(stderr, "desktop backend: the window icon is not a PNG picture: %s\n", image.message);
      return;
    }
    // Set between the two read steps, so that libpng converts whatever the picture holds to 4
    // bytes a pixel, the layout the surface below expects.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
      std::fprintf(stderr, "desktop backend: the window icon cannot be read: %s\n", image.message);
      png_image_free(&image);
      return;
    }
    // The surface borrows the pixels instead of copying them, so the vector must outlive
    // SDL_FreeSurface.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(image.width),
                                                              static_cast<int>(image.height), 32,
                                                              static_cast<int>(image.width) * 4, SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(m_window, surface);
    SDL_FreeSurface(surface);
  }

  void OnShow(HWND, const std::u16string& title) override {
    // Later calls change nothing. This also holds after a renderer or texture failed: the window
    // stays, and Present returns early because there is no texture.
    if (m_window != nullptr) return;
    m_scale = ReadScale();
    m_width = bg::display::GetWidth();
    m_height = bg::display::GetHeight();
    // PumpEvents and Present compare against this id and do nothing on other threads.
    m_thread = std::this_thread::get_id();
    m_window = SDL_CreateWindow(bg::ToUtf8(title).c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, m_width * m_scale,
                                m_height * m_scale, SDL_WINDOW_SHOWN);
    if (m_window == nullptr) {
      std::fprintf(stderr, "desktop backend: SDL_CreateWindow failed: %s\n", SDL_GetError());
      return;
    }
    m_renderer = SDL_CreateRenderer(m_window, -1, 0);
    if (m_renderer == nullptr) m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    if (m_renderer == nullptr) {
      std::fprintf(stderr, "desktop backend: SDL_CreateRenderer failed: %s\n", SDL_GetError());
      return;
    }
    // The texture has the size of the screen, not of the window, and its 16-bit format matches the
    // frame buffer, so rows are uploaded without conversion. Scaling is left to PresentNow.
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, m_width, m_height);
    if (m_texture == nullptr) {
      std::fprintf(stderr, "desktop backend: SDL_CreateTexture failed: %s\n", SDL_GetError());
      return;
    }
    // Shadow and texture both start as zeros. They must agree from the start, because Present
    // uploads only what differs from the shadow.
    m_shadow.assign(static_cast<size_t>(m_width) * m_height, 0);
    SDL_UpdateTexture(m_texture, nullptr, m_shadow.data(), m_width * 2);
    SDL_StartTextInput();
    m_needPresent = true;
    PresentNow();
  }

  void OnMinimize(HWND) override {
    if (m_window != nullptr) SDL_MinimizeWindow(m_window);
  }

  void OnRaise(HWND) override {
    if (m_window == nullptr) return;
    SDL_RestoreWindow(m_window);
    SDL_RaiseWindow(m_window);
  }

  void OnDestroy(HWND) override { CloseWindow(); }

  void PumpEvents() override {
    if (m_window == nullptr || std::this_thread::get_id() != m_thread) return;
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) Translate(e);
    // Draws once after all waiting events, which covers both a frame Present held back and an
    // exposed window.
    if (m_needPresent) PresentNow();
  }

  DWORD GetPollInterval() const override { return m_window != nullptr ? 10 : 0; }

  // Uploads the changed rectangle of the frame buffer; shows it at most every 8 ms (the rest
  // is shown by the next pump of the message queue).
  void Present() override {
    if (m_texture == nullptr || std::this_thread::get_id() != m_thread) return;
    // Shadow and texture keep the size read in OnShow. With another screen size the row offsets
    // below would be wrong, so the frame is skipped.
    if (bg::display::GetWidth() != m_width || bg::display::GetHeight() != m_height) return;
    const uint16_t* pixels = bg::display::GetPixels();
    // The start values make an empty box: the first changed row replaces left and right through
    // min and max, and top < 0 means that nothing changed.
    int top = -1, bottom = -1, left = m_width, right = -1;
    for (int y = 0; y < m_height; ++y) {
      const uint16_t* row = pixels + static_cast<size_t>(y) * m_width;
      const uint16_t* old = m_shadow.data() + static_cast<size_t>(y) * m_width;
      if (std::memcmp(row, old, static_cast<size_t>(m_width) * 2) == 0) continue;
      if (top < 0) top = y;
      bottom = y;
      // The row is known to differ somewhere, so both scans stop at a differing pixel and need no
      // bounds check.
      int l = 0;
      while (row[l] == old[l]) ++l;
      int r = m_width - 1;
      while (row[r] == old[r]) --r;
      // If row 10 changed in columns 5 to 20 and row 12 in columns 3 to 8, the box is columns 3 to
      // 20 and rows 10 to 12, which is 18 by 3 pixels.
      left = std::min(left, l);
      right = std::max(right, r);
    }
    if (top < 0) return;
    // Copying the box is enough to make the shadow equal to the frame again, since nothing outside
    // it differs.
    for (int y = top; y <= bottom; ++y)
      std::memcpy(m_shadow.data() + static_cast<size_t>(y) * m_width + left, pixels + static_cast<size_t>(y) * m_width + left,
                  static_cast<size_t>(right - left + 1) * 2);
    SDL_Rect rect{left, top, right - left + 1, bottom - top + 1};
    // The source starts at the box's corner inside the full-width shadow, so the pitch is that of
    // a whole row, 2 bytes a pixel, and not that of the box.
    SDL_UpdateTexture(m_texture, &rect, m_shadow.data() + static_cast<size_t>(top) * m_width + left, m_width * 2);
    m_needPresent = true;
    // With the last drawing at 100 ms, a frame at 105 waits and one at 108 is drawn. The unsigned
    // difference stays right when the tick counter wraps.
    if (SDL_GetTicks() - m_lastPresent >= 8) PresentNow();
  }

  int ShowMessageBox(const std::u16string& text, const std::u16string& caption, UINT type) override {
    std::string t = bg::ToUtf8(text), c = bg::ToUtf8(caption);
    std::vector<SDL_MessageBoxButtonData> buttons;
    auto add = [&](int id, const char* label) { buttons.push_back(SDL_MessageBoxButtonData{0, id, label}); };
    // The low four bits of the type select the buttons and the next four the icon. An unknown
    // button set gets a single OK.
    switch (type & 0xF) {
      case MB_OKCANCEL: add(IDOK, "OK"); add(IDCANCEL, "Cancel"); break;
      case MB_ABORTRETRYIGNORE: add(IDABORT, "Abort"); add(IDRETRY, "Retry"); add(IDIGNORE, "Ignore"); break;
      case MB_YESNOCANCEL: add(IDYES, "Yes"); add(IDNO, "No"); add(IDCANCEL, "Cancel"); break;
      case MB_YESNO: add(IDYES, "Yes"); add(IDNO, "No"); break;
      case MB_RETRYCANCEL: add(IDRETRY, "Retry"); add(IDCANCEL, "Cancel"); break;
      default: add(IDOK, "OK"); break;
    }
    // The order of the add calls above matters: Return picks the first button and Escape the last.
    // A lone OK is both, so the flags are combined with |=.
    buttons.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    buttons.back().flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    Uint32 flags = (type & 0xF0) == MB_ICONERROR ? SDL_MESSAGEBOX_ERROR
                   : (type & 0xF0) == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                                     : SDL_MESSAGEBOX_INFORMATION;
    // The data only points to the strings and the button list, which must live until the box
    // closes.
    SDL_MessageBoxData data{flags, m_window, c.c_str(), t.c_str(), static_cast<int>(buttons.size()), buttons.data(), nullptr};
    int answer = 0;
    if (SDL_ShowMessageBox(&data, &answer) != 0) {
      std::fprintf(stderr, "desktop backend: SDL_ShowMessageBox failed: %s\n", SDL_GetError());
      WriteMessageBoxLine(text, caption);
      // A box that cannot be shown is answered as if its first button had been pressed, for
      // example OK or Yes.
      return buttons.front().buttonid;
    }
    // SDL gives -1 when the box closes without a button. That counts as the last button: Cancel
    // for OK/Cancel, No for Yes/No.
    return answer < 0 ? buttons.back().buttonid : answer;
  }

 private:
  // Goes from the texture to the window, because destroying a renderer also frees its textures.
  // The pointers are cleared so that a second call, as from OnDestroy and then the destructor,
  // does nothing.
  void CloseWindow() {
    if (m_texture != nullptr) SDL_DestroyTexture(m_texture);
    if (m_renderer != nullptr) SDL_DestroyRenderer(m_renderer);
    if (m_window != nullptr) SDL_DestroyWindow(m_window);
    m_texture = nullptr;
    m_renderer = nullptr;
    m_window = nullptr;
  }

  void PresentNow() {
    if (m_renderer == nullptr || m_texture == nullptr) return;
    SDL_RenderClear(m_renderer);
    // Without rectangles the whole texture is stretched over the whole window, which does the
    // scaling.
    SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
    SDL_RenderPresent(m_renderer);
    m_lastPresent = SDL_GetTicks();
    m_needPresent = false;
  }

  POINT ToScreen(int x, int y) const {
    // At scale 2 the window point (479, 639) becomes (239, 319) on a 240 by 320 screen. The clamp
    // keeps a drag that leaves the window on the edge: x = -10 gives 0.
    return POINT{std::clamp(x / m_scale, 0, m_width - 1), std::clamp(y / m_scale, 0, m_height - 1)};
  }

  void Translate(const SDL_Event& e) {
    switch (e.type) {
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT) {
          POINT p = ToScreen(e.button.x, e.button.y);
          bg::input::PointerDown(p.x, p.y);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) {
          POINT p = ToScreen(e.button.x, e.button.y);
          bg::input::PointerUp(p.x, p.y);
        }
        break;
      case SDL_MOUSEMOTION:
        // A stylus reports no movement while lifted, so motion counts only with the left button
        // held.
        if (e.motion.state & SDL_BUTTON_LMASK) {
          POINT p = ToScreen(e.motion.x, e.motion.y);
          bg::input::PointerMove(p.x, p.y);
        }
        break;
      case SDL_KEYDOWN: {
        UINT vk = MapKey(e.key.keysym.sym);
        if (vk == 0) break;
        bg::input::KeyDown(vk);
        if (WCHAR c = ControlChar(vk); c != 0) bg::input::Char(c);
        break;
      }
      case SDL_KEYUP: {
        UINT vk = MapKey(e.key.keysym.sym);
        if (vk != 0) bg::input::KeyUp(vk);
        break;
      }
      case SDL_TEXTINPUT:
        // One event can carry several characters. Each UTF-16 unit is posted on its own, so a
        // character beyond 16 bits arrives as two.
        for (char16_t c : bg::FromUtf8(e.text.text)) bg::input::Char(c);
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_GAINED: bg::input::FocusGain(); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: bg::input::FocusLoss(); break;
          // Only marks the window; PumpEvents redraws it from the texture, which still holds the
          // frame.
          case SDL_WINDOWEVENT_EXPOSED: m_needPresent = true; break;
          case SDL_WINDOWEVENT_CLOSE: bg::input::CloseButton(); break;
          default: break;
        }
        break;
      // SDL_QUIT follows the close event of the last window: the request is already posted.
      default:
        break;
    }
  }

  SDL_Window* m_window = nullptr;
  SDL_Renderer* m_renderer = nullptr;
  SDL_Texture* m_texture = nullptr;
  std::vector<uint16_t> m_shadow;  // what the texture holds
  std::thread::id m_thread;        // the thread that owns the SDL window
  int m_scale = 2;
  int m_width = 240;
  int m_height = 320;
  Uint32 m_lastPresent = 0;
  bool m_needPresent = false;
};

}  // namespace

// Returns null when no real display can be used, and CurrentLocked then falls back to the headless
// backend. The hints must be set before SDL_InitSubSystem, which picks the driver.
std::unique_ptr<Backend> MakeDesktopBackend() {
  // Without a display SDL would settle for a driver that draws nowhere (after libwayland has
  // complained about XDG_RUNTIME_DIR): that is no display. A driver named in SDL_VIDEODRIVER
  // is taken as it is.
  const bool driverChosen = IsSet("SDL_VIDEODRIVER");
  if (!driverChosen && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) return nullptr;
  // Only the drivers of a real display are tried, so a display that cannot be opened fails here.
  if (!driverChosen) SDL_SetHint(SDL_HINT_VIDEODRIVER, IsSet("WAYLAND_DISPLAY") ? "wayland,x11" : "x11");
  // Video and events only: the sound code opens the audio subsystem on its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return nullptr;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driverChosen && (driver == nullptr || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0))) {
    // Undoes the successful start above, since no DesktopBackend will exist whose destructor could
    // do it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return nullptr;
  }
  return std::make_unique<DesktopBackend>();
}

}  // namespace bg::backend
