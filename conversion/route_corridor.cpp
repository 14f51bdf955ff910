#include "conversion/route_corridor.h"

#include "conversion/nearest_selection.h"

#include <GeographicLib/Geocentric.hpp>
#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/GeodesicLine.hpp>
#include <GeographicLib/Gnomonic.hpp>
#include <algorithm>
#include <bit>
#include <boost/geometry/algorithms/expand.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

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
// no more curved than a circle strays no further from its chord). 1% more
// covers the rounding of a, b and the arithmetic many times over, and costs
// 2 cm on the 2 m a 10 km piece may stray.
double MostCurvature() {
    const Geodesic& earth = Geodesic::WGS84();
    const double a = earth.EquatorialRadius(), b = a * (1 - earth.Flattening());
    return a / (b * b) * 1.01;
}

double Bulge(double length) { return MostCurvature() * length * length / 8 + kSlack; }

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

// Whether point lies within the limit of the piece from a to b, measured
// exactly: its ends first, which decide most cases at the cost of one
// geodesic each. measured: the least distance found, where one is wanted.
bool PieceKeeps(const GeoPoint& point, const GeoPoint& a, const GeoPoint& b, const DistanceLimit* limit,
                double& measured) {
    for (const GeoPoint* end : {&a, &b}) {
        const double d = GeodesicDistance(point, *end);
        measured = std::min(measured, d);
        if (limit && limit->Keeps(d)) return true;
    }
    const double inside = GeodesicDistance(point, NearestOnSegment(point, a, b, Middle(a, b)));
    measured = std::min(measured, inside);
    return limit && limit->Keeps(inside);
}

// A piece that a point may be near: its ends, where it lies on the route
// (its segment, and how far along it the piece starts), and the least its
// distance can be (the chord's, less the bulge).
struct Candidate {
    double least;
    GeoPoint a, b;
    std::size_t segment;
    double offset;
};

// Where the piece passes nearest point: the same three measures as
// PieceKeeps, the nearest of them (the first along the piece at the same
// millimetre), with how far along the segment it lies. least: the least of
// the three as measured, which decides whether the piece keeps point.
RoutePlace PieceNearest(const GeoPoint& point, const Candidate& piece, double& least) {
    const GeoPoint inside = NearestOnSegment(point, piece.a, piece.b, Middle(piece.a, piece.b));
    const RoutePlace places[] = {
        {GeodesicDistance(point, piece.a), piece.segment, piece.offset},
        {GeodesicDistance(point, inside), piece.segment, piece.offset + GeodesicDistance(piece.a, inside)},
        {GeodesicDistance(point, piece.b), piece.segment, piece.offset + GeodesicDistance(piece.a, piece.b)},
    };
    RoutePlace best = places[0];
    for (const RoutePlace& place : places) {
        least = std::min(least, place.metres);
        if (Millimetres(place.metres) < Millimetres(best.metres)) best = place;
    }
    return best;
}

// Whether a is the place to rank a point by rather than b: nearer to the
// millimetre, or as near and earlier along the route.
bool RanksBefore(const RoutePlace& a, const RoutePlace& b) {
    const auto key = [](const RoutePlace& p) {
        return std::make_tuple(Millimetres(p.metres), p.segment, Millimetres(p.along));
    };
    return key(a) < key(b);
}

bool Measurable(const GeoPoint& point) {
    return std::isfinite(point.longitude) && std::fabs(point.latitude) <= 90;
}

double Length(const Vector3& v) { return std::sqrt(Dot(v, v)); }

// A chord this short belongs to a geodesic of less than one piece: a curve
// as curved as the ellipsoid's most curved section is no more than a
// millimetre longer than a chord of 10 km.
constexpr double kShortChord = RouteCorridor::kPieceMetres - 1;

// A segment longer than one piece: its pieces' ends, computed along it as
// the pieces were always cut (end 0 and end count are its points).
struct LongSegment {
    LongSegment(const GeoPoint& a, const GeoPoint& b)
        : a(a),
          b(b),
          line(Geodesic::WGS84().InverseLine(a.latitude, a.longitude, b.latitude, b.longitude)),
          length(line.Distance()),
          count(static_cast<std::size_t>(std::max(1.0, std::ceil(length / RouteCorridor::kPieceMetres)))) {}

