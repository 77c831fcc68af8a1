#include "chance/realisation_pass.h"

#include <cmath>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chance/sun_longitude.h"
#include "matching/acceptance.h"
#include "table/line_rules.h"
#include "support/chance_fixtures.h"
#include "support/test_support.h"
#include "support/two_file_support.h"
#include "table/line_format.h"
#include "table/record_io.h"

namespace {

// The lines of a table as the runs read them (table/record_io.h).
std::vector<LineBuffer> lines_of(const std::string& bytes) {
  std::vector<LineBuffer> lines;
  std::FILE* file = file_holding(bytes);
  RecordReader reader(file);
  for (LineBuffer line; reader.read(line);) lines.push_back(line);
  std::fclose(file);
  return lines;
}

bool is_orbit_line(const LineBuffer& line) {
  return classify_line(line, nullptr) == LineKind::Orbit;
}

// The orbit lines that the straightforward two-file loop writes in all,
// less its parent lines: the orbit lines it keeps for all parents together.
std::size_t kept_by_the_loop(const std::string& parents,
                             const std::string& list) {
  ProcessorState state;
  const TwoFileOutcome run = run_model_on(parents, list, state);
  EXPECT_TRUE(run.ok);
  std::size_t written = 0, parent_lines = 0;
  for (const LineBuffer& line : lines_of(run.output))
    written += is_orbit_line(line) ? 1 : 0;
  for (const LineBuffer& line : lines_of(parents))
    parent_lines += is_orbit_line(line) ? 1 : 0;
  return written - parent_lines;
}

// The orbit lines of the list whose date passes the parent's window, by
// the rules of the line processor: the day number (0 when the date does
// not read) with the year wrap against the month the state holds, which
// carries over lines whose month field does not read.
std::size_t window_by_the_rules(const std::string& list, const ParentJob& job) {
  const int days = job.limits.days;
  int month = job.carried_month;
  std::size_t n = 0;
  for (const LineBuffer& line : lines_of(list)) {
    if (!is_orbit_line(line)) continue;
    const LineDate date = read_line_date(line);
    if (date.read != DateRead::Neither) month = date.month;
    const int day = date.read == DateRead::Both ? date.day_number : 0;
    const int line_day = day + year_wrap(job.reference_month, month);
    if (std::abs(job.reference_day - line_day) <= days) ++n;
  }
  return n;
}

// Parent files and orbit lists with odd dates, unreadable months, text
// and header lines, and directives among the parents (the list may have
// none, nor unreadable elements).
std::vector<std::pair<std::string, std::string>> generated_cases() {
  std::vector<std::pair<std::string, std::string>> cases;
  TwoFileGenerator generator(13);
  TwoFileGenerator::Shape shape;
  shape.parents = 12;
  shape.list = 120;
  shape.bad_date = 0.2;
  shape.unreadable_month = 0.1;
  constexpr int kCases = 40;
  cases.reserve(kCases);
  for (int k = 0; k < kCases; ++k)
    cases.emplace_back(generator.parent_file(shape),
                       generator.orbit_list(shape));
  return cases;
}

TEST(RealisationPass, KeepsAndWindowsAsTheTwoFileRun) {
  // The examples, parent by parent: the orbit lines of each parent's block.
  const std::string parents = example_parents(), list = example_list();
  const auto prepared = prepare_chance(parents, list);
  ProcessorState state;
  const TwoFileOutcome run = run_model_on(parents, list, state);
  // A block: two empty records, the parent line, then what the pass
  // writes (neither file of the examples has empty lines).
  std::vector<std::size_t> blocks;
  const std::vector<LineBuffer> lines = lines_of(run.output);
  const auto empty = [](const LineBuffer& line) {
    return trimmed_length(line) == 0;
  };
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (k >= 2 && empty(lines[k - 1]) && empty(lines[k - 2]))
      blocks.push_back(0);
    else if (is_orbit_line(lines[k]))
      ++blocks.back();
  }
  const PreparedChance& p = *prepared;
  ASSERT_EQ(blocks.size(), p.inputs.jobs.size());
  for (std::size_t job = 0; job < blocks.size(); ++job) {
    EXPECT_EQ(blocks[job], p.pass.truth()[job].kept.size()) << "job " << job;
    EXPECT_EQ(window_by_the_rules(list, p.inputs.jobs[job]),
              p.pass.truth()[job].window)
        << "job " << job;
  }
  // Generated cases, all parents together.
  for (const auto& [generated_parents, generated_list] : generated_cases()) {
    const auto g = prepare_chance(generated_parents, generated_list);
    std::size_t kept = 0;
    for (std::size_t job = 0; job < g->inputs.jobs.size(); ++job) {
      kept += g->pass.truth()[job].kept.size();
      EXPECT_EQ(window_by_the_rules(generated_list, g->inputs.jobs[job]),
                g->pass.truth()[job].window)
          << generated_parents << generated_list;
    }
    EXPECT_EQ(kept_by_the_loop(generated_parents, generated_list), kept)
        << generated_parents << generated_list;
  }
}

