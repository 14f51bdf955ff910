// The baseline converter of the whole-program comparison: the simplest thing
// that could work. Splits at commas, reads coordinates with strtod, writes
// them with printf, filters nothing.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    FILE* in = std::fopen(argv[1], "rb");
    if (!in) return 1;
    char* line = nullptr;
    size_t capacity = 0;
    std::vector<std::string> fields;
    char out[512];
    while (getline(&line, &capacity, in) > 0) {
        if (line[0] == '#') continue;
        fields.clear();
        std::string field;
        for (const char* p = line; *p && *p != '\r' && *p != '\n'; ++p) {
            if (*p == ',') {
                fields.push_back(field);
                field.clear();
            } else {
                field += *p;
            }
        }
        fields.push_back(field);
        if (fields.size() < 10) continue;
        const double lat = std::strtod(fields[5].c_str(), nullptr);
        const double lon = std::strtod(fields[6].c_str(), nullptr);
        const int n =
            std::snprintf(out, sizeof out, "%.7f,%.7f,\"%s;%.4s;%.4s;%.40s\"\r\n", lon, lat,
                          fields[9].c_str(), fields[7].c_str(), fields[8].c_str(), fields[1].c_str());
        std::fwrite(out, 1, static_cast<size_t>(n), stdout);
    }
    std::free(line);
    std::fclose(in);
    return 0;
}
