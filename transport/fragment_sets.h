// FragmentSets: the received fragments of payloads not yet complete, held per payload, bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

// What a peer sends is outside input: the store keeps at most kMaxSets incomplete payloads and
// kMaxBytes of their text, each of at most kMaxFragments fragments; when a new fragment would go
// beyond that, the oldest incomplete payloads are dropped first. The bounds lie far above the
// largest payload the game exchanges (a 10,240-byte picture is 7 fragments, 16 KiB of voice 11,
// a server picture of 200 KB about 130). A payload is found by its type, id and fragment count.
class FragmentSets {
 public:
  static constexpr size_t kMaxSets = 16;
  static constexpr size_t kMaxBytes = 4u << 20;
  static constexpr int kMaxFragments = 1024;

  enum class Result {
    Held,      // kept; the payload is not complete yet
    Repeat,    // that fragment is held already: ignored
    Complete,  // the last fragment with every other one present: *joined holds the chunks in order
    Missing,   // the last fragment with some missing: the payload is dropped
    Refused,   // beyond the bounds: ignored
  };

  // Fragment k of n (1 <= k <= n) of the payload (type, id). partZero is the number its
  // part 0 reads as, which ClearId matches. Completion is decided when fragment n arrives.
  Result Add(int type, const std::string& id, unsigned int partZero, int k, int n, std::string chunk,
             std::string* joined);
  // Drops every payload whose part 0 reads as `partZero` (a sender's new payload replaces its old).
  void ClearId(unsigned int partZero);
  void RemoveAll();
  int GetFragmentCount() const;  // fragments held over all payloads
  size_t GetSetCount() const;

 private:
  using Key = std::tuple<int, std::string, int>;
  struct Set {
    std::vector<std::string> chunks;
    std::vector<bool> present;
    int found = 0;
    size_t bytes = 0;
    uint64_t age = 0;  // order of creation
    unsigned int partZero = 0;
  };
  void DropLocked(std::map<Key, Set>::iterator at);
  bool DropOldestLocked(const Key& keep);

  mutable std::mutex m_mutex;
  std::map<Key, Set> m_sets;  // guarded by m_mutex
  size_t m_bytes = 0;         // guarded by m_mutex
  int m_fragments = 0;        // guarded by m_mutex
  uint64_t m_nextAge = 0;     // guarded by m_mutex
};
