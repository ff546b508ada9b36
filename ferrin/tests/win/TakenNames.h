// What a clipboard reader handed over, by name.
#pragma once

#include "ferrin/win/FileHandOff.h"

#include <set>
#include <string>

namespace ferrin_test {

// The names of the files the hand-off holds, each as often as it was
// offered; they are taken.
inline std::multiset<std::string> takenNames(ft::FileHandOff& handOff) {
  ft::ManagedVector<ft::FileProxy> got;
  handOff.takeFiles(&got);
  std::multiset<std::string> names;
  for (ft::FileProxy* file : got)
    names.insert(file->name.c_str());
  return names;
}

} // namespace ferrin_test
