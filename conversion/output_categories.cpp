#include "conversion/output_categories.h"

#include <algorithm>

namespace velkor {

// FNV-1a, 64 bits on every platform: two different lines at one place
// are taken for the same once in 2^64.
std::uint64_t OutputCategories::Digest(std::string_view text) {
    std::uint64_t digest = 14695981039346656037ull;
    for (const char c : text) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return digest;
}

void OutputCategories::NoteDigest(std::uint64_t digest, std::string_view category) {
    // Lines in a row mostly share their category: it is looked up only when it changes.
    if (last_ >= names_.size() || names_[last_] != category) {
        auto known = indexOf_.find(category);
        if (known == indexOf_.end()) {
            known = indexOf_.emplace(std::string(category), static_cast<std::uint32_t>(names_.size())).first;
            names_.emplace_back(category);
        }
        last_ = known->second;
    }
    inOrder_.emplace_back(digest, last_);
    if (!byDigest_.empty()) byDigest_ = {};
}

std::string_view OutputCategories::Of(std::size_t index, std::string_view line) const {
    const std::uint64_t digest = Digest(line);
    if (index < inOrder_.size() && inOrder_[index].Digest() == digest)
        return names_[inOrder_[index].category];
    if (byDigest_.empty() && !inOrder_.empty()) {
        // Each line's number beside its digest: sorted by both, the first
        // noted of a text comes first, and is the one kept.
        byDigest_.reserve(inOrder_.size());
        for (std::size_t i = 0; i < inOrder_.size(); ++i)
            byDigest_.emplace_back(inOrder_[i].Digest(), static_cast<std::uint32_t>(i));
        std::sort(byDigest_.begin(), byDigest_.end(), [](const Made& a, const Made& b) {
            return a.Digest() != b.Digest() ? a.Digest() < b.Digest() : a.category < b.category;
        });
        byDigest_.erase(std::unique(byDigest_.begin(), byDigest_.end(),
                                    [](const Made& a, const Made& b) { return a.Digest() == b.Digest(); }),
                        byDigest_.end());
        for (Made& first : byDigest_) first.category = inOrder_[first.category].category;
    }
    const auto found = std::lower_bound(byDigest_.begin(), byDigest_.end(), digest,
                                        [](const Made& made, std::uint64_t d) { return made.Digest() < d; });
    if (found == byDigest_.end() || found->Digest() != digest) return {};
    return names_[found->category];
}

void OutputCategories::Clear() {
    inOrder_.clear();
    byDigest_ = {};
    names_.clear();
    indexOf_.clear();
}

}  // namespace velkor
