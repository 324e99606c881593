// Tests of the net objects: ListObjects, NetMessage, NetPackage, NetError, NetInformation.
#include "transport/list_objects.h"
#include "transport/net_error.h"
#include "transport/net_information.h"
#include "transport/net_message.h"
#include "transport/net_package.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Checks the list and the objects that carry one another, without a client or a peer. The common
// thread is ownership: each holder keeps its own copy, so the tests compare contents for equality
// and pointers for difference. NodeText reads a part up to its first zero byte and turns a missing
// node into "<null>", so a wrong index shows up as a text mismatch instead of a crash.
static std::string NodeText(const ListObjects& list, int index) {
  const ListObjects::ListNode* node = list.GetNodeAt(index);
  return node != nullptr ? std::string(node->data) : std::string("<null>");
}

TEST(ListObjects, AddWalkInsertRemoveKeepLinksAndCount) {
  ListObjects list;
  list.AddText("a");
  list.AddText("b");
  list.AddText("c");
  EXPECT_EQ(list.GetCount(), 3);
  // The two ends differ: an index past the last node gives null, a negative one gives the head.
  EXPECT_EQ(list.GetNodeAt(3), nullptr);
  EXPECT_EQ(list.GetNodeAt(-1), list.GetHead());

  ListObjects::ListNode* head = list.GetHead();
  // The length 2 counts the letter and its closing zero.
  ListObjects::ListNode* inserted = list.InsertBefore(head, "z", 2);
  EXPECT_EQ(list.GetHead(), inserted);
  EXPECT_EQ(list.GetNodeAt(1), head);
  EXPECT_EQ(list.GetPrev(head), inserted);

  // Fetched before the removal, because the old tail cannot be asked for its neighbour afterwards.
  // The list is z, a, b, c here and z, a, b after it.
  ListObjects::ListNode* beforeTail = list.GetPrev(list.GetTail());
  list.Remove(list.GetTail());
  EXPECT_EQ(list.GetTail(), beforeTail);
  EXPECT_EQ(list.GetNext(beforeTail), nullptr);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(NodeText(list, 0), "z");
  EXPECT_EQ(NodeText(list, 2), "b");
  EXPECT_EQ(list.GetNext(nullptr), nullptr);

  char* data = nullptr;
  // Starts at -1, so the 0 expected below can only have been written by GetAt.
  int length = -1;
  EXPECT_EQ(list.GetAt(7, &data, &length), nullptr);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(length, 0);
  list.SetAt(1, "hello", 6);
  list.GetAt(1, &data, &length);
  EXPECT_STREQ(data, "hello");
  EXPECT_EQ(length, 6);
}

TEST(ListObjects, AssignAndAppendCopyEveryBuffer) {
  ListObjects list;
  list.AddText("x");
  ListObjects& same = list;
  list = same;  // assignment to itself
  // An assignment that emptied the list before copying would leave 0 here.
  EXPECT_EQ(list.GetCount(), 1);

  ListObjects other;
  other.AddText("1");
  other.AddText("2");
  list.Append(other);
  EXPECT_EQ(list.GetCount(), 3);
  // A shared buffer would be freed by both lists.
  EXPECT_NE(list.GetTail()->data, other.GetTail()->data);

  // The walk has to stop at the old tail; following the nodes it adds would never end.
  list.Append(list);  // appending a list to itself doubles it once
  EXPECT_EQ(list.GetCount(), 6);

  ListObjects empty;
  list = empty;
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.GetTail(), nullptr);
}

TEST(NetMessage, PackageLengthCountsTypeAsFourCharacters) {
  // The frame costs 5 + 4 + 6 = 15 characters and each part 7 plus its text, so "0" gives 23 and
  // "ab" gives 24. The type costs 4 whether it is 7 or 1234.
  struct Case {
    const char* id;
    int type;
    std::vector<std::string> parts;
    int length;
  } cases[] = {
      {"no parts", 7, {}, 15},
      {"one empty part", 7, {""}, 22},
      {"type 7 part 0", 7, {"0"}, 23},
      {"four-digit type", 1234, {"ab"}, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    NetMessage message;
    message.SetType(c.type);
    for (const std::string& part : c.parts) {
      message.GetDataList().AddText(part.c_str());
    }
    EXPECT_EQ(message.GetPackageLength(), c.length);
  }
  NetMessage empty;
  empty.GetDataList().AddText("");
  // The stored length includes the closing zero, which GetPackageLength leaves out.
  EXPECT_EQ(empty.GetDataList().GetHead()->length, 1);
}

TEST(NetMessage, CloneCopiesBinaryPartsWithEmbeddedNuls) {
  NetMessage message;
  message.SetType(10);
  message.SetPriority(1);
  // Five bytes with no closing zero; a copy made by string functions would stop after the first
  // letter.
  const char bytes[] = {'a', 0, 'b', 0, 'c'};
  message.GetDataList().Add(bytes, sizeof bytes);
  NetMessage* copy = message.Clone();
  EXPECT_EQ(copy->GetType(), 10);
  EXPECT_EQ(copy->GetPriority(), 1);
  const ListObjects::ListNode* node = copy->GetConstDataList().GetHead();
  ASSERT_NE(node, nullptr);
  // Must hold before the comparison below reads five bytes.
  ASSERT_EQ(node->length, 5);
  EXPECT_EQ(std::memcmp(node->data, bytes, 5), 0);
  EXPECT_NE(node->data, message.GetConstDataList().GetHead()->data);
  delete copy;
}

TEST(NetPackage, CarriesDeepCopiesAndFreesThemThroughTheRoot) {
  NetMessage message;
  message.SetType(250);
  message.GetDataList().AddText("5");
  NetError error;
  error.SetErrorCode(7);
  // The error now has its own copy of the message, and SetNetObject on the package copies the
  // error together with that copy, two levels deep.
  error.SetNetObject(&message);

  NetPackage package;
  package.SetPackageType(PACKAGE_ERROR);
  package.SetNetObject(&error);
  // GetNetObject returns the root type, so the cast also proves that Clone kept the class.
  auto* carried = dynamic_cast<NetError*>(package.GetNetObject());
  ASSERT_NE(carried, nullptr);
  EXPECT_NE(carried, &error);
  EXPECT_EQ(carried->GetErrorCode(), 7u);
  auto* attached = dynamic_cast<NetMessage*>(carried->GetNetObject());
  ASSERT_NE(attached, nullptr);
  EXPECT_EQ(attached->GetType(), 250);

  // Held by the root type on purpose of the delete below, which then has to go through the virtual
  // destructor.
  NetObject* copy = package.Clone();
  auto* copiedPackage = dynamic_cast<NetPackage*>(copy);
  ASSERT_NE(copiedPackage, nullptr);
  EXPECT_EQ(copiedPackage->GetPackageType(), PACKAGE_ERROR);
  EXPECT_NE(copiedPackage->GetNetObject(), package.GetNetObject());
  delete copy;  // frees the error and, through it, its attachment (checked by the sanitizer run)

  NetInformation information;
  information.SetInformationCode(3);
  information.SetValues(2, 5);
  NetInformation* infoCopy = information.Clone();
  EXPECT_EQ(infoCopy->GetInformationCode(), 3u);
  EXPECT_EQ(infoCopy->GetValue1(), 2);
  EXPECT_EQ(infoCopy->GetValue2(), 5);
  // Clone must cope with a report that has no attachment.
  EXPECT_EQ(infoCopy->GetNetObject(), nullptr);
  delete infoCopy;
}
