#include "catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegree = kPi / 180;
constexpr int kDaysInYear = 365;

const char kHeader[] =
    "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     "
    "\x83\xd6    \x83\xb6     i";

// An orbit, angles in degrees, and the day of the year it meets the Earth.
struct Orbit {
  double e = 0, q = 0, arg_peri = 0, node = 0, incl = 0;
  int day = 1;
  int time = 0;  // hhmmss
};

// How an orbit meets the Earth's orbit: at which node, and on which side of
// its perihelion.
struct Encounter {
  bool ascending = true;
  bool outbound = true;
};

class Maker {
 public:
  explicit Maker(std::uint64_t rng_start) : random_(rng_start) {}

  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(random_);
  }
  double normal(double sigma) {
    return std::normal_distribution<double>(0, sigma)(random_);
  }
  int pick(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(random_);
  }
  bool chance(double p) { return uniform(0, 1) < p; }

  // The Sun's longitude on a day of the year (1 January about 280°).
  static double solar_longitude(double day) {
    return std::fmod(279.6 + 0.98565 * (day - 1), 360.0);
  }

  // Fills ω and Ω so that the orbit of q and e passes 1 AU at a node on
  // `day`; e is raised when the orbit would not reach 1 AU.
  static void meet_the_earth(Orbit& o, const Encounter& how) {
    o.e = std::max(o.e, (1 - o.q) / (1 + o.q) + 0.002);
    o.e = std::min(o.e, 0.995);
    const double c = std::clamp((o.q * (1 + o.e) - 1) / o.e, -1.0, 1.0);
    const double nu = std::acos(c) / kDegree * (how.outbound ? 1 : -1);
    // True anomaly at the node: -ω (ascending) or 180° - ω (descending).
    o.arg_peri = how.ascending ? -nu : 180 - nu;
    o.arg_peri = std::fmod(o.arg_peri + 720, 360);
    o.node = std::fmod(solar_longitude(o.day) + (how.ascending ? 180 : 0) + 720,
                       360);
  }

  int wrap_day(int day) {
    return ((day - 1) % kDaysInYear + kDaysInYear) % kDaysInYear + 1;
  }

  // One shower: peak, mean orbit, spread in time.
  struct Shower {
    Orbit mean;
    Encounter how;
    double weight = 1;
    double days = 2;  // sigma of the activity in days
    char code[4] = {};
  };

  Shower shower(int rank) {
    Shower s;
    s.mean.day = 1 + pick(kDaysInYear);
    s.mean.q = uniform(0.05, 1.0);
    s.mean.e = uniform(0.5, 0.99);
    const int kind = pick(4);
    s.mean.incl = kind < 2   ? uniform(0, 40)
                  : kind < 3 ? uniform(40, 100)
                             : uniform(100, 175);
    s.how = {chance(0.5), chance(0.5)};
    meet_the_earth(s.mean, s.how);
    s.mean.time = pick(24) * 10000 + pick(60) * 100 + pick(60);
    s.weight = 1 / std::pow(rank + 1.0, 0.8);  // a few big showers
    s.days = uniform(0.8, 4);
    for (int k = 0; k < 3; ++k) s.code[k] = char('A' + pick(26));
    return s;
  }

  Orbit member(const Shower& s) {
    Orbit o = s.mean;
    o.day = wrap_day(s.mean.day + int(std::lround(normal(s.days))));
    o.q = std::clamp(s.mean.q + normal(0.02), 0.01, 1.0);
    o.e = std::clamp(s.mean.e + normal(0.03), 0.05, 0.995);
    o.incl = std::clamp(s.mean.incl + normal(2), 0.0, 180.0);
    meet_the_earth(o, s.how);
    o.arg_peri = std::fmod(o.arg_peri + normal(1.5) + 360, 360);
    o.node = std::fmod(o.node + normal(0.3) + 360, 360);
    o.time = pick(24) * 10000 + pick(60) * 100 + pick(60);
    return o;
  }

  Orbit sporadic() {
    Orbit o;
    o.day = 1 + pick(kDaysInYear);
    o.q = uniform(0.03, 1.0);
    o.e = uniform(0.1, 0.99);
    const int source = pick(10);
    o.incl = source < 4   ? std::fabs(normal(15))
             : source < 7 ? 150 + normal(20)
                          : 60 + normal(15);
    o.incl = std::clamp(o.incl, 0.0, 180.0);
    meet_the_earth(o, {chance(0.5), chance(0.5)});
    o.time = pick(24) * 10000 + pick(60) * 100 + pick(60);
    return o;
  }

  // One line of the table, dated on day `date` of the year (0: the day of
  // the orbit).
  std::string line(const char* id, const Orbit& o, int date = 0) {
    static const int kMonthDays[] = {31, 28, 31, 30, 31, 30,
                                     31, 31, 30, 31, 30, 31};
    int month = 0, day = date > 0 ? date : o.day;
    while (day > kMonthDays[month]) day -= kMonthDays[month++];
    const double a = o.q / (1 - o.e);
    char a_text[16];
    if (a < 9.995)
      std::snprintf(a_text, sizeof a_text, "%4.2f", a);
    else if (a < 99.95)
      std::snprintf(a_text, sizeof a_text, "%4.1f", a);
    else
      std::snprintf(a_text, sizeof a_text, "%4d", std::min(int(a), 9999));
    char text[128];
    std::snprintf(text, sizeof text,
                  "%-6.6s 2018%02d%02d %06d %5.1f %5.1f %3s %4.1f %4.4s"
                  "%6.3f%6.3f%6.1f%6.1f%6.1f",
                  id, month + 1, day, o.time, uniform(0, 359.9),
                  uniform(-89.9, 89.9), chance(0.5) ? " .4" : "1.2",
                  uniform(11, 71.9), a_text, o.e, o.q, o.arg_peri, o.node,
                  o.incl);
    return text;
  }

 private:
  std::mt19937_64 random_;
};

}  // namespace

