#pragma once

#include <stdexcept>
#include <string>

namespace velkor {

// A file that the readers refuse as a whole: not well-formed GPX, an
// archive that gives no GPX. Nothing of it is converted. The message names
// the file (Windows-1252 bytes, as every message).
class RefusedFile : public std::runtime_error {
public:
    explicit RefusedFile(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

}  // namespace velkor
