// FragmentSets: the received fragments of payloads not yet complete, held per payload, bounded.
#include "transport/fragment_sets.h"

#include <iterator>

// Files fragment k of n under the key of type, id and n, and drops the set when fragment n
// arrives, even if others are absent. Fragment n must therefore come last: with n = 3, the order
// 1, 2, 3 gives Held, Held, Complete, while 1, 3 gives Held, Missing, and a later 2 starts a new
// set. Writes joined only on Complete.
FragmentSets::Result FragmentSets::Add(int type, const std::string& id, unsigned int partZero, int k, int n,
                                       std::string chunk, std::string* joined) {
  if (n < 1 || k < 1 || k > n || n > kMaxFragments || chunk.size() > kMaxBytes) {
    return Result::Refused;
  }
  std::lock_guard lock(m_mutex);
  Key key{type, id, n};
  auto at = m_sets.find(key);
  // Tested before anything is dropped, so a duplicate costs no other payload its fragments.
  if (at != m_sets.end() && at->second.present[static_cast<size_t>(k - 1)]) {
    return Result::Repeat;
  }
  if (at == m_sets.end()) {
    while (m_sets.size() >= kMaxSets && DropOldestLocked(key)) {
    }
    Set fresh;
    fresh.chunks.resize(static_cast<size_t>(n));
    fresh.present.resize(static_cast<size_t>(n), false);
    // Set once, so later fragments do not make a payload younger.
    fresh.age = m_nextAge++;
    // Kept from whichever fragment arrives first; ClearId matches on this value alone.
    fresh.partZero = partZero;
    at = m_sets.emplace(key, std::move(fresh)).first;
  }
  // Spares this payload's own set, so the iterator at stays valid while others are erased.
  while (m_bytes + chunk.size() > kMaxBytes && DropOldestLocked(key)) {
  }
  if (m_bytes + chunk.size() > kMaxBytes) {
    DropLocked(at);  // this payload alone is beyond the bound
    return Result::Refused;
  }
  Set& set = at->second;
  // Both sizes are read before the move below, which leaves chunk unspecified.
  set.bytes += chunk.size();
  m_bytes += chunk.size();
  set.chunks[static_cast<size_t>(k - 1)] = std::move(chunk);
  set.present[static_cast<size_t>(k - 1)] = true;
  ++set.found;
  ++m_fragments;
  if (k < n) {
    return Result::Held;
  }
  Result result = set.found == n ? Result::Complete : Result::Missing;
  if (result == Result::Complete) {
    joined->clear();
    joined->reserve(set.bytes);
    for (const std::string& part : set.chunks) {
      *joined += part;
    }
  }
  DropLocked(at);
  return result;
}

void FragmentSets::ClearId(unsigned int partZero) {
  std::lock_guard lock(m_mutex);
  for (auto at = m_sets.begin(); at != m_sets.end();) {
    // Taken first, because DropLocked invalidates at.
    auto next = std::next(at);
    if (at->second.partZero == partZero) {
      DropLocked(at);
    }
    at = next;
  }
}

void FragmentSets::RemoveAll() {
  std::lock_guard lock(m_mutex);
  m_sets.clear();
  m_bytes = 0;
  m_fragments = 0;
}

int FragmentSets::GetFragmentCount() const {
  std::lock_guard lock(m_mutex);
  return m_fragments;
}

size_t FragmentSets::GetSetCount() const {
  std::lock_guard lock(m_mutex);
  return m_sets.size();
}

// The caller holds m_mutex. Subtracting before the erase keeps both totals equal to the sums over
// the remaining sets.
void FragmentSets::DropLocked(std::map<Key, Set>::iterator at) {
  m_bytes -= at->second.bytes;
  m_fragments -= at->second.found;
  m_sets.erase(at);
}

// Drops the oldest payload other than `keep`; false when there is none.
bool FragmentSets::DropOldestLocked(const Key& keep) {
  auto oldest = m_sets.end();
  for (auto at = m_sets.begin(); at != m_sets.end(); ++at) {  // at most kMaxSets of them
    if (at->first != keep && (oldest == m_sets.end() || at->second.age < oldest->second.age)) {
      oldest = at;
    }
  }
  if (oldest == m_sets.end()) {
    return false;
  }
  DropLocked(oldest);
  return true;
}
