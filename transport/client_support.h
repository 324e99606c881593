// Client support: the small helpers and shared timings of the transport clients' engine.
#pragma once

#include <string>
#include <vector>

#include "platform/win32.h"
#include "transport/base64.h"
#include "transport/list_objects.h"
#include "transport/net_message.h"

// Used by CNetClient, CNetClient3 and the engine they share; not part of the exported interface.
namespace client_support {

inline constexpr DWORD kMainWaitMs = 30000;         // the control loop's period
inline constexpr DWORD kResponseTimeoutMs = 60000;  // no reply to a sent message
inline constexpr DWORD kIoWaitMs = 2000;            // an overlapped send or receive
inline constexpr DWORD kThreadWaitMs = 3000;        // each worker thread on Close
inline constexpr DWORD kStepDelayMs = 500;          // a reconnect after a link change
inline constexpr DWORD kConnMgrReadyWaitMs = 3000;  // the Connection Manager's connection
inline constexpr LONG kSemaphoreMax = 65536;
// The public address whose destination network the Connection Manager is asked for.
inline constexpr const char16_t* kConnMgrProbeUrl = u"http://www.example.com/";

// RAII hold of a platform mutex or a one-count semaphore used as a lock.
class HandleLock {
 public:
  HandleLock(HANDLE handle, bool semaphore) : m_handle(handle), m_semaphore(semaphore) {
    m_held = handle != nullptr && WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0;
  }
  ~HandleLock() {
    if (!m_held) {
      return;
    }
    if (m_semaphore) {
      ReleaseSemaphore(m_handle, 1, nullptr);
    } else {
      ReleaseMutex(m_handle);
    }
  }
  HandleLock(const HandleLock&) = delete;
  HandleLock& operator=(const HandleLock&) = delete;

 private:
  HANDLE m_handle;
  bool m_semaphore;
  bool m_held = false;
};

inline void CloseIf(HANDLE& handle) {
  if (handle != nullptr) {
    CloseHandle(handle);
    handle = nullptr;
  }
}

inline NetMessage* MakeMessage(int type, int priority) {
  auto* message = new NetMessage;
  message->SetType(type);
  message->SetPriority(priority);
  return message;
}

// A part as it arrived, with its exact bytes.
inline std::string PartBytes(const NetMessage& message, int index) {
  const ListObjects::ListNode* node = message.GetConstDataList().GetNodeAt(index);
  if (node == nullptr || index < 0) {
    return std::string();
  }
  return std::string(node->data, static_cast<size_t>(node->length));
}

// Base64 of the bytes as a text part (with its NUL).
inline void AddBase64Part(NetMessage* message, const char* data, size_t length) {
  std::vector<char> text(2 * length + 3);
  CBase64::Encode(data, static_cast<unsigned int>(length), text.data());
  message->GetDataList().AddText(text.data());
}

// The decoded bytes of a Base64 text.
inline std::string DecodeText(const std::string& text) {
  std::string bytes(3 * ((text.size() + 3) / 4) + 1, '\0');
  int count = CBase64::Decode(text.data(), static_cast<unsigned int>(text.size()), bytes.data());
  bytes.resize(static_cast<size_t>(count));
  return bytes;
}

}  // namespace client_support
