// LuList: the framework's doubly linked list of value copies, with node positions as handles.
#pragma once

#include <string>
#include <utility>

namespace Lum {

// A position is an opaque handle of one node; it stays valid until that node is removed.
using POSITION = struct LuListNodeTag*;

// Doubly linked list that copies values into individually allocated nodes. It never looks
// inside its values and owns nothing they point to. Every operation is virtual so each
// instance carries the same table of twelve operations.
template <typename T>
class LuList {
 public:
  LuList() = default;
  LuList(const LuList&) = delete;
  LuList& operator=(const LuList&) = delete;
  virtual ~LuList() { RemoveAll(); }

  virtual int GetCount() const { return m_count; }

  // Inserts a copy of value after pos; a null pos is allowed only on an empty list (the new
  // node becomes the whole list); on a non-empty list a null pos inserts at the head.
  virtual POSITION InsertAfter(POSITION pos, const T& value) {
    if (!pos)
      return m_head ? AddHead(value) : Link(value, nullptr, nullptr);
    Node* at = FromPos(pos);
    return Link(value, at, at->next);
  }

  virtual POSITION AddTail(const T& value) { return Link(value, m_tail, nullptr); }

  virtual POSITION AddHead(const T& value) { return Link(value, nullptr, m_head); }

  // pos must be a node of this list.
  virtual void RemoveAt(POSITION pos) {
    Node* node = FromPos(pos);
    if (node->prev)
      node->prev->next = node->next;
    else
      m_head = node->next;
    if (node->next)
      node->next->prev = node->prev;
    else
      m_tail = node->prev;
    delete node;
    --m_count;
  }

  virtual void RemoveAll() {
    Node* node = m_head;
    while (node) {
      Node* next = node->next;
      delete node;
      node = next;
    }
    m_count = 0;
    m_head = m_tail = nullptr;
  }

  // The stored value, changeable in place.
  virtual T& GetAt(POSITION pos) { return FromPos(pos)->value; }
  virtual POSITION GetHeadPosition() const { return ToPos(m_head); }
  virtual POSITION GetNext(POSITION pos) const { return ToPos(FromPos(pos)->next); }
  virtual POSITION GetPrev(POSITION pos) const { return ToPos(FromPos(pos)->prev); }
  virtual POSITION GetTailPosition() const { return ToPos(m_tail); }

 private:
  struct Node {
    T value;
    Node* prev;
    Node* next;
  };
  static POSITION ToPos(Node* node) { return reinterpret_cast<POSITION>(node); }
  static Node* FromPos(POSITION pos) { return reinterpret_cast<Node*>(pos); }

  // Links a new node holding a copy of value between prev and next (null at an end).
  POSITION Link(const T& value, Node* prev, Node* next) {
    Node* node = new Node{value, prev, next};
    if (prev)
      prev->next = node;
    else
      m_head = node;
    if (next)
      next->prev = node;
    else
      m_tail = node;
    ++m_count;
    return ToPos(node);
  }

  int m_count = 0;
  Node* m_head = nullptr;
  Node* m_tail = nullptr;
};

// A wide text with a narrow text: a smiley code and its skin image name.
struct LuPair {
  std::u16string first;
  std::string second;
};

}  // namespace Lum