    GeoPoint End(std::size_t k) const {
        if (k == 0) return a;
        if (k >= count) return b;
        GeoPoint at;
        line.Position(length * static_cast<double>(k) / static_cast<double>(count), at.latitude,
                      at.longitude);
        return at;
    }
    double PiecesLength(std::size_t pieces) const {
        return length * static_cast<double>(pieces) / static_cast<double>(count);
    }

    GeoPoint a, b;
    GeodesicLine line;
    double length;
    std::size_t count;
};

// A place on a segment, on the Earth and in space.
struct Mark {
    GeoPoint at;
    Vector3 e;
};

Mark MarkOf(const GeoPoint& point) { return {point, Geocentric3(point)}; }

// A run of the pieces of a long segment, first to last (exclusive): one box.
struct Run {
    std::size_t segment;  // the index of the segment's first point
    std::uint32_t first, last;
    Vector3 from, to;  // the run's ends in space
    double bulge;
};

// What a box stands for, in its number's two top bits: segments one
// after another (the index of the first one's first point, shifted, and
// how many less one in the low bits), a line of one point, or a run of a
// long segment.
constexpr std::uint64_t kKindShift = 62;
enum class BoxKind : std::uint64_t { Segment = 0, Lone = 1, Run = 2 };
std::uint64_t BoxNumber(BoxKind kind, std::size_t index) {
    return static_cast<std::uint64_t>(kind) << kKindShift | index;
}

// Short segments one after another share a box, up to this many: a record
// near a track of points some metres apart meets a few boxes, not one for
// each segment, and the tree is that much smaller to build and to search.
constexpr std::size_t kChainBits = 4;
constexpr std::size_t kChainSegments = std::size_t{1} << kChainBits;
std::uint64_t ChainNumber(std::size_t first, std::size_t count) {
    return BoxNumber(BoxKind::Segment, first << kChainBits | (count - 1));
}
// The segments of a chain's number (without its kind): first, and one past the last.
std::pair<std::size_t, std::size_t> ChainOf(std::size_t number) {
    const std::size_t first = number >> kChainBits;
    return {first, first + (number & (kChainSegments - 1)) + 1};
}

// Boxes are packed into trees of at most this many: a route is indexed in
// steps, and what packing holds besides the trees stays small.
constexpr std::size_t kTreeBoxes = std::size_t{1} << 20;

// x reduced to [0, 360).
double Degrees360(double x) {
    double r = std::fmod(x, 360.0);
    if (r < 0) r += 360;
    return r >= 360 ? 0 : r;
}

// The geodetic latitude in degrees of the point of the ellipsoid's surface
// whose geocentric z this is (z grows with the latitude), ±90 beyond it.
double LatitudeOfZ(double z) {
    const Geodesic& earth = Geodesic::WGS84();
    const double a = earth.EquatorialRadius(), e2 = earth.Flattening() * (2 - earth.Flattening());
    const double s = z / std::sqrt(a * a * (1 - e2) * (1 - e2) + e2 * z * z);
    return std::asin(std::clamp(s, -1.0, 1.0)) * 180 / std::acos(-1.0);
}

// The route in latitude bands, each with the arc of longitudes that holds
// every point of the route within the band: a record is ruled out in
// degrees, before it is placed in space, where no band near its latitude
// has the route near its longitude. A path of length d changes the
// latitude by at most d over the meridian's least radius, and the
// longitude by at most d over the least radius of the parallels it
// crosses (the length element is at least each term of the metric).
//
// A record's bands are asked as one run of up to eight bands, or as two
// runs of a power of two bands each, whose arcs are joined beforehand: one
// test for a reach of some kilometres, two whatever the reach, with no
// loop whose branches a processor cannot foresee. A joined arc holds its
// bands' arcs, so it rules out no record that they keep.
class LatitudeBands {
public:
    static constexpr double kBandDegrees = 0.02;
    static constexpr std::size_t kBands = 9000;  // 180 / kBandDegrees
    // Beyond this reach in degrees of latitude no record is ruled out, so
    // that each band's least radius is that of a degree beyond it.
    static constexpr double kMostReachDegrees = 1;

