/*
 * Splits POIs into one group per cache type and writes each group as a file of its own, with its
 * icon beside it unless the format is GPI. WriteCategoryFiles drives the rest: GroupByCategory
 * collects the entries, naming each new group with CategoryFileStem, and WritePoiFile then turns a
 * group into bytes. Groups are kept apart by file stem, not by category text, so no two POI files
 * of a set overwrite each other, even where the file system ignores case.
 */
#include "conversion/category_files.h"

#include <unordered_map>

#include "conversion/ascii_case.h"

namespace velkor {

namespace {

constexpr std::size_t kMaxStemBytes = 64;

bool Kept(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_'; }

std::string_view Trimmed(std::string_view s) {
    const auto edge = [](char c) { return c == ' ' || c == '-' || c == '_'; };
    while (!s.empty() && edge(s.front())) s.remove_prefix(1);
    while (!s.empty() && edge(s.back())) s.remove_suffix(1);
    return s;
}

std::string FoldedCase(std::string_view s) {
    std::string folded(s);
    for (char& c : folded) c = AsciiUpper(c);
    return folded;
}

}  // namespace

std::string CategoryFileStem(std::string_view category) {
    std::string stem;
    for (char c : category) {
        if (Kept(c)) {
            stem += c;
        } else if (!stem.empty() && stem.back() != ' ') {
            // A run of dropped bytes leaves a single blank, and none at the front: "Type 2 (x)"
            // ends as "Type x".
            stem += ' ';
        }
    }
    // Cutting comes before trimming, so a blank left at the cut goes too.
    std::string result(Trimmed(std::string_view(stem).substr(0, kMaxStemBytes)));
    if (result.empty()) return std::string(kUncategorized);
    for (std::string_view reserved : {"CON", "PRN", "AUX", "NUL"}) {
        if (EqualsIgnoringAsciiCase(result, reserved)) return result + " POI";
    }
    return result;
}

std::vector<CategoryGroup> GroupByCategory(std::span<const PoiEntry> pois) {
    std::vector<CategoryGroup> groups;
    std::unordered_map<std::string, std::size_t> byCategory;  // the category as written: its group
    std::unordered_map<std::string, std::size_t> byStem;      // a stem in upper case: its group
    for (const PoiEntry& poi : pois) {
        std::string category(poi.category.empty() ? kUncategorized : poi.category);
        auto known = byCategory.find(category);
        if (known == byCategory.end()) {
            std::string stem = CategoryFileStem(category);
            // groups.size() is the index the new group will get, so this must run before
            // push_back; a stem already known keeps its older group.
            auto [group, added] = byStem.try_emplace(FoldedCase(stem), groups.size());
            if (added) {
                const CategoryIcon* icon = &IconForCategory(category);
                groups.push_back(CategoryGroup{category, std::move(stem), icon, {}});
            }
            known = byCategory.emplace(std::move(category), group->second).first;
        }
        groups[known->second].pois.push_back(poi);
    }
    return groups;
}

std::string PoiSetFilter(PoiFormat format) {
    const std::string_view filter = PoiFormatFilter(format);
    // The last " (" opens the pattern, so brackets within the format's name stay in front; a
    // filter without one makes substr throw.
    const std::size_t pattern = filter.rfind(" (");
    return std::string(filter.substr(0, pattern)) + ", one file per cache type" +
           std::string(filter.substr(pattern));
}

std::vector<PoiSetFile> WriteCategoryFiles(PoiFormat format, std::span<const PoiEntry> entries,
                                           const PoiFileOptions& options) {
    std::vector<PoiSetFile> files;
    for (const CategoryGroup& group : GroupByCategory(entries)) {
        PoiFileOptions own = options;
        own.category = group.name;
        files.push_back(
            {group.stem + "." + std::string(PoiFormatName(format)), WritePoiFile(format, group.pois, own)});
        if (format != PoiFormat::Gpi) files.push_back({group.stem + ".bmp", BmpFile(group.icon->image)});
    }
    return files;
}

}  // namespace velkor