// With every shape at its own date, the synthetic list is the list: each
// parent accepts exactly what it keeps, and counts of it the shapes that
// are in no dense group.
TEST(RealisationPass, ShapesAtTheirOwnDatesAreKeptAsTheListIs) {
  const auto prepared = prepare_chance(example_parents(), example_list());
  PreparedChance& p = *prepared;
  std::vector<std::uint32_t> identity(p.pass.orbit_count());
  std::iota(identity.begin(), identity.end(), 0u);
  std::vector<ParentCount> counts;
  ASSERT_TRUE(p.pass.run(identity.data(), p.team, &counts));
  std::size_t kept = 0;
  for (std::size_t job = 0; job < counts.size(); ++job) {
    EXPECT_EQ(p.pass.truth()[job].kept.size(), counts[job].accepted)
        << "job " << job;
    std::uint32_t background = 0;
    for (const std::uint32_t ordinal : p.pass.truth()[job].kept)
      background += p.pass.dense()[ordinal] == 0 ? 1 : 0;
    EXPECT_EQ(background, counts[job].pool) << "job " << job;
    kept += counts[job].accepted;
  }
  EXPECT_GT(kept, 200u);
}

// The node of a shape turns with the Sun only between two days of the year:
// a shape whose date does not read (day 0), or reads as no day of the year
// (month 13), keeps its node wherever it goes.
TEST(RealisationPass, ShapesWithoutADayOfTheYearKeepTheirNodes) {
  // The parent, 13 December, and a shape like it at the same node.
  const std::string parent = orbit_text("004GEM", "20181213", 0.898, 0.137,
                                        324.9, 261.0, 23.2);
  for (const std::string date : {"2018  13", "2018 x13", "20181305"}) {
    // Line 0: the parent's shape at the odd date; line 1: a far shape on
    // 13 December, inside the parent's window.
    const std::string list =
        crlf_lines({orbit_text("QZN000", date, 0.898, 0.137, 324.9, 261.0,
                               23.2),
                    orbit_text("QZN001", "20181213", 0.5, 0.9, 10.0, 80.0,
                               150.0)});
    const auto prepared = prepare_chance(crlf_lines({parent}), list);
    PreparedChance& p = *prepared;
    ASSERT_EQ(2u, p.pass.orbit_count());
    std::vector<ParentCount> counts;
    const std::uint32_t swapped[] = {1, 0};  // shape 0 on 13 December
    ASSERT_TRUE(p.pass.run(swapped, p.team, &counts));
    EXPECT_EQ(1u, counts[0].accepted) << date;
  }
}

