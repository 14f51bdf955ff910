#include "conversion/route_corridor.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <GeographicLib/Gnomonic.hpp>
#include <algorithm>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>

namespace velkor {

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using GeographicLib::Geocentric;
using GeographicLib::Geodesic;
using GeographicLib::GeodesicLine;
using GeographicLib::Gnomonic;

struct Vector3 {
    double x, y, z;
};
Vector3 operator-(const Vector3& a, const Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vector3 Geocentric3(const GeoPoint& point) {
    Vector3 v{};
    Geocentric::WGS84().Forward(point.latitude, point.longitude, 0, v.x, v.y, v.z);
    return v;
}

// The straight-line distance from p to the chord from a to b.
double ChordDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = b - a, ap = p - a;
    const double length2 = Dot(ab, ab);
    const double t = length2 > 0 ? std::clamp(Dot(ap, ab) / length2, 0.0, 1.0) : 0.0;
    const Vector3 foot{a.x + t * ab.x, a.y + t * ab.y, a.z + t * ab.z};
    const Vector3 away = p - foot;
    return std::sqrt(Dot(away, away));
}

// Room for the rounding of the geocentric arithmetic, in metres: far more
// than it can lose, far less than anything measured.
constexpr double kSlack = 0.01;

// The most a geodesic of this length strays from its chord: the sagitta of
// a circle of the ellipsoid's greatest normal curvature, a / b^2 (a curve
// no more curved than a circle strays no further from its chord).
double Bulge(double length) {
    const Geodesic& earth = Geodesic::WGS84();
    const double a = earth.EquatorialRadius(), b = a * (1 - earth.Flattening());
    return a / (b * b) * length * length / 8 * 1.01 + kSlack;
}

// The point of the segment nearest to point, from a start between its ends:
// in the gnomonic projection centred near the answer the segment is all but
// straight, so the foot of the perpendicular there, projected back, is the
// next centre; this converges in a few steps.
GeoPoint NearestOnSegment(const GeoPoint& point, const GeoPoint& a, const GeoPoint& b, GeoPoint centre) {
    static const Gnomonic projection(Geodesic::WGS84());
    for (int step = 0; step < 30; ++step) {
        double xa, ya, xb, yb, xp, yp;
        projection.Forward(centre.latitude, centre.longitude, a.latitude, a.longitude, xa, ya);
        projection.Forward(centre.latitude, centre.longitude, b.latitude, b.longitude, xb, yb);
        projection.Forward(centre.latitude, centre.longitude, point.latitude, point.longitude, xp, yp);
        const double dx = xb - xa, dy = yb - ya, length2 = dx * dx + dy * dy;
        // Beyond the projection's horizon, or no segment at all: the ends decide.
        if (!std::isfinite(xa + ya + xb + yb + xp + yp) || !(length2 > 0)) break;
        const double t = std::clamp(((xp - xa) * dx + (yp - ya) * dy) / length2, 0.0, 1.0);
        const double x = xa + t * dx, y = ya + t * dy;
        GeoPoint next;
        projection.Reverse(centre.latitude, centre.longitude, x, y, next.latitude, next.longitude);
        if (!std::isfinite(next.latitude + next.longitude)) break;
        centre = next;
        if (std::hypot(x, y) < 1e-6) break;
    }
    return centre;
}

GeoPoint Middle(const GeoPoint& a, const GeoPoint& b) {
    const GeodesicLine line = Geodesic::WGS84().InverseLine(a.latitude, a.longitude, b.latitude, b.longitude);
    GeoPoint middle;
    line.Position(line.Distance() / 2, middle.latitude, middle.longitude);
    return middle;
}

struct Piece {
    GeoPoint a, b, middle;
    Vector3 ea, eb;
    double bulge;
};

// Whether point lies within the limit of the piece, measured exactly: its
// ends first, which decide most cases at the cost of one geodesic each.
// measured: the least distance found, where one is wanted.
bool PieceKeeps(const GeoPoint& point, const Piece& piece, const DistanceLimit* limit, double& measured) {
    for (const GeoPoint* end : {&piece.a, &piece.b}) {
        const double d = GeodesicDistance(point, *end);
        measured = std::min(measured, d);
        if (limit && limit->Keeps(d)) return true;
    }
    const double inside = GeodesicDistance(point, NearestOnSegment(point, piece.a, piece.b, piece.middle));
    measured = std::min(measured, inside);
    return limit && limit->Keeps(inside);
}

bool Measurable(const GeoPoint& point) {
    return std::isfinite(point.longitude) && std::fabs(point.latitude) <= 90;
}

}  // namespace

