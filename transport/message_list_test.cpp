// Tests of CMessageList: serving order, removal rules and ownership.
#include "transport/message_list.h"

#include <gtest/gtest.h>

#include <thread>

#include "transport/net_message.h"

// Checks the store's serving order, index shifts, ownership and locking with small messages told
// apart by their type. MakeMessage allocates with new because the store deletes what it is given,
// and the tests empty their stores before the end, as the destructor frees no messages.
static NetMessage* MakeMessage(int type, int priority) {
  auto* message = new NetMessage;
  message->SetType(type);
  message->SetPriority(priority);
  return message;
}

TEST(CMessageList, ServesHighestPriorityFirstThenOldest) {
  CMessageList store;
  store.AddMessage(MakeMessage(1, 2));
  store.AddMessage(MakeMessage(2, 5));
  store.AddMessage(MakeMessage(3, 2));
  store.AddMessage(MakeMessage(4, 3));
  std::vector<int> served;
  while (store.GetCount() > 0) {
    NetMessage* top = store.GetTopMessage();
    served.push_back(top->GetType());
    store.RemoveTopMessage(top->GetPriority());
  }
  // Type 2 has priority 5 and type 4 priority 3; types 1 and 3 share priority 2 and so come out in
  // the order they were added.
  EXPECT_EQ(served, (std::vector<int>{2, 4, 1, 3}));

  store.AddMessage(MakeMessage(9, 3));
  // Priority 0 is out of range and the queue of priority 2 is empty, so neither call touches the
  // message of priority 3.
  store.RemoveTopMessage(0);
  store.RemoveTopMessage(2);
  EXPECT_EQ(store.GetCount(), 1);
  for (int p = 1; p <= 5; ++p) {
    store.AddMessage(MakeMessage(p, p));
  }
  store.RemoveAllMessages();
  EXPECT_EQ(store.GetCount(), 0);
  EXPECT_EQ(store.GetTopMessageOrNull(), nullptr);
}

TEST(CMessageList, MessageListKeepsOrderOnRemoval) {
  CMessageList store;
  for (int i = 0; i < 3; ++i) {
    store.AddNetMessage(MakeMessage(i, 2));
  }
  EXPECT_EQ(store.GetNetMessage(3), nullptr);
  store.RemoveNetMessage(3);
  EXPECT_EQ(store.GetCount(), 3);
  store.RemoveNetMessage(1);
  // With types 0, 1 and 2 stored, removing index 1 moves type 2 down into its place.
  EXPECT_EQ(store.GetNetMessage(1)->GetType(), 2);
  store.RemoveFirstNetMessage();
  EXPECT_EQ(store.GetFirstNetMessage()->GetType(), 2);
  store.RemoveAllNetMessages();
  EXPECT_EQ(store.GetCount(), 0);
}

TEST(CMessageList, SentRecordsOwnTheirMessages) {
  CMessageList store;
  for (unsigned int n = 1; n <= 3; ++n) {
    auto* record = new LastNetMessage;
    record->number = n;
    record->message = MakeMessage(static_cast<int>(n), 2);
    store.AddLastNetMessage(record);
  }
  EXPECT_TRUE(store.MarkLastNetMessageSent(2, 1234));
  LastNetMessage snapshot;
  NetMessage* clone = nullptr;
  ASSERT_TRUE(store.FindLastNetMessage(2, &snapshot, &clone));
  EXPECT_EQ(snapshot.status, SENT_SENT);
  EXPECT_EQ(snapshot.sendTick, 1234);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetType(), 2);
  delete clone;
  EXPECT_TRUE(store.RemoveLastNetMessageByNumber(2));
  EXPECT_FALSE(store.MarkLastNetMessageSent(2, 1));
  store.RemoveLastNetMessage(0);  // frees the record's message (checked by the sanitizer run)
  // Number 2 went by its number and number 1 by index 0, which leaves number 3.
  EXPECT_EQ(store.GetCount(), 1);
  store.RemoveAllLastNetMessages();
  EXPECT_EQ(store.GetCount(), 0);
}

TEST(CMessageList, ConcurrentProducersLoseNothing) {
  CMessageList store;
  auto produce = [&store] {
    for (int i = 0; i < 1000; ++i) {
      // The priority runs through 1 to 5, so each thread puts 200 messages into each queue.
      store.AddMessage(MakeMessage(i, 1 + i % 5));
    }
  };
  std::thread a(produce);
  std::thread b(produce);
  int taken = 0;
  // Counts to 2 times 1000 instead of stopping at an empty store, since the queues can be empty
  // for a moment while the producers still run.
  while (taken < 2000) {
    NetMessage* top = store.GetTopMessageOrNull();
    if (top == nullptr) {
      std::this_thread::yield();
      continue;
    }
    // Only this thread removes, so the front of that priority is still the message read.
    store.RemoveTopMessage(top->GetPriority());
    ++taken;
  }
  a.join();
  b.join();
  EXPECT_EQ(store.GetCount(), 0);
}
