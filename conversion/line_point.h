#pragma once

namespace velkor {

// An output line's place as the run had it when it made the line, carried
// beside the line wherever it is held (not read back from the line's text):
// for the page's plot.
struct LinePoint {
    double longitude = 0;
    double latitude = 0;
};

}  // namespace velkor
