#pragma once
// The table of setting texts every edition accepts or refuses alike
// (tests/data/setting_texts.tsv), for the tests of each edition.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace velkor::test {

struct SettingText {
    std::string setting;  // its name in the settings' text ("within", "near-lat" ...)
    std::string text;     // as typed (UTF-8)
    std::string refusal;  // the message (UTF-8); empty where the text is accepted
};

inline std::vector<SettingText> SettingTexts(const std::string& dataFolder) {
    std::ifstream in(dataFolder + "/setting_texts.tsv", std::ios::binary);
    std::vector<SettingText> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line.front() == '#') continue;
        const std::size_t first = line.find('\t'), second = line.find('\t', first + 1);
        rows.push_back(
            {line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)});
    }
    return rows;
}

}  // namespace velkor::test