    // The route's points between these latitudes lie on the arc of longitudes
    // from 'from' eastwards over 'width' degrees (360: any).
    void Add(double southmost, double northmost, double from, double width) {
        if (bands_.empty()) bands_.resize(kBands);
        const std::size_t first = BandOf(southmost - kMargin), last = BandOf(northmost + kMargin);
        for (std::size_t band = first; band <= last; ++band) bands_[band].Widen(from, width);
    }
    // The least metres per degree of longitude near each band, as degrees
    // per metre (a shade more, for the reciprocal's rounding), each arc's
    // start reduced to [0, 360), and the runs' joined arcs, over the bands
    // that hold the route only.
    void Finish() {
        if (bands_.empty()) return;
        const double radiansPerDegree = std::acos(-1.0) / 180;
        const double a = Geodesic::WGS84().EquatorialRadius();
        std::size_t lo = kBands, hi = 0;
        for (std::size_t band = 0; band < kBands; ++band) {
            const double south = static_cast<double>(band) * kBandDegrees - 90;
            const double most =
                std::max(std::fabs(south), std::fabs(south + kBandDegrees)) + kMostReachDegrees;
            // Within a degree of a pole any longitude is near.
            if (most >= 89) {
                if (south < 0) polarSouth_ = band + 1;
                if (south > 0 && polarNorth_ == 0) polarNorth_ = kBands - band;
            }
            Arc& arc = bands_[band];
            // A hair less than the bound (1e-9 of it, 0.1 mm a degree), so
            // that rounding, some 1e-16, cannot put it above.
            const double metresPerDegree =
                a * std::cos(std::min(most, 89.0) * radiansPerDegree) * radiansPerDegree * (1 - 1e-9);
            arc.degreesPerMetre = 1 / metresPerDegree * (1 + 1e-12);
            arc.from = Degrees360(arc.from);
            if (arc.width >= 0) {
                lo = std::min(lo, band);
                hi = band;
            }
        }
        lo_ = lo;
        // Runs of 1 to 8 bands, then of 16, 32, ... up to the most a reach
        // of a degree spans.
        const std::size_t span = hi - lo + 1;
        const std::size_t most = static_cast<std::size_t>(2 * kMostReachDegrees / kBandDegrees) + 3;
        const std::size_t longest = std::min(span, most);
        runs_.emplace_back(bands_.begin() + static_cast<std::ptrdiff_t>(lo),
                           bands_.begin() + static_cast<std::ptrdiff_t>(hi + 1));
        bands_ = {};
        for (std::size_t length = 2; length <= std::min(kExactRuns, longest); ++length) {
            std::vector<Arc> joined = runs_.back();
            for (std::size_t start = 0; start + length - 1 < joined.size(); ++start)
                joined[start].Join(runs_.front()[start + length - 1]);
            runs_.push_back(std::move(joined));
        }
        for (std::size_t length = 2 * kExactRuns; length / 2 < longest; length *= 2) {
            std::vector<Arc> joined = runs_.back();
            for (std::size_t start = 0; start + length / 2 < joined.size(); ++start)
                joined[start].Join(runs_.back()[start + length / 2]);
            runs_.push_back(std::move(joined));
        }
        latitudeDegreesPerMetre_ = 1 / LeastMetresPerDegreeOfLatitude() * (1 + 1e-12);
    }
    // True only where no point of the route lies within reach metres: of
    // this point, and of any within 1e-9 degrees of it.
    bool Far(const GeoPoint& point, double reach) const {
        if (runs_.empty()) return false;
        const double degrees = reach * latitudeDegreesPerMetre_ + kMargin;
        if (!(degrees <= kMostReachDegrees)) return false;
        std::size_t first = BandOf(point.latitude - degrees), last = BandOf(point.latitude + degrees);
        if (first < polarSouth_ || last + polarNorth_ >= kBands) return false;
        const std::size_t count = runs_.front().size();
        // Bands beyond those that hold the route hold nothing.
        if (last < lo_ || first >= lo_ + count) return true;
        first = first < lo_ ? 0 : first - lo_;
        last = std::min(last - lo_, count - 1);
        const std::size_t bands = last - first + 1;
        const double longitude = point.longitude;
        if (bands <= kExactRuns) return runs_[bands - 1][first].Misses(longitude, reach);
        // Two runs of 2^k bands that cover first to last between them.
        const std::size_t k = static_cast<std::size_t>(std::bit_width(bands)) - 1;
        const std::vector<Arc>& runs = runs_[kExactRuns - 1 + k - kExactBits];
        return runs[first].Misses(longitude, reach) &&
               runs[last + 1 - (std::size_t{1} << k)].Misses(longitude, reach);
    }

private:
    // Far more than the rounding of degrees (a centimetre), far less than
    // anything measured.
    static constexpr double kMargin = 1e-7;
    // Runs of each length up to 2^kExactBits bands are joined.
    static constexpr std::size_t kExactBits = 3;
    static constexpr std::size_t kExactRuns = std::size_t{1} << kExactBits;

