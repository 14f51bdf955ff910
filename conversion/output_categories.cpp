#include "conversion/output_categories.h"

#include <algorithm>

#include "conversion/swar.h"

namespace velkor {

// 64 bits on every platform, eight bytes a step (a byte a step cost a
// tenth of the page's conversion): each word mixed in by a multiply and a
// shift, the length too, then murmur3's finaliser, so that two different
// lines at one place are taken for the same about once in 2^64.
std::uint64_t OutputCategories::Digest(std::string_view text) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const auto mixIn = [](std::uint64_t digest, std::uint64_t word) {
        digest = (digest ^ word) * kMultiplier;
        return digest ^ (digest >> 32);
    };
    std::uint64_t digest = 14695981039346656037ull;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) digest = mixIn(digest, swar::Load(text.data() + at));
    std::uint64_t rest = 0;
    for (std::size_t i = at; i < text.size(); ++i)
        rest |= std::uint64_t{static_cast<unsigned char>(text[i])} << (8 * (i - at));
    digest = mixIn(mixIn(digest, rest), text.size());
    digest = (digest ^ (digest >> 33)) * 0xFF51AFD7ED558CCDull;
    digest = (digest ^ (digest >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return digest ^ (digest >> 33);
}

std::uint32_t OutputCategories::NumberOf(std::string_view category) {
    // Lines in a row often share their category: it is looked up only when it changes.
    if (last_ >= names_.size() || names_[last_] != category) {
        auto known = indexOf_.find(category);
        if (known == indexOf_.end()) {
            known = indexOf_.emplace(std::string(category), static_cast<std::uint32_t>(names_.size())).first;
            names_.emplace_back(category);
        }
        last_ = known->second;
    }
    return last_;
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