void make_catalogue(const CatalogueShape& shape, std::string* parents,
                    std::string* list) {
  Maker maker(shape.rng_start);
  std::vector<Maker::Shower> showers;
  double total_weight = 0;
  for (int k = 0; k < shape.showers; ++k) {
    showers.push_back(maker.shower(k));
    total_weight += showers.back().weight;
  }
  // The parent file: the showers in the order of their numbers.
  parents->assign(kHeader);
  *parents += "\r\n";
  for (int k = 0; k < shape.showers; ++k) {
    char id[16];
    std::snprintf(id, sizeof id, "%03d%s", (k + 1) % 1000,
                  showers[std::size_t(k)].code);
    *parents +=
        maker.line(id, showers[std::size_t(k)].mean, shape.single_day) + "\r\n";
  }
  // The meteors, in date order.
  std::vector<double> cumulative;
  cumulative.reserve(showers.size());
  double sum = 0;
  for (const auto& s : showers) cumulative.push_back(sum += s.weight);
  std::vector<Orbit> meteors;
  meteors.reserve(std::size_t(shape.meteors));
  for (long k = 0; k < shape.meteors; ++k) {
    if (!showers.empty() && maker.chance(shape.shower_share)) {
      const double x = maker.uniform(0, total_weight);
      const std::size_t s = std::size_t(
          std::lower_bound(cumulative.begin(), cumulative.end(), x) -
          cumulative.begin());
      meteors.push_back(maker.member(showers[std::min(s, showers.size() - 1)]));
    } else {
      meteors.push_back(maker.sporadic());
    }
  }
  std::sort(meteors.begin(), meteors.end(), [](const Orbit& a, const Orbit& b) {
    return a.day != b.day ? a.day < b.day : a.time < b.time;
  });
  list->clear();
  list->reserve(std::size_t(shape.meteors) * 81 + 100);
  *list += kHeader;
  *list += "\r\n";
  static const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t k = 0; k < meteors.size(); ++k) {
    const char id[] = {'Q',
                       'Z',
                       'N',
                       kDigits[k / 1296 % 36],
                       kDigits[k / 36 % 36],
                       kDigits[k % 36],
                       0};
    *list += maker.line(id, meteors[k], shape.single_day) + "\r\n";
  }
}