    struct Arc {
        double from = 0, width = -1;  // no point of the route (-1), or from eastwards over width
        double degreesPerMetre = 0;   // the most of its bands

        // The least arc that holds this one and the given one.
        void Widen(double east, double over) {
            if (width >= 360) return;
            if (width < 0 || over >= 360) {
                from = east;
                width = std::min(over, 360.0);
                return;
            }
            const double keepingFrom = std::max(width, Degrees360(east - from) + over);
            const double fromGiven = std::max(over, Degrees360(from - east) + width);
            if (keepingFrom <= fromGiven) {
                width = keepingFrom;
            } else {
                from = east;
                width = fromGiven;
            }
            if (width >= 360) width = 360;
        }
        void Join(const Arc& other) {
            if (other.width >= 0) Widen(other.from, other.width);
            degreesPerMetre = std::max(degreesPerMetre, other.degreesPerMetre);
        }
        // True where no point of the arc lies within reach metres of the
        // longitude; within two turns by subtractions in place of fmod, their
        // rounding far within the margin.
        bool Misses(double longitude, double reach) const {
            if (width < 0) return true;
            if (width >= 360) return false;
            const double east = reach * degreesPerMetre + kMargin;
            double at = longitude - from;
            if (!(std::fabs(longitude) <= 360)) {
                at = Degrees360(at);
            } else {
                // Without branches: the sign of at follows no pattern.
                at += 360 * static_cast<double>(at < 0);
                at += 360 * static_cast<double>(at < 0);
            }
            return !(at <= width + east || at >= 360 - east);
        }
    };

    // As in place_circle.cpp, a hair under the bound.
    static double LeastMetresPerDegreeOfLatitude() {
        const Geodesic& earth = Geodesic::WGS84();
        const double a = earth.EquatorialRadius(), b = a * (1 - earth.Flattening());
        return b * b / a * std::acos(-1.0) / 180 * (1 - 1e-9);
    }
    // Monotonic, so that a band range of the route's and one of a record's
    // overlap wherever their latitudes do.
    static std::size_t BandOf(double latitude) {
        const double band = (std::clamp(latitude, -90.0, 90.0) + 90) * (1 / kBandDegrees);
        return std::min(kBands - 1, static_cast<std::size_t>(band));
    }

    std::vector<Arc> bands_;  // while the route is added; none until a point is
    // After Finish: the bands from lo_ that hold the route, then the arcs
    // of runs of 2, 3, ... 8, then 16, 32, ... bands from each.
    std::vector<std::vector<Arc>> runs_;
    std::size_t lo_ = 0;
    // Bands within a degree of a pole, counted from each end: any longitude is near.
    std::size_t polarSouth_ = 0, polarNorth_ = 0;
    double latitudeDegreesPerMetre_ = 0;
};

}  // namespace

struct RouteCorridor::Index {
    // Boxes in single precision, rounded outwards: they only rule out, and
    // two metres more of box cost less than the doubles' memory.
    using Point = bg::model::point<float, 3, bg::cs::cartesian>;
    using Box = bg::model::box<Point>;
    using Entry = std::pair<Box, std::uint64_t>;
    using Tree = bgi::rtree<Entry, bgi::rstar<16>>;

    std::vector<GeoPoint> points;   // every line's, one line after another
    std::vector<Vector3> places;    // each point in space
    std::vector<std::size_t> ends;  // where each line ends in points
    std::vector<Run> runs;
    std::vector<Tree> trees;
    LatitudeBands bands;
    std::size_t pieces = 0, boxes = 0;

