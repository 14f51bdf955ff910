#include "conversion/output_categories.h"

namespace velkor {

namespace {

// FNV-1a, 64 bits on every platform: two different lines at one place
// are taken for the same once in 2^64.
std::uint64_t DigestOf(std::string_view text) {
    std::uint64_t digest = 14695981039346656037ull;
    for (const char c : text) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return digest;
}

}  // namespace

void OutputCategories::Note(std::string_view line, std::string_view category) {
    auto known = indexOf_.find(category);
    if (known == indexOf_.end()) {
        known = indexOf_.emplace(std::string(category), static_cast<std::uint32_t>(names_.size())).first;
        names_.emplace_back(category);
    }
    inOrder_.push_back({DigestOf(line), known->second});
    if (byLine_.find(line) == byLine_.end()) byLine_.emplace(std::string(line), known->second);
}

std::string_view OutputCategories::Of(std::size_t index, std::string_view line) const {
    if (index < inOrder_.size() && inOrder_[index].digest == DigestOf(line))
        return names_[inOrder_[index].category];
    const auto found = byLine_.find(line);
    return found == byLine_.end() ? std::string_view() : std::string_view(names_[found->second]);
}

void OutputCategories::Clear() {
    inOrder_.clear();
    byLine_.clear();
    names_.clear();
    indexOf_.clear();
}

}  // namespace velkor
