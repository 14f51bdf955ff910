#pragma once
// io/: reading exports, saving files safely and the program's messages, on
// the operating system's file calls alone; no Qt, no window.

#include "conversion/failure.h"

namespace velkor {

// A file that cannot be read or written. The message is the program's own
// text; the reason, when known, is the system's (io/messages.h words it),
// for a terminal that can show more than the window does.
class IoError : public Failure {
public:
    using Failure::Failure;
};

}  // namespace velkor