    // Two metres outwards: more than a float's rounding at anything within
    // some thousands of kilometres of the Earth (half a metre up to 16,000 km).
    static float Below(double v) { return static_cast<float>(v - 2); }
    static float Above(double v) { return static_cast<float>(v + 2); }
    static Box Around(const Vector3& a, const Vector3& b, double r) {
        return Box(
            {Below(std::min(a.x, b.x) - r), Below(std::min(a.y, b.y) - r), Below(std::min(a.z, b.z) - r)},
            {Above(std::max(a.x, b.x) + r), Above(std::max(a.y, b.y) + r), Above(std::max(a.z, b.z) + r)});
    }

    // Calls visit(a, b) for every piece of the route, in order, until it
    // returns true.
    template <typename Visit>
    bool AnyPiece(const Visit& visit) const {
        std::size_t begin = 0;
        for (const std::size_t end : ends) {
            if (end - begin == 1 && visit(points[begin], points[begin])) return true;
            for (std::size_t i = begin; i + 1 < end; ++i) {
                if (Length(places[i + 1] - places[i]) <= kShortChord) {
                    if (visit(points[i], points[i + 1])) return true;
                    continue;
                }
                const LongSegment segment(points[i], points[i + 1]);
                GeoPoint from = segment.a;
                for (std::size_t k = 1; k <= segment.count; ++k) {
                    const GeoPoint to = segment.End(k);
                    if (visit(from, to)) return true;
                    from = to;
                }
            }
            begin = end;
        }
        return false;
    }
};

struct RouteIndexing::Work {
    std::unique_ptr<RouteCorridor> route;
    std::size_t line = 0, next = 0;  // where indexing goes on: a line, a point of it
    std::vector<RouteCorridor::Index::Entry> pending;

    RouteCorridor::Index& index() { return *route->index_; }

    void Add(const Vector3& a, const Vector3& b, double bulge, std::uint64_t number) {
        AddBox(RouteCorridor::Index::Around(a, b, bulge), number);
    }
    void AddBox(const RouteCorridor::Index::Box& box, std::uint64_t number) {
        pending.emplace_back(box, number);
        ++index().boxes;
        if (pending.size() >= kTreeBoxes) Pack();
    }

    // The short segments not yet in a box: from chainFirst, chainCount of them.
    std::size_t chainFirst = 0, chainCount = 0;
    RouteCorridor::Index::Box chainBox;

    // The short segment from point i, in the chain that ends before it where one does.
    void Chain(std::size_t i, const Vector3& a, const Vector3& b, double bulge) {
        const RouteCorridor::Index::Box box = RouteCorridor::Index::Around(a, b, bulge);
        if (chainCount > 0 && chainFirst + chainCount == i && chainCount < kChainSegments) {
            bg::expand(chainBox, box);
            ++chainCount;
            return;
        }
        EndChain();
        chainFirst = i;
        chainCount = 1;
        chainBox = box;
    }
    void EndChain() {
        if (chainCount == 0) return;
        AddBox(chainBox, ChainNumber(chainFirst, chainCount));
        chainCount = 0;
    }
    void Pack() {
        if (pending.empty()) return;
        // Packed at once: the route does not change.
        index().trees.emplace_back(pending.begin(), pending.end());
        pending.clear();
    }

    // The latitudes of a piece that strays no more than bulge from its
    // chord from a to b: z is the latitude's measure in space.
    static std::pair<double, double> Latitudes(const Vector3& a, const Vector3& b, double bulge) {
        return {LatitudeOfZ(std::min(a.z, b.z) - bulge), LatitudeOfZ(std::max(a.z, b.z) + bulge)};
    }

    // A piece of at most a piece's length: its longitudes go one way (a
    // geodesic's azimuth keeps its side of the meridian), and, away from
    // the poles, less than half round, so they lie between its ends'.
    void AddPieceBands(std::size_t i, double bulge) {
        RouteCorridor::Index& x = index();
        const auto [south, north] = Latitudes(x.places[i], x.places[i + 1], bulge);
        const double east = Degrees360(x.points[i + 1].longitude - x.points[i].longitude);
        if (std::max(-south, north) >= 89) {
            x.bands.Add(south, north, 0, 360);
        } else if (east <= 180) {
            x.bands.Add(south, north, x.points[i].longitude, east);
        } else {
            x.bands.Add(south, north, x.points[i + 1].longitude, 360 - east);
        }
    }

