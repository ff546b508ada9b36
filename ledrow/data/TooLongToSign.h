// What the address book says when a signature would not fit its line. The
// signature's text is a hash line, the password line (the obfuscated
// password in hex) and the options from Monitor on (SignedTail.h); what can
// make it too long is the password, Monitor's value or the settings kept
// after Monitor.
#pragma once

#include <functional>
#include <string>

namespace addrbook {

// Names each part that is too long alone: too long even with the others at
// their least (Monitor empty, no settings after it, and a password of one
// obfuscation block, which no shorter password could beat). When none is,
// names the parts beyond their least, which are too long together; the
// settings after Monitor are counted, one as one. textLength: the length of
// the text that does not fit; passwordBytes: the obfuscated password's
// length; tail: the options from Monitor on as a TailRecorder keeps them;
// fits: whether a text of so many characters fits the line.
std::string tooLongToSign(size_t textLength, size_t passwordBytes, const std::string& tail,
                          const std::function<bool(size_t)>& fits);

} // namespace addrbook