// The synthetic orbits a parent accepts, one by one: shape shape_at[d] at
// the date of position d, through the criteria and the acceptance test.
// days and months as read from each line (every date reads).
std::size_t accepted_one_by_one(const PreparedChance& p, const ParentJob& parent,
                                const std::vector<OrbitElements>& shapes,
                                const std::vector<float>& node_degrees,
                                const std::vector<int>& days,
                                const std::vector<int>& months,
                                const std::uint32_t* shape_at) {
  std::size_t accepted = 0;
  for (std::size_t d = 0; d < shapes.size(); ++d) {
    KeptFields kept;
    kept.reference_day = parent.reference_day;
    kept.reference_id = parent.reference_id;
    kept.line_day = days[d] + year_wrap(parent.reference_month, months[d]);
    const std::size_t j = shape_at[d];
    OrbitElements moved = shapes[j];
    if (is_day_of_year(days[j]) && is_day_of_year(days[d]))
      moved.node = float(double(turned_node(node_degrees[j], days[j], days[d])) *
                         double(p.angles.rad));
    compute_values(parent.mode, parent.reference, orbit_terms(moved, p.angles),
                   p.angles, &kept.first, &kept.second);
    accepted += child_within_limits(kept, parent.mode, parent.limits) ? 1 : 0;
  }
  return accepted;
}

// A list large enough to be indexed by single days and bins of q (40,000
// orbits over ten days, a third near the Geminids): a realisation gives
// each parent what the orbits give one by one.
TEST(RealisationPass, IndexByDaysAndBinsOfQGivesWhatOrbitsGiveOneByOne) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::string> lines = {kHeaderLine};
  constexpr int kOrbits = 40000;
  std::vector<OrbitElements> shapes;
  std::vector<float> node_degrees;
  std::vector<int> days, months;
  for (int k = 0; k < kOrbits; ++k) {
    const int day = 8 + k % 10;
    const bool geminid = k % 3 == 0;
    char date[9];
    std::snprintf(date, sizeof date, "201812%02d", day);
    const double e = geminid ? 0.88 + 0.03 * unit(random) : unit(random);
    const double q = geminid ? 0.12 + 0.04 * unit(random) : 1.2 * unit(random);
    lines.push_back(orbit_text("QZN000", date, e, q,
                               geminid ? 322 + 6 * unit(random) : 360 * unit(random),
                               geminid ? 256 + 10 * unit(random) : 360 * unit(random),
                               geminid ? 20 + 6 * unit(random) : 180 * unit(random)));
  }
  std::string list;
  for (const std::string& line : lines) list += line + "\r\n";
  const std::string parents = crlf_lines(
      {orbit_text("004GEM", "20181213", 0.898, 0.137, 324.9, 261.0, 23.2),
       orbit_text("004QZN", "20181210", 0.898, 0.137, 324.9, 258.0, 23.2),
       orbit_text("019MON", "20181211", 0.6, 0.2, 130.0, 260.0, 30.0)});
  const auto prepared = prepare_chance(parents, list);
  PreparedChance& p = *prepared;
  const OrbitList& orbits = p.inputs.list;
  ASSERT_FALSE(orbits.sections[0].grouped_days);
  ASSERT_GT(orbits.sections[0].bins, 2);
  for (std::size_t o = 0; o < p.pass.orbit_count(); ++o) {
    LineBuffer line;
    ASSERT_TRUE(orbits.line(o, &line));
    OrbitElements elements;
    float node = 0;
    ASSERT_TRUE(read_elements(line, p.angles.rad, &elements));
    ASSERT_TRUE(read_real_field(columns(line, 67, 6), &node));
    shapes.push_back(elements);
    node_degrees.push_back(node);
    const LineDate date = read_line_date(line);
    days.push_back(date.day_number);
    months.push_back(date.month);
  }
  std::vector<ParentCount> counts;
  for (const std::uint64_t r : {1u, 2u}) {
    const std::vector<std::uint32_t> shape_at =
        realisation_shapes(9, r, p.pass.orbit_count());
    ASSERT_TRUE(p.pass.run(shape_at.data(), p.team, &counts));
    for (std::size_t job = 0; job < p.inputs.jobs.size(); ++job) {
      const std::size_t expected =
          accepted_one_by_one(p, p.inputs.jobs[job], shapes, node_degrees,
                              days, months, shape_at.data());
      EXPECT_GT(expected, 0u) << "job " << job;
      EXPECT_EQ(expected, counts[job].accepted) << "job " << job;
    }
  }
}