    // The segment from point i to the next.
    void AddSegment(std::size_t i) {
        RouteCorridor::Index& x = index();
        const Vector3 &a = x.places[i], &b = x.places[i + 1];
        const double chord = Length(b - a);
        if (chord <= kShortChord) {
            // No longer than the chord to a millionth: the bulge's margin holds it.
            Chain(i, a, b, Bulge(chord));
            AddPieceBands(i, Bulge(chord));
            ++x.pieces;
            return;
        }
        EndChain();
        const LongSegment segment(x.points[i], x.points[i + 1]);
        if (segment.count == 1) {
            Add(a, b, Bulge(segment.length), ChainNumber(i, 1));
            AddPieceBands(i, Bulge(segment.length));
            ++x.pieces;
            return;
        }
        Mark from = MarkOf(segment.a);
        for (std::size_t first = 0; first < segment.count; first += RouteCorridor::kRunPieces) {
            const std::size_t last = std::min(segment.count, first + RouteCorridor::kRunPieces);
            const Mark to = last == segment.count ? MarkOf(segment.b) : MarkOf(segment.End(last));
            const double bulge = Bulge(segment.PiecesLength(last - first));
            x.runs.push_back({i, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last), from.e,
                              to.e, bulge});
            Add(from.e, to.e, bulge, BoxNumber(BoxKind::Run, x.runs.size() - 1));
            // Any longitude: a long segment is not cut for this.
            const auto [south, north] = Latitudes(from.e, to.e, bulge);
            x.bands.Add(south, north, 0, 360);
            from = to;
        }
        x.pieces += segment.count;
    }
};

RouteIndexing::RouteIndexing(RouteLines lines) : work_(std::make_unique<Work>()) {
    work_->route.reset(new RouteCorridor());
    RouteCorridor::Index& x = work_->index();
    std::size_t total = 0;
    for (const std::vector<GeoPoint>& line : lines) total += line.size();
    x.points.reserve(total);
    for (std::vector<GeoPoint>& line : lines) {
        if (line.empty()) continue;
        x.points.insert(x.points.end(), line.begin(), line.end());
        x.ends.push_back(x.points.size());
        line = {};
    }
    lines = {};
    x.places.reserve(total);
    for (const GeoPoint& point : x.points) x.places.push_back(Geocentric3(point));
}

RouteIndexing::~RouteIndexing() = default;

bool RouteIndexing::Step(std::size_t points) {
    Work& w = *work_;
    RouteCorridor::Index& x = w.index();
    for (std::size_t done = 0; w.line < x.ends.size() && done < points; ++done) {
        const std::size_t end = x.ends[w.line];
        // w.next is the line's first point when the line begins.
        if (end - w.next == 1) {
            w.EndChain();
            w.Add(x.places[w.next], x.places[w.next], Bulge(0), BoxNumber(BoxKind::Lone, w.next));
            const GeoPoint& lone = x.points[w.next];
            x.bands.Add(lone.latitude, lone.latitude, lone.longitude, 0);
            ++x.pieces;
        } else {
            w.AddSegment(w.next);
        }
        if (++w.next + 1 >= end) {
            ++w.line;
            w.next = end;
        }
    }
    // A chain ends with each step: the boxes need not be the same however
    // the route is stepped through.
    w.EndChain();
    if (w.line < x.ends.size()) return false;
    w.Pack();
    w.pending.shrink_to_fit();
    x.bands.Finish();
    return true;
}

std::uint64_t RouteIndexing::Done() const { return work_->next; }

std::uint64_t RouteIndexing::Total() const { return work_->index().points.size(); }

std::unique_ptr<const RouteCorridor> RouteIndexing::Finish() { return Built(); }

std::unique_ptr<RouteCorridor> RouteIndexing::Built() {
    while (!Step(SIZE_MAX)) {
    }
    return std::move(work_->route);
}

RouteCorridor::RouteCorridor() : index_(std::make_unique<Index>()) {}

RouteCorridor::RouteCorridor(RouteLines lines) {
    RouteIndexing indexing(std::move(lines));
    index_ = std::move(indexing.Built()->index_);
}

RouteCorridor::~RouteCorridor() = default;

std::size_t RouteCorridor::PieceCount() const { return index_->pieces; }

std::size_t RouteCorridor::BoxCount() const { return index_->boxes; }

std::size_t RouteCorridor::LineCount() const { return index_->ends.size(); }

