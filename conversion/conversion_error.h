#pragma once

#include "conversion/failure.h"

namespace velkor {

// A record, a number text or an output that the conversion refuses.
class ConversionError : public Failure {
public:
    using Failure::Failure;
};

}  // namespace velkor
