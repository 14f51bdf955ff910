/*
 * Holds cache lines and the additional waypoints that go with them, and joins the two only in
 * Finish, so a waypoint may come before or after its cache. Cache and Child store copies of the
 * texts, RollBack drops whatever was stored after a mark, and Finish hands the sink each cache
 * followed by its wanted children. byKey_ links them: a child is filed under its parent's code or,
 * if it names none, under the tail of its own code. Waypoints that match no cache are dropped.
 */
#include "conversion/child_places.h"

#include <algorithm>

namespace velkor {

namespace {

struct KindName {
    ChildKind kind;
    std::string_view type;  // as Groundspeak names the waypoint's type
};
// The types of additional waypoints, older names beside today's.
constexpr KindName kKindNames[] = {
    {ChildKind::Parking, "Parking Area"},     {ChildKind::Stage, "Physical Stage"},
    {ChildKind::Stage, "Virtual Stage"},      {ChildKind::Stage, "Stages of a Multicache"},
    {ChildKind::Stage, "Question to Answer"}, {ChildKind::Reference, "Reference Point"},
    {ChildKind::Trailhead, "Trailhead"},      {ChildKind::Final, "Final Location"},
};

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

// The key of a code told by its letters after the first two.
std::string ByCode(std::string_view code) {
    // "PK12AB" and "GC12AB" both give "~12AB", which is how a child without a parent's code finds
    // its cache. The '~' keeps these keys apart from the '=' of whole codes; min keeps substr from
    // throwing on a code of one letter or none.
    return "~" + std::string(code.substr(std::min<std::size_t>(2, code.size())));
}

}  // namespace

std::optional<ChildKind> ChildKindOf(std::string_view type) {
    // "Waypoint|Parking Area": the part after the bar names it.
    const std::size_t bar = type.find('|');
    const std::string_view name = Trimmed(bar == std::string_view::npos ? type : type.substr(bar + 1));
    for (const KindName& known : kKindNames) {
        if (known.type == name) return known.kind;
    }
    return std::nullopt;
}

std::string_view ChildTypeCode(ChildKind kind) {
    // Indexed by ChildKind, so the order must be that of the enum, here and in the two functions
    // below.
    static constexpr std::string_view kCodes[kChildKindCount] = {"Park", "Stag", "Refe", "Trai", "Fina"};
    return kCodes[static_cast<std::size_t>(kind)];
}

std::string_view ChildKindWord(ChildKind kind) {
    static constexpr std::string_view kWords[kChildKindCount] = {"parking", "stages", "reference",
                                                                 "trailhead", "final"};
    return kWords[static_cast<std::size_t>(kind)];
}

std::string_view ChildCategory(ChildKind kind) {
    static constexpr std::string_view kCategories[kChildKindCount] = {
        "Parking Area", "Stage", "Reference Point", "Trailhead", "Final Location"};
    return kCategories[static_cast<std::size_t>(kind)];
}

// prefix counts the bytes at the front of the comment that are for the cache alone; Finish leaves
// them off its children's lines.
void ChildPlaces::Cache(std::string_view line, std::string_view category, std::string_view code,
                        std::size_t prefix, LinePoint point) {
    caches_.push_back({std::string(line), std::string(category), std::string(code), prefix, point});
}

void ChildPlaces::Child(const ChildWaypoint& child, std::string_view coordinates, LinePoint point,
                        bool addWaypoint, bool addType) {
    const std::string_view parent = Trimmed(child.parent);
    const std::string key = parent.empty() ? ByCode(Trimmed(child.code)) : "=" + std::string(parent);
    byKey_.emplace(key, children_.size());
    children_.push_back({child.kind, std::string(Trimmed(child.code)), std::string(coordinates), point,
                         addWaypoint, addType, children_.size()});
}

void ChildPlaces::RollBack(const Mark& mark) {
    caches_.resize(std::min(caches_.size(), mark.caches));
    if (children_.size() <= mark.children) return;
    children_.resize(mark.children);
    // Keys of dropped children must go too, or Finish would index past the end of children_.
    std::erase_if(byKey_, [&](const auto& entry) { return entry.second >= mark.children; });
}

void ChildPlaces::Finish(const LineSink& sink) {
    std::vector<std::size_t> mine;
    std::string line;
    for (HeldCache& cache : caches_) {
        mine.clear();
        if (!cache.code.empty()) {
            for (const std::string& key : {"=" + cache.code, ByCode(cache.code)}) {
                const auto [from, to] = byKey_.equal_range(key);
                for (auto it = from; it != to; ++it) {
                    // A used child stays with the first cache that took it, so a second cache with
                    // the same code does not write it again.
                    if (!children_[it->second].used) mine.push_back(it->second);
                }
            }
        }
        // In the order they came, each once.
        std::sort(mine.begin(), mine.end());
        mine.erase(std::unique(mine.begin(), mine.end()), mine.end());
        // The comment of the cache's line: after the coordinates and their commas.
        const std::size_t second = cache.line.find(',', cache.line.find(',') + 1);
        // For 8.5,50.1,"GC12AB" second is 8, this is ,"GC12AB" and the comment is GC12AB. The line
        // needs both commas, as substr throws without the second.
        const std::string_view afterCoordinates = std::string_view(cache.line).substr(second);
        const std::string_view comment = afterCoordinates.substr(2, afterCoordinates.size() - 3);
        const std::string_view rest = comment.substr(std::min(cache.prefix, comment.size()));
        bool moved = false;
        if (parkingInstead_) {
            for (const std::size_t i : mine) {
                HeldChild& child = children_[i];
                // The first parking place in input order replaces the cache's own position,
                // whether or not parking is among the wanted kinds.
                if (child.kind != ChildKind::Parking) continue;
                // The cache's own comment at its parking place.
                sink(child.coordinates + std::string(afterCoordinates), cache.category, child.point);
                child.used = moved = true;
                break;
            }
        }
        if (!moved) sink(cache.line, cache.category, cache.point);
        for (const std::size_t i : mine) {
            HeldChild& child = children_[i];
            // Bit i of wanted_ stands for the kind numbered i.
            if (child.used || !(wanted_ >> static_cast<unsigned>(child.kind) & 1u)) continue;
            child.used = true;
            line = child.coordinates;
            line += ",\"";
            // With both flags a parking place reads 8.6,50.2,"PK12AB;Park; and then the rest of
            // the cache's comment.
            if (child.addWaypoint) (line += child.code) += ';';
            if (child.addType) (line += ChildTypeCode(child.kind)) += ';';
            line += rest;
            line += '"';
            sink(line, ChildCategory(child.kind), child.point);
        }
    }
    caches_.clear();
    children_.clear();
    byKey_.clear();
}

}  // namespace velkor
