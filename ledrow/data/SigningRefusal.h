// Why an entry cannot be signed as it stands, for the user to mend.
#pragma once

#include <cstddef>
#include <string>

namespace addrbook {

struct SigningRefusal {
  // Empty when the entry can be signed.
  std::string why;
  // How many settings why names for the user to change: the password, Monitor
  // and each setting after Monitor count one each.
  size_t settings = 0;
};

} // namespace addrbook
