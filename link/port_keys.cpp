#include "link/port_keys.h"

namespace k7310 {

int PortKeys::Key(const std::string& name) {
  if (const auto it = keys_.find(name); it != keys_.end()) return it->second;
  if (next_ == kPortHid) ++next_;
  if (next_ > kMaxPortKey) return kPortNotFound;  // no row left in the search matrix
  const int key = next_++;
  keys_.emplace(name, key);
  names_.push_back(name);
  return key;
}

int PortKeys::Find(const std::string& name) const {
  const auto it = keys_.find(name);
  return it == keys_.end() ? kPortNotFound : it->second;
}

std::string PortKeys::Name(int key) const {
  // Keys were handed out in order 1, 2, .., 99, 101, ..: the position follows from the key.
  if (key < 1 || key == kPortHid || key > kMaxPortKey) return {};
  const std::size_t pos = static_cast<std::size_t>(key < kPortHid ? key - 1 : key - 2);
  return pos < names_.size() ? names_[pos] : std::string();
}

}  // namespace k7310