std::span<const GeoPoint> RouteCorridor::Line(std::size_t line) const {
    const std::size_t begin = line == 0 ? 0 : index_->ends[line - 1];
    return std::span<const GeoPoint>(index_->points).subspan(begin, index_->ends[line] - begin);
}

bool RouteCorridor::Beyond(const GeoPoint& roughly, const DistanceLimit& limit) const {
    // Near a pole or beyond it, or no number: for Keeps to tell.
    if (!(std::fabs(roughly.latitude) <= 89) || !std::isfinite(roughly.longitude)) return false;
    return index_->bands.Far(roughly, limit.keepBelowMetres + kSlack);
}

bool RouteCorridor::Keeps(const GeoPoint& point, const DistanceLimit& limit) const {
    if (!Measurable(point)) return false;
    const Index& x = *index_;
    const double reach = limit.keepBelowMetres + kSlack;
    // Most records lie far from the route: told in degrees, before any trigonometry.
    if (x.bands.Far(point, reach)) return false;
    const Vector3 e = Geocentric3(point);
    const Index::Box around = Index::Around(e, e, reach);
    const auto outside = [&](const Vector3& a, const Vector3& b, double bulge) {
        return ChordDistance(e, a, b) - bulge > reach;
    };
    const auto measure = [&](const GeoPoint& a, const GeoPoint& b) {
        double measured = std::numeric_limits<double>::infinity();
        return PieceKeeps(point, a, b, &limit, measured);
    };
    // The pieces of a run that a place within reach can be near. Along a run
    // of length L, a curve no more curved than the ellipsoid's most curved
    // section turns by less than kL, so each metre of it goes at least
    // cos(kL) and at most a metre along the run's chord: the place's foot on
    // the chord tells where along the run a point within reach can lie.
    const auto within = [&](const LongSegment& segment, const Run& run) -> bool {
        const Vector3 chord = run.to - run.from;
        const double c = Length(chord), length = segment.PiecesLength(run.last - run.first);
        const double foot = Dot(e - run.from, chord) / c, least = std::cos(MostCurvature() * length);
        // A metre more, for the rounding of these figures.
        const double from = std::max(foot - reach, length - (c - foot + reach) / least) - 1;
        const double to = std::min((foot + reach) / least, length - c + foot + reach) + 1;
        const double piece = segment.PiecesLength(1);
        if (to < 0 || from > length) return false;
        const std::size_t first =
            run.first + static_cast<std::size_t>(std::max(0.0, std::floor(from / piece)));
        const std::size_t last =
            std::min<std::size_t>(run.last, run.first + static_cast<std::size_t>(std::ceil(to / piece)));
        const double bulge = Bulge(piece);
        Mark a = MarkOf(segment.End(first));
        for (std::size_t k = first; k < last; ++k) {
            const Mark b = MarkOf(segment.End(k + 1));
            if (!outside(a.e, b.e, bulge) && measure(a.at, b.at)) return true;
            a = b;
        }
        return false;
    };
    bool kept = false;
    // The predicate does the work, so that nothing is gathered; once kept,
    // the remaining candidates are passed over.
    const auto near = [&](const Index::Entry& entry) {
        if (kept) return false;
        const std::size_t i = entry.second & ((std::uint64_t{1} << kKindShift) - 1);
        switch (static_cast<BoxKind>(entry.second >> kKindShift)) {
            case BoxKind::Segment: {
                const auto [first, last] = ChainOf(i);
                for (std::size_t k = first; k < last && !kept; ++k) {
                    const Vector3 &a = x.places[k], &b = x.places[k + 1];
                    if (!outside(a, b, Bulge(Length(b - a)))) kept = measure(x.points[k], x.points[k + 1]);
                }
                break;
            }
            case BoxKind::Lone:
                if (!outside(x.places[i], x.places[i], Bulge(0))) kept = measure(x.points[i], x.points[i]);
                break;
            case BoxKind::Run: {
                const Run& run = x.runs[i];
                if (outside(run.from, run.to, run.bulge)) break;
                const LongSegment segment(x.points[run.segment], x.points[run.segment + 1]);
                kept = within(segment, run);
                break;
            }
        }
        return false;
    };
    for (const Index::Tree& tree : x.trees) {
        tree.query(bgi::intersects(around) && bgi::satisfies(near),
                   boost::make_function_output_iterator([](const Index::Entry&) {}));
        if (kept) break;
    }
    return kept;
}