// E[X] = (1/N) Σ_j Σ_d accept(shape j at the date of position d), without
// draws: each shape reaches each position with probability 1/N. The mean
// of the realisations lies within 4 standard errors of it, for all shapes
// and for the background's (the shapes in no dense group).
TEST(RealisationPass, MeanOfTheRealisationsIsTheClosedFormExpectation) {
  const std::string list = example_list();
  const auto prepared = prepare_chance(example_parents(), list);
  PreparedChance& p = *prepared;
  const OrbitList& orbits = p.inputs.list;
  const std::size_t n = p.pass.orbit_count();
  // Each shape, and each position's day and the month the state holds.
  std::vector<OrbitElements> shapes(n);
  std::vector<float> node_degrees(n);
  std::vector<int> days(n), months(n);
  for (std::size_t o = 0; o < n; ++o) {
    LineBuffer line;
    ASSERT_TRUE(orbits.line(o, &line));
    ASSERT_TRUE(read_elements(line, p.angles.rad, &shapes[o]));
    ASSERT_TRUE(read_real_field(columns(line, 67, 6), &node_degrees[o]));
    const LineDate date = read_line_date(line);
    days[o] = date.read == DateRead::Both ? date.day_number : 0;
    months[o] = date.month;  // every date of the examples reads
  }
  for (const std::string id : {"004GEM", "529EHY", "019MON"}) {
    const std::size_t job = job_of(p, id);
    const ParentJob& parent = p.inputs.jobs[job];
    double expected = 0, background = 0;
    for (std::size_t d = 0; d < n; ++d) {
      KeptFields kept;
      kept.reference_day = parent.reference_day;
      kept.reference_id = parent.reference_id;
      kept.line_day = days[d] + year_wrap(parent.reference_month, months[d]);
      if (std::abs(kept.reference_day - kept.line_day) >
          parent.limits.days)
        continue;
      for (std::size_t j = 0; j < n; ++j) {
        OrbitElements moved = shapes[j];
        if (is_day_of_year(days[j]) && is_day_of_year(days[d]))
          moved.node = float(
              double(turned_node(node_degrees[j], days[j], days[d])) *
              double(p.angles.rad));
        kept.first = kept.second = 0;
        compute_values(parent.mode, parent.reference,
                       orbit_terms(moved, p.angles), p.angles, &kept.first,
                       &kept.second);
        LineBuffer line = blank_line();
        if (!accept_child(kept, parent.mode, parent.limits, line)) continue;
        expected += 1;
        background += p.pass.dense()[j] == 0 ? 1 : 0;
      }
    }
    expected /= double(n);
    background /= double(n);

    constexpr int kRealisations = 400;
    double sums[2] = {}, squares[2] = {};
    std::vector<ParentCount> counts;
    for (int r = 1; r <= kRealisations; ++r) {
      const std::vector<std::uint32_t> shape_at = realisation_shapes(5, std::uint64_t(r), n);
      ASSERT_TRUE(p.pass.run(shape_at.data(), p.team, &counts));
      const double x[2] = {double(counts[job].accepted),
                           double(counts[job].pool)};
      for (int k = 0; k < 2; ++k) {
        sums[k] += x[k];
        squares[k] += x[k] * x[k];
      }
    }
    const double closed_form[2] = {expected, background};
    for (int k = 0; k < 2; ++k) {
      const double mean = sums[k] / kRealisations;
      const double sd =
          std::sqrt((squares[k] - sums[k] * mean) / (kRealisations - 1));
      EXPECT_GT(closed_form[k], 0.5) << id;
      EXPECT_NEAR(closed_form[k], mean, 4 * sd / std::sqrt(kRealisations))
          << id << " " << k;
    }
    if (id == "004GEM") {
      EXPECT_LT(background, expected);
    }
  }
}

}  // namespace
