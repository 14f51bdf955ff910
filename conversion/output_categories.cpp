#include "conversion/output_categories.h"

namespace velkor {

void OutputCategories::Note(std::string_view line, std::string_view category) {
    if (byLine_.find(line) != byLine_.end()) return;
    auto known = indexOf_.find(category);
    if (known == indexOf_.end()) {
        known = indexOf_.emplace(std::string(category), static_cast<std::uint32_t>(names_.size())).first;
        names_.emplace_back(category);
    }
    byLine_.emplace(std::string(line), known->second);
}

std::string_view OutputCategories::Of(std::string_view line) const {
    const auto found = byLine_.find(line);
    return found == byLine_.end() ? std::string_view() : std::string_view(names_[found->second]);
}

void OutputCategories::Clear() {
    byLine_.clear();
    names_.clear();
    indexOf_.clear();
}

}  // namespace velkor
