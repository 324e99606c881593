// The handler of the transport fuzz targets: reads every part of what it is given, as the game's
// handler does, so that a bad length or a dangling part shows.
#pragma once

#include "transport/list_objects.h"
#include "transport/net_error.h"
#include "transport/net_information.h"
#include "transport/net_message.h"
#include "transport/net_package.h"
#include "tools/fuzz/fuzz_input.h"

namespace bg::fuzz {

inline unsigned ReadParts(const NetMessage& message) {
  unsigned sum = static_cast<unsigned>(message.GetType());
  const ListObjects& parts = message.GetConstDataList();
  for (ListObjects::ListNode* node = parts.GetHead(); node != nullptr; node = parts.GetNext(node)) {
    char* data = nullptr;
    int length = 0;
    parts.GetNodeData(node, &data, &length);
    for (int i = 0; i < length; ++i) {
      sum += static_cast<unsigned char>(data[i]);
    }
  }
  return sum;
}

inline bool ReadPackage(NetPackage* package) {
  NetObject* object = package->GetNetObject();
  if (auto* message = dynamic_cast<NetMessage*>(object)) {
    Keep(ReadParts(*message));
  } else if (auto* error = dynamic_cast<NetError*>(object)) {
    if (auto* attached = dynamic_cast<NetMessage*>(error->GetNetObject())) {
      Keep(ReadParts(*attached));
    }
  } else if (auto* information = dynamic_cast<NetInformation*>(object)) {
    if (auto* attached = dynamic_cast<NetMessage*>(information->GetNetObject())) {
      Keep(ReadParts(*attached));
    }
  }
  return true;
}

}  // namespace bg::fuzz