std::optional<RoutePlace> RouteCorridor::Nearest(const GeoPoint& point, const DistanceLimit& limit) const {
    if (!Measurable(point)) return std::nullopt;
    const Index& x = *index_;
    const Vector3 e = Geocentric3(point);
    const double reach = limit.keepBelowMetres + kSlack;
    const Index::Box around = Index::Around(e, e, reach);
    // Every piece that may be near enough, found as Keeps finds them (of a
    // run, each of its pieces); the rest lie beyond the limit.
    std::vector<Candidate> candidates;
    const auto consider = [&](const Vector3& ea, const Vector3& eb, double bulge, const GeoPoint& a,
                              const GeoPoint& b, std::size_t segment, double offset) {
        const double least = ChordDistance(e, ea, eb) - bulge;
        if (least <= reach) candidates.push_back({least, a, b, segment, offset});
    };
    const auto near = [&](const Index::Entry& entry) {
        const std::size_t i = entry.second & ((std::uint64_t{1} << kKindShift) - 1);
        switch (static_cast<BoxKind>(entry.second >> kKindShift)) {
            case BoxKind::Segment: {
                const auto [first, last] = ChainOf(i);
                for (std::size_t k = first; k < last; ++k)
                    consider(x.places[k], x.places[k + 1], Bulge(Length(x.places[k + 1] - x.places[k])),
                             x.points[k], x.points[k + 1], k, 0);
                break;
            }
            case BoxKind::Lone:
                consider(x.places[i], x.places[i], Bulge(0), x.points[i], x.points[i], i, 0);
                break;
            case BoxKind::Run: {
                const Run& run = x.runs[i];
                if (ChordDistance(e, run.from, run.to) - run.bulge > reach) break;
                const LongSegment segment(x.points[run.segment], x.points[run.segment + 1]);
                const double bulge = Bulge(segment.PiecesLength(1));
                Mark a = MarkOf(segment.End(run.first));
                for (std::size_t k = run.first; k < run.last; ++k) {
                    const Mark b = MarkOf(segment.End(k + 1));
                    consider(a.e, b.e, bulge, a.at, b.at, run.segment, segment.PiecesLength(k));
                    a = b;
                }
                break;
            }
        }
        return false;
    };
    for (const Index::Tree& tree : x.trees) {
        tree.query(bgi::intersects(around) && bgi::satisfies(near),
                   boost::make_function_output_iterator([](const Index::Entry&) {}));
    }
    // Measured from the likeliest: once a piece's least is beyond the
    // nearest measured by more than a millimetre's rounding, neither it nor
    // any after it can be nearer, nor keep what that one did not.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& p, const Candidate& q) { return p.least < q.least; });
    std::optional<RoutePlace> best;
    double least = std::numeric_limits<double>::infinity();
    for (const Candidate& candidate : candidates) {
        if (best && candidate.least > best->metres + 0.002) break;
        const RoutePlace place = PieceNearest(point, candidate, least);
        if (!best || RanksBefore(place, *best)) best = place;
    }
    // Kept as Keeps keeps it, by a measure below the limit.
    if (!limit.Keeps(least)) best.reset();
    return best;
}

bool RouteCorridor::KeepsMeasuringAll(const GeoPoint& point, const DistanceLimit& limit) const {
    if (!Measurable(point)) return false;
    double measured = std::numeric_limits<double>::infinity();
    return index_->AnyPiece(
        [&](const GeoPoint& a, const GeoPoint& b) { return PieceKeeps(point, a, b, &limit, measured); });
}

double RouteCorridor::Distance(const GeoPoint& point) const {
    double measured = std::numeric_limits<double>::infinity();
    if (!Measurable(point)) return std::numeric_limits<double>::quiet_NaN();
    index_->AnyPiece(
        [&](const GeoPoint& a, const GeoPoint& b) { return PieceKeeps(point, a, b, nullptr, measured); });
    return measured;
}

double DistanceToSegment(const GeoPoint& point, const GeoPoint& a, const GeoPoint& b) {
    const double ends = std::min(GeodesicDistance(point, a), GeodesicDistance(point, b));
    return std::min(ends, GeodesicDistance(point, NearestOnSegment(point, a, b, Middle(a, b))));
}

}  // namespace velkor
