// WndPushToTalk: the TALK dialog over the online table: records, plays back and sends a voice message.
#pragma once

#include "app/wnd_compositor.h"
#include "framework/lu_sound_wave.h"
#include "framework/lu_wave_in.h"
#include "framework/lu_wave_out.h"

#include <string>

// Built by the online game screen on its stack (its owner) and run with RunModal: 1 after SEND
// or BACK, or the code of a lost connection (101, 102) for HandleConnectionLoss. A recording
// lasts at most 3 s (GSM 6.10, 8000 Hz mono) and replaces the one before; SEND goes to every
// seat. The recorder and the player run on their own threads; the dialog reads their states and
// positions on its 100 ms timer ticks only. The network events stay with the game screen. UI
// thread only.
class WndPushToTalk : public WndCompositor {
 public:
  static constexpr int IDT_PTT_PLAYBACK = 1;
  static constexpr int IDT_PTT_RECORDING = 2;
  static constexpr DWORD kTickMs = 100;
  static constexpr DWORD kRecordMs = 3000;
  enum ControlId : int {
    IDC_TIME_BOX = 2,
    IDC_TIME = 3,
    IDC_PLAY = 4,
    IDC_STOP = 5,
    IDC_RECORD = 6,
    IDC_SEND = 7,
    IDC_BACK = 8,
    IDC_BOX = 9,
    IDC_STATUS = 10,
    IDC_SEND_PLATE = 11,
    IDC_BACK_PLATE = 12,
  };

  explicit WndPushToTalk(LumElement* owner);
  ~WndPushToTalk() override;

  int Draw(Lum::LumPainter* painter) override;
  int OnMessage(LumApp* app, UINT msg, WPARAM wparam, LPARAM lparam, int* handled) override;
  int OnSoftKeyLeft(LumApp* app, int pressed) override;
  int OnSoftKeyRight(LumApp* app, int pressed) override;
  int OnKeyEscape(LumApp* app, int pressed) override;

  int OnPlayClicked(LumApp* app, LumComponent* component, int code);
  int OnStopClicked(LumApp* app, LumComponent* component, int code);
  int OnRecordClicked(LumApp* app, LumComponent* component, int code);
  int OnSendClicked(LumApp* app, LumComponent* component, int code);
  int OnBackClicked(LumApp* app, LumComponent* component, int code);
  // Enables SEND when voice sharing is on and a person (not the computer) sits opposite; never
  // disables it.
  void UpdateSendButton();

  // What the dialog shows and holds (tests).
  std::u16string GetTimeText() const;
  const char* GetStatusName() const { return m_statusName; }
  Lum::Wave::LuSoundWave* GetRecording() { return &m_recording; }
  int GetRecorderState() const { return m_recorder.GetState(); }
  int GetPlayerState() const { return m_player.GetState(); }

 private:
  // The buttons of the idle dialog: PLAY and RECORD enabled, STOP disabled, SEND updated.
  void ShowIdle();
  // The buttons while recording or playing: only STOP enabled.
  void ShowRunning();
  void SetStatus(const char* entry);
  void SetTime(int hundredths);
  // Draws the time box, the time and the status at once.
  void DrawStatus();
  void RepaintDisplay();
  void OnTick(int timer);

  int m_elapsed = 0;  // hundredths of a second shown while recording or playing
  Lum::Wave::LuWaveIn m_recorder;
  Lum::Wave::LuWaveOut m_player{32768, 4};
  Lum::Wave::LuSoundWave m_recording;
  bool m_playStopped = false;  // STOP ended the running playback
  const char* m_statusName = "wndPttStatusStop";
};
