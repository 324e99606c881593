// ListObjects: doubly linked list of owned byte buffers, the parts of a NetMessage.
#pragma once

// A text part is stored with its terminating NUL (length = text length + 1); a binary part
// with its exact byte length. Not thread-safe: one thread uses a list at a time.
class ListObjects {
 public:
  class ListNode {
   public:
    virtual ~ListNode();

    char* data = nullptr;  // owned buffer of exactly length bytes
    int length = 0;
    ListNode* next = nullptr;
    ListNode* previous = nullptr;

   private:
    friend class ListObjects;
    ListNode(const void* bytes, int count);
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;
  };

  ListObjects();
  ListObjects(const ListObjects& other);
  virtual ~ListObjects();

  // Node at index (a negative index addresses the head); stores its buffer and length.
  // An index at or beyond the count yields null with data null and length 0.
  virtual ListNode* GetAt(int index, char** data, int* length) const;
  virtual void GetNodeData(const ListNode* node, char** data, int* length) const;
  // As SetNodeData on the node at index; an index at or beyond the count changes nothing.
  virtual void SetAt(int index, const void* data, int length);
  virtual void SetNodeData(ListNode* node, const void* data, int length);
  // Appends a copy of every node of the other list; returns the new tail.
  virtual ListNode* Append(const ListObjects& other);
  virtual ListNode* Add(const void* data, int length);
  virtual ListNode* InsertBefore(ListNode* node, const void* data, int length);
  virtual void Remove(ListNode* node);
  virtual void RemoveAll();
  virtual int GetCount() const;
  virtual ListNode* GetHead() const;
  virtual ListNode* GetNext(const ListNode* node) const;
  virtual ListNode* GetPrev(const ListNode* node) const;
  virtual ListNode* GetTail() const;

  ListObjects& operator=(const ListObjects& other);
  // Node at index, null at or beyond the count; a negative index gives the head.
  ListNode* GetNodeAt(int index) const;

  // Convenience for text parts: adds the text with its terminating NUL.
  ListNode* AddText(const char* text);

 private:
  ListNode* m_head = nullptr;
  ListNode* m_tail = nullptr;
  int m_count = 0;
};
