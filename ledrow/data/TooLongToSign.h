// What the address book says when a signature would not fit its line. The
// signature's text is a hash line, the password line (the obfuscated
// password in hex) and the options from Monitor on (SignedTail.h); what can
// make it too long is the password, Monitor's value or the settings kept
// after Monitor.
#pragma once

#include "ledrow/data/SigningRefusal.h"

#include <functional>
#include <string>

namespace addrbook {

// Names every part the user must shorten: each that is too long alone (too
// long even with the others at their least: Monitor empty, no settings
// after it, and a password of one obfuscation block, which no shorter
// password could beat), then, when those at their least still leave the
// text too long, the other parts beyond their least, which are too long
// together. The settings after Monitor are counted, one as one.
// textLength: the length of the text that does not fit; passwordBytes:
// the obfuscated password's length; tail: the options from Monitor on as
// a TailRecorder keeps them; fits: whether a text of so many characters
// fits the line.
SigningRefusal tooLongToSign(size_t textLength, size_t passwordBytes, const std::string& tail,
                             const std::function<bool(size_t)>& fits);

} // namespace addrbook
