#pragma once

#include "conversion/failure.h"

namespace velkor {

// A file that the readers refuse as a whole: not well-formed GPX, an
// archive that gives no GPX. Nothing of it is converted. The message names
// the file.
class RefusedFile : public Failure {
public:
    using Failure::Failure;
};

}  // namespace velkor
