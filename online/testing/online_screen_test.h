// OnlineScreenTest: the fixture of the online screens' tests: the started application without
// its splash, a recording network client in place, and received messages made of text parts.
#pragma once

#include "app/k7_screen_test.h"
#include "online/testing/fake_net_client.h"
#include "transport/net_message.h"

#include <memory>
#include <string>
#include <vector>

namespace online_test {

inline std::unique_ptr<NetMessage> TextMessage(int type, const std::vector<std::string>& parts) {
  auto message = std::make_unique<NetMessage>();
  message->SetType(type);
  for (const std::string& part : parts) message->GetDataList().AddText(part.c_str());
  return message;
}

class OnlineScreenTest : public K7ScreenTest {
 protected:
  void SetUp() override {
    K7ScreenTest::SetUp();
    if (WndCompositor* splash = App().SetSplash(nullptr)) {
      splash->Close();
      delete splash;
    }
    m_client = new TestK7Client(nullptr, new FakeNetClient(&m_log));
    App().SetNetClient(m_client);
  }
  // Hands a message of text parts to the screen as the adapter does; returns what it answers.
  int Deliver(WndCompositor* screen, int type, const std::vector<std::string>& parts) {
    auto message = TextMessage(type, parts);
    return screen->OnNetMessage(m_client, message.get());
  }

  FakeNetLog m_log;
  TestK7Client* m_client = nullptr;  // owned by the application
};

}  // namespace online_test
