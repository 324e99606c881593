// ListObjects: doubly linked list of owned byte buffers.
#include "transport/list_objects.h"

#include <cstring>

// Keeps byte buffers in a doubly linked list in which each node owns a private copy of its bytes,
// so callers keep ownership of what they pass in. Adding, inserting and removing keep the head,
// the tail, the count and the neighbours' links in step. The pointers handed out lead into the
// list itself: a node pointer ends with the node's removal, a data pointer also when the node's
// data is replaced.
ListObjects::ListNode::ListNode(const void* bytes, int count) {
  if (count < 0) {
    count = 0;
  }
  // A length of 0 still gets a one-byte buffer, so data is not null for an empty part.
  data = new char[count > 0 ? count : 1];
  if (count > 0 && bytes != nullptr) {
    std::memcpy(data, bytes, static_cast<size_t>(count));
  }
  length = count;
}

ListObjects::ListNode::~ListNode() {
  delete[] data;
  data = nullptr;
  length = 0;
  next = nullptr;
  previous = nullptr;
}

ListObjects::ListObjects() = default;

ListObjects::ListObjects(const ListObjects& other) {
  *this = other;
}

ListObjects::~ListObjects() {
  RemoveAll();
}

ListObjects::ListNode* ListObjects::GetAt(int index, char** data, int* length) const {
  ListNode* node = GetNodeAt(index);
  if (node == nullptr) {
    if (data != nullptr) {
      *data = nullptr;
    }
    if (length != nullptr) {
      *length = 0;
    }
    return nullptr;
  }
  GetNodeData(node, data, length);
  return node;
}

void ListObjects::GetNodeData(const ListNode* node, char** data, int* length) const {
  if (data != nullptr) {
    *data = node != nullptr ? node->data : nullptr;
  }
  if (length != nullptr) {
    *length = node != nullptr ? node->length : 0;
  }
}

void ListObjects::SetAt(int index, const void* data, int length) {
  ListNode* node = GetNodeAt(index);
  if (node != nullptr) {
    SetNodeData(node, data, length);
  }
}

void ListObjects::SetNodeData(ListNode* node, const void* data, int length) {
  if (node == nullptr) {
    return;
  }
  if (length < 0) {
    length = 0;
  }
  // The copy is made before the old buffer is freed, so data may point into the node's own buffer.
  char* copy = new char[length > 0 ? length : 1];
  if (length > 0 && data != nullptr) {
    std::memcpy(copy, data, static_cast<size_t>(length));
  }
  delete[] node->data;
  node->data = copy;
  node->length = length;
}

ListObjects::ListNode* ListObjects::Append(const ListObjects& other) {
  // Walk a snapshot of the count so that appending a list to itself terminates.
  int count = other.m_count;
  ListNode* source = other.m_head;
  for (int i = 0; i < count && source != nullptr; ++i) {
    // When the list A, B is appended to itself, B's next is already the copy of A when it is read
    // here; only the count of 2 stops the walk.
    ListNode* following = source->next;
    Add(source->data, source->length);
    source = following;
  }
  return m_tail;
}

ListObjects::ListNode* ListObjects::Add(const void* data, int length) {
  auto* node = new ListNode(data, length);
  node->previous = m_tail;
  if (m_tail != nullptr) {
    m_tail->next = node;
  } else {
    m_head = node;
  }
  m_tail = node;
  ++m_count;
  return node;
}

ListObjects::ListNode* ListObjects::InsertBefore(ListNode* node, const void* data, int length) {
  if (node == nullptr) {
    return Add(data, length);
  }
  auto* inserted = new ListNode(data, length);
  // Only the head can change from here on: node stays behind the new one, so the tail is
  // untouched.
  inserted->next = node;
  inserted->previous = node->previous;
  if (node->previous != nullptr) {
    node->previous->next = inserted;
  } else {
    m_head = inserted;
  }
  node->previous = inserted;
  ++m_count;
  return inserted;
}

// The node must belong to this list. A caller that removes while walking has to read next first,
// since the node is deleted here.
void ListObjects::Remove(ListNode* node) {
  if (node == nullptr) {
    return;
  }
  if (node->previous != nullptr) {
    node->previous->next = node->next;
  } else {
    m_head = node->next;
  }
  if (node->next != nullptr) {
    node->next->previous = node->previous;
  } else {
    m_tail = node->previous;
  }
  --m_count;
  delete node;
}

void ListObjects::RemoveAll() {
  ListNode* node = m_head;
  while (node != nullptr) {
    ListNode* following = node->next;
    delete node;
    node = following;
  }
  m_head = nullptr;
  m_tail = nullptr;
  m_count = 0;
}

int ListObjects::GetCount() const {
  return m_count;
}

ListObjects::ListNode* ListObjects::GetHead() const {
  return m_head;
}

ListObjects::ListNode* ListObjects::GetNext(const ListNode* node) const {
  return node != nullptr ? node->next : nullptr;
}

ListObjects::ListNode* ListObjects::GetPrev(const ListNode* node) const {
  return node != nullptr ? node->previous : nullptr;
}

ListObjects::ListNode* ListObjects::GetTail() const {
  return m_tail;
}

ListObjects& ListObjects::operator=(const ListObjects& other) {
  // Without this check RemoveAll would free the very nodes that are to be copied.
  if (&other == this) {
    return *this;
  }
  RemoveAll();
  for (ListNode* node = other.m_head; node != nullptr; node = node->next) {
    Add(node->data, node->length);
  }
  return *this;
}

ListObjects::ListNode* ListObjects::GetNodeAt(int index) const {
  if (index < 0) {
    // On an empty list this is null, so even a negative index does not guarantee a node.
    return m_head;
  }
  if (index >= m_count) {
    return nullptr;
  }
  ListNode* node = m_head;
  for (int i = 0; i < index && node != nullptr; ++i) {
    node = node->next;
  }
  return node;
}

ListObjects::ListNode* ListObjects::AddText(const char* text) {
  if (text == nullptr) {
    text = "";
  }
  // "abc" is stored with length 4, and null or empty text with length 1, which sets it apart from
  // an empty binary part of length 0.
  return Add(text, static_cast<int>(std::strlen(text)) + 1);
}
