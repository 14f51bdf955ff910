// Writes the cache types' icons, drawn as pixel tables in
// conversion/category_icons.cpp, as .bmp files into a folder: the files
// the build makes to look at and to hand to other tools.
#include <cstdio>
#include <string>

#include "conversion/category_icons.h"
#include "io/io_error.h"
#include "io/safe_save.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: velkor-make-icons DIR\n", stderr);
        return 2;
    }
    try {
        for (const velkor::CategoryIcon& icon : velkor::AllCategoryIcons()) {
            velkor::WriteWholeFile(std::string(argv[1]) + "/" + std::string(icon.name) + ".bmp",
                                   velkor::BmpFile(icon.image));
        }
    } catch (const velkor::IoError& error) {
        std::fprintf(stderr, "velkor-make-icons: %s\n", error.Described().c_str());
        return 1;
    }
    return 0;
}