struct RouteCorridor::Index {
    using Point = bg::model::point<double, 3, bg::cs::cartesian>;
    using Box = bg::model::box<Point>;
    using Entry = std::pair<Box, std::uint32_t>;

    std::vector<Piece> pieces;
    bgi::rtree<Entry, bgi::rstar<16>> tree;
};

RouteCorridor::RouteCorridor(const RouteLines& lines) : index_(std::make_unique<Index>()) {
    std::vector<Piece>& pieces = index_->pieces;
    const auto add = [&pieces](const GeoPoint& a, const GeoPoint& b, double length) {
        pieces.push_back({a, b, Middle(a, b), Geocentric3(a), Geocentric3(b), Bulge(length)});
    };
    for (const std::vector<GeoPoint>& line : lines) {
        if (line.size() == 1) add(line[0], line[0], 0);
        for (std::size_t i = 1; i < line.size(); ++i) {
            const GeodesicLine segment = Geodesic::WGS84().InverseLine(
                line[i - 1].latitude, line[i - 1].longitude, line[i].latitude, line[i].longitude);
            const double length = segment.Distance();
            const auto count = static_cast<std::size_t>(std::max(1.0, std::ceil(length / kPieceMetres)));
            GeoPoint from = line[i - 1];
            for (std::size_t k = 1; k <= count; ++k) {
                GeoPoint to = line[i];
                if (k < count)
                    segment.Position(length * static_cast<double>(k) / static_cast<double>(count),
                                     to.latitude, to.longitude);
                add(from, to, length / static_cast<double>(count));
                from = to;
            }
        }
    }
    std::vector<Index::Entry> entries;
    entries.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& p = pieces[i];
        const double r = p.bulge;
        entries.emplace_back(
            Index::Box(
                {std::min(p.ea.x, p.eb.x) - r, std::min(p.ea.y, p.eb.y) - r, std::min(p.ea.z, p.eb.z) - r},
                {std::max(p.ea.x, p.eb.x) + r, std::max(p.ea.y, p.eb.y) + r, std::max(p.ea.z, p.eb.z) + r}),
            static_cast<std::uint32_t>(i));
    }
    // Packed at once: the route does not change.
    index_->tree = decltype(index_->tree)(entries.begin(), entries.end());
}

RouteCorridor::~RouteCorridor() = default;

std::size_t RouteCorridor::PieceCount() const { return index_->pieces.size(); }

bool RouteCorridor::Keeps(const GeoPoint& point, const DistanceLimit& limit) const {
    if (!Measurable(point)) return false;
    const Vector3 e = Geocentric3(point);
    const double reach = limit.keepBelowMetres + kSlack;
    const Index::Box around({e.x - reach, e.y - reach, e.z - reach}, {e.x + reach, e.y + reach, e.z + reach});
    bool kept = false;
    // The predicate does the work, so that nothing is gathered; once kept,
    // the remaining candidates are passed over.
    const auto near = [&](const Index::Entry& entry) {
        if (kept) return false;
        const Piece& piece = index_->pieces[entry.second];
        if (ChordDistance(e, piece.ea, piece.eb) - piece.bulge > reach) return false;
        double measured = std::numeric_limits<double>::infinity();
        kept = PieceKeeps(point, piece, &limit, measured);
        return false;
    };
    index_->tree.query(bgi::intersects(around) && bgi::satisfies(near),
                       boost::make_function_output_iterator([](const Index::Entry&) {}));
    return kept;
}

bool RouteCorridor::KeepsMeasuringAll(const GeoPoint& point, const DistanceLimit& limit) const {
    if (!Measurable(point)) return false;
    double measured = std::numeric_limits<double>::infinity();
    for (const Piece& piece : index_->pieces) {
        if (PieceKeeps(point, piece, &limit, measured)) return true;
    }
    return false;
}

double RouteCorridor::Distance(const GeoPoint& point) const {
    double measured = std::numeric_limits<double>::infinity();
    if (!Measurable(point)) return std::numeric_limits<double>::quiet_NaN();
    for (const Piece& piece : index_->pieces) PieceKeeps(point, piece, nullptr, measured);
    return measured;
}

double DistanceToSegment(const GeoPoint& point, const GeoPoint& a, const GeoPoint& b) {
    const double ends = std::min(GeodesicDistance(point, a), GeodesicDistance(point, b));
    return std::min(ends, GeodesicDistance(point, NearestOnSegment(point, a, b, Middle(a, b))));
}

}  // namespace velkor
