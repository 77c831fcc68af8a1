// The streams a search found, and what is written of them: one row per
// stream (its mean orbit, dates, spread, chance and nearest parent), one
// row per member, and the mean orbits as a table that dcr match takes as a
// parent file.
//
// A stream's mean orbit: the means of q and e, and of i, ω and Ω each as
// the direction of the mean of their unit vectors; written as a table line
// writes elements (3 decimals, 1 for angles), and read back from that text
// for every value against it, so that a run of dcr match with the table
// gives the same values. A member's value is the criterion with the mean
// orbit as the reference; the spread is the root mean square of the
// members' values. Dates: the days of the year of the members, taken round
// the year: the first and the last day of the shortest stretch of the year
// that holds them all (across its turn where that is shorter), and the
// peak, the day that most members hold (the first such in the stretch).
#ifndef DCR_STREAMS_STREAM_SUMMARY_H_
#define DCR_STREAMS_STREAM_SUMMARY_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "members/source_map.h"
#include "streams/stream_chance.h"
#include "streams/stream_criterion.h"
#include "streams/stream_list.h"

struct StreamSummary {
  std::string name;                      // "S1", "S2" ... largest first
  std::vector<std::uint32_t> members;    // orbit numbers, ascending
  double q = 0, e = 0, incl = 0, arg_peri = 0, node = 0;  // degrees
  std::string table_line;                // 78 bytes, code page 932
  OrbitTerms mean{};                     // read back from the line
  int first_day = 0, peak_day = 0, last_day = 0;  // 0: no member's date
  int peak_year = 0;
  std::vector<float> values;             // per member
  double spread = 0;
  double chance = 1;
  std::size_t parent = SIZE_MAX;         // nearest parent, or none
  float parent_value = 0;
};

// The streams of the labels (LinkSearch::groups): the groups of
// min_members or more, largest first, those of equal size in the order of
// their first members; with their chance.
std::vector<StreamSummary> summarise_streams(
    const StreamList& list, const std::uint32_t* label,
    std::size_t min_members, StreamCriterion criterion,
    const ChanceBackground& background, const AngleConstants& angles);

// The nearest parent of every stream (the parent as the reference; of
// equal values the first).
void find_parents(const StreamList& parents, StreamCriterion criterion,
                  const AngleConstants& angles,
                  std::vector<StreamSummary>* streams);

// "12-14" for a day of the year of a common year; "" for 0.
std::string month_day(int day);

// What the report and the files say of a search.
struct StreamsHeading {
  StreamCriterion criterion = StreamCriterion::D;
  float limit = 0;
  bool chosen = false;   // from the realisations
  bool bounded = false;  // chosen, but at kHighestLimit
  double mean_groups = 0;
  std::size_t min_members = 5;
  int days = -1, core = 0;
  std::uint64_t realisations = 0, seed = 0;
  std::size_t orbits = 0;
  float first_limit = 0;     // the first pass's threshold
  std::size_t left_out = 0;  // the orbits its streams took out of the
                             // realisations
};

// The report for the console: a heading, then one line per stream; CR LF.
std::string streams_report(const StreamsHeading& heading,
                           const std::vector<StreamSummary>& streams,
                           const StreamList* parents);

// The CSV of the streams (UTF-8, RFC 4180, CR LF): header row first.
std::string streams_csv(const StreamsHeading& heading,
                        const std::vector<StreamSummary>& streams,
                        const StreamList* parents);

// The CSV of the members: source_id and source_shower from the list's map
// (the record's name in its source and the shower it gave), empty where
// the map has no entry for the member's line.
std::string members_csv(const std::vector<StreamSummary>& streams,
                        const StreamList& list, const SourceMap& map);

// The mean orbits as a table: the column-header line, then one orbit line
// per stream, ID "S00001" ... and the date of its peak; CR LF.
std::string streams_table(const std::vector<StreamSummary>& streams);

#endif  // DCR_STREAMS_STREAM_SUMMARY_H_
