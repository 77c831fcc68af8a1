/*
 * Writes the membership CSV: one row per parent–orbit pair of a MemberTable and, when all_orbits
 * is set, one row for each LIST orbit that no parent keeps. MembersWriter::write checks the parent
 * map against every parent and builds one Kept record per orbit ordinal, holding its keeper count
 * and its nearest pair by scaled_distance. It sorts row indices when the pairs are not already
 * parent by parent and ordinal by ordinal, then writes the header. pair_rows then formats blocks
 * of rows on worker threads and writes them in order, and the LIST rows follow. The first failure
 * ends the run with its MembersOutcome.
 */
#include "members/member_table.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

#include "members/csv_writer.h"
#include "platform/file_system.h"
#include "platform/memory.h"
#include "platform/threads.h"
#include "table/line_format.h"
#include "table/record_io.h"
#include "util/ordered_pipeline.h"
#include "util/worker_team.h"

namespace {

// What LIST says of an orbit line that a row names.
struct ListOrbit {
  std::uint64_t line = 0;
  std::array<char, 6> id = {};
  std::array<char, 8> date = {};
};

// The ID without its trailing blanks.
std::string_view trimmed_id(const std::array<char, 6>& id) {
  // n starts at the full width, so an all-blank ID gives an empty view.
  std::size_t n = id.size();
  while (n > 0 && id[n - 1] == ' ') --n;
  return {id.data(), n};
}

// YYYY-MM-DD of columns 8-15, or nothing when they are not eight digits.
std::string iso_date(const std::array<char, 8>& date) {
  // Any non-digit, a blank included, gives the empty string and so an empty cell; for example,
  // 20190315 becomes 2019-03-15.
  for (const char c : date)
    if (c < '0' || c > '9') return {};
  const std::string_view d(date.data(), date.size());
  std::string text;
  text.reserve(10);
  text.append(d.substr(0, 4)).append(1, '-').append(d.substr(4, 2));
  text.append(1, '-').append(d.substr(6, 2));
  return text;
}

// Reads LIST again, from its first record, and calls take(ordinal, orbit)
// for every orbit line.
//   returns false when it does not open or read
template <typename Take>
bool walk_list(const std::string& path, Take take) {
  std::FILE* file = open_for_reading(path.c_str());
  if (file == nullptr) return false;
  RecordReader reader(file);
  bool ok = reader.ready();
  LineBuffer line;
  // number counts every record from 1, so orbit.line is the LIST line; ordinal counts orbit lines
  // only, from 0.
  std::uint64_t number = 0, ordinal = 0;
  while (ok && reader.read(line)) {
    ++number;
    if (classify_line(line) != LineKind::Orbit) continue;
    ListOrbit orbit;
    orbit.line = number;
    // The ID is the first six bytes of the line, and the date is the eight bytes from column 8.
    std::copy_n(line.data(), orbit.id.size(), orbit.id.begin());
    std::copy_n(column_ptr(line, 8), orbit.date.size(), orbit.date.begin());
    // A false from take stops the loop, but the file is still closed and false is returned.
    if (!take(ordinal++, orbit)) ok = false;
  }
  // A read error can end reader.read just as the end of the file does; ferror tells the two apart.
  ok = ok && std::ferror(file) == 0;
  std::fclose(file);
  return ok;
}

// True when the map has the line under another ID.
bool mismatched(const SourceMap* map, std::uint64_t line, std::string_view id,
                std::optional<SourceMap::Entry>* entry) {
  // Without a map there is never a mismatch, and *entry is left as the caller set it.
  if (map == nullptr) return false;
  *entry = map->entry(line);
  // A line the map lacks is no mismatch; a found entry is handed back through *entry even when the
  // IDs agree, so callers can use its name and shower.
  return *entry && (*entry)->id != id;
}

// The membership rows are formatted in blocks on any thread and written
// in order.
constexpr StageOrder kRowStages[] = {StageOrder::AnyOrder, StageOrder::InOrder};
constexpr std::size_t kRowsPerBlock = 8192;

class MembersWriter {
 public:
  MembersWriter(const MemberTable& table, const MembersInput& input,
                std::FILE* out, MembersReport* report)
      : table_(table), input_(input), csv_(out), report_(*report) {}

  MembersOutcome write() {
    const auto& parents = table_.parents();
    for (const MemberParent& parent : parents) {
      std::optional<SourceMap::Entry> unused;
      // Every parent is checked before the header or any row is formatted.
      if (mismatched(input_.parent_map, parent.line, trimmed_id(parent.id),
                     &unused)) {
        report_.line = parent.line;
        return MembersOutcome::ParentMapMismatch;
      }
    }
    const auto& pairs = table_.pairs();
    const std::size_t n = pairs.size();
    // Per orbit: how many parents keep it, and its nearest pair.
    std::size_t orbits = 0;
    bool in_order = true;  // parent by parent, each in the order of LIST
    pairs.visit(0, n, [&](std::size_t k, const MemberPair& pair) {
      // Slots run to the highest ordinal plus one; for example, ordinals up to 41 give 42 slots.
      orbits = std::max(orbits, std::size_t(pair.ordinal) + 1);
      // before is strict, so two equal neighbouring pairs still count as in order.
      if (k > 0 && in_order) in_order = !before(pair, previous_);
      previous_ = pair;
    });
    // (one more, so that no allocation is of size zero)
    kept_.reset(static_cast<Kept*>(allocate_pages((orbits + 1) * sizeof(Kept))));
    if (kept_ == nullptr) return MembersOutcome::NoMemory;
    // Zeroing starts keepers at 0 for every ordinal, which the first-keeper test below relies on.
    std::memset(kept_.get(), 0, (orbits + 1) * sizeof(Kept));
    pairs.visit(0, n, [&](std::size_t p, const MemberPair& pair) {
      Kept& kept = kept_.get()[pair.ordinal];
      const double r = scaled_distance(parents[pair.parent], pair);
      // of equal distances, the earlier parent
      if (kept.keepers++ == 0 || r < kept.nearest_r ||
          (r == kept.nearest_r && pair.parent < kept.nearest_parent)) {
        kept.nearest = std::uint32_t(p);
        kept.nearest_parent = pair.parent;
        kept.nearest_r = r;
      }
    });
    // The rows in that order: the order the run adds them in.
    std::unique_ptr<std::uint32_t[]> rows;
    // Sorting is done only when needed; stable_sort keeps table order among pairs that compare
    // equal.
    if (!in_order) {
      rows.reset(new (std::nothrow) std::uint32_t[n]);
      if (rows == nullptr) return MembersOutcome::NoMemory;
      for (std::size_t k = 0; k < n; ++k) rows[k] = std::uint32_t(k);
      std::stable_sort(rows.get(), rows.get() + n,
                       [&](std::uint32_t a, std::uint32_t b) {
                         return before(pairs[a], pairs[b]);
                       });
    }
    header();
    if (const MembersOutcome o = pair_rows(rows.get());
        o != MembersOutcome::Written)
      return o;
    rows.reset();
    if (input_.all_orbits) {
      MembersOutcome outcome = MembersOutcome::Written;
      const bool read = walk_list(
          input_.list_path, [&](std::uint64_t o, const ListOrbit& orbit) {
            // An orbit kept by any parent already has its pair rows; ordinals at or past orbits
            // have no pairs and get a row here.
            if (o < orbits && kept_.get()[o].keepers > 0) return true;
            outcome = unkept_row(orbit);
            return outcome == MembersOutcome::Written;
          });
      // outcome is tested first, because a stop by take also makes walk_list return false.
      if (outcome != MembersOutcome::Written) return outcome;
      if (!read) return MembersOutcome::ListUnreadable;
    }
    return csv_.flush() ? MembersOutcome::Written : MembersOutcome::WriteFailed;
  }

 private:
  static bool before(const MemberPair& a, const MemberPair& b) {
    return a.parent != b.parent ? a.parent < b.parent : a.ordinal < b.ordinal;
  }

  // The rows of the pairs (in the order `rows` gives, or their own): blocks
  // formatted on every thread and written in order as they come.
  MembersOutcome pair_rows(const std::uint32_t* rows) {
    struct Rows {
      struct Block {
        std::optional<CsvWriter> csv;
        MembersOutcome outcome = MembersOutcome::Written;
        std::uint64_t line = 0, rows = 0;
      };
      MembersWriter& writer;
      const std::uint32_t* order;
      std::size_t pairs;
      std::unique_ptr<Block[]> blocks;
      MembersOutcome outcome = MembersOutcome::Written;

      // Stage 0 formats item k into its slot on any thread, and stage 1 writes it in item order.
      // Item k covers positions k*8192 up to the smaller of n and (k+1)*8192; for example, n =
      // 20000 gives items 0 to 2, the last one holding 3616 rows.
      bool run_stage(int stage, std::size_t item, std::size_t slot) {
        Block& block = blocks[slot];
        const std::size_t begin = item * kRowsPerBlock;
        const std::size_t end = std::min(pairs, begin + kRowsPerBlock);
        if (stage == 0) {
          block.outcome = MembersOutcome::Written;
          block.line = block.rows = 0;
          // A writer without a file holds its rows in memory for stage 1.
          block.csv.emplace(nullptr);
          const auto row = [&](std::size_t p, const MemberPair& pair) {
            // After the first failure in a block, the rest of its rows are skipped, and block.line
            // keeps the failing LIST line.
            if (block.outcome != MembersOutcome::Written) return;
            block.outcome = writer.pair_row(*block.csv, std::uint32_t(p),
                                            pair, &block.line);
            if (block.outcome == MembersOutcome::Written) ++block.rows;
          };
          if (order == nullptr) {
            writer.table_.pairs().visit(begin, end, row);
          } else {
            // The value passed on is the pair index, not the position, so the nearest flag and
            // extra[p] refer to the right pair.
            for (std::size_t r = begin; r < end; ++r)
              row(order[r], writer.table_.pairs()[order[r]]);
          }
          return true;
        }
        // Rows of earlier blocks are already written when a later block fails; its line goes to
        // the report.
        if (block.outcome != MembersOutcome::Written) {
          writer.report_.line = block.line;
          outcome = block.outcome;
        } else {
          writer.csv_.write_rows(block.csv->rows());
          writer.report_.rows += block.rows;
          if (writer.csv_.failed()) outcome = MembersOutcome::WriteFailed;
        }
        // Freeing the text here keeps the memory held to at most lead blocks.
        block.csv.reset();
        // Once any block has failed or a write has failed, every later call returns false.
        return outcome == MembersOutcome::Written;
      }
      std::size_t held_bytes(std::size_t slot) const {
        return blocks[slot].csv ? blocks[slot].csv->rows().size() : 0;
      }
    };
    const std::size_t n = table_.pairs().size();
    WorkerTeam team(thread_count(input_.threads) - 1);
    // There are four slots per thread; slot indexes the blocks array of that size.
    const std::size_t lead = std::size_t(team.helpers() + 1) * 4;
    Rows work{*this, rows, n,
              std::unique_ptr<Rows::Block[]>(new (std::nothrow) Rows::Block[lead])};
    if (work.blocks == nullptr) return MembersOutcome::NoMemory;
    run_ordered_pipeline(team,
                         {.stages = kRowStages,
                          .stage_count = 2,
                          .items = (n + kRowsPerBlock - 1) / kRowsPerBlock,
                          .lead = lead},
                         work);
    return work.outcome;
  }

  // The order here must match pair_row and unkept_row: eight fixed columns, one per criterion,
  // nearest, parents and the optional extra column.
  void header() {
    for (const std::string_view name :
         {"parent", "parent_source", "orbit", "source_id", "source_shower",
          "line", "date", "days"})
      csv_.text(name);
    for (const CriterionRow& row : kCriteria) csv_.text(row.name);
    csv_.text("nearest");
    csv_.text("parents");
    if (!input_.extra_name.empty()) csv_.text(input_.extra_name);
    csv_.end_row();
  }

  // The cells orbit ... date of an orbit line; *line the line of a map
  // that does not fit.
  MembersOutcome orbit_cells(CsvWriter& csv, const ListOrbit& orbit,
                             std::uint64_t* line) const {
    const std::string_view id = trimmed_id(orbit.id);
    std::optional<SourceMap::Entry> entry;
    // On a mismatch only *line is set, and nothing is written to csv; the entry found supplies
    // source_id and source_shower.
    if (mismatched(input_.list_map, orbit.line, id, &entry)) {
      *line = orbit.line;
      return MembersOutcome::ListMapMismatch;
    }
    csv.cp932_text(id);
    csv.text(entry ? entry->name : std::string_view());
    csv.text(entry ? entry->shower : std::string_view());
    csv.whole(std::int64_t(orbit.line));
    csv.text(iso_date(orbit.date));
    return MembersOutcome::Written;
  }

  // The row of pair p; on any thread.
  MembersOutcome pair_row(CsvWriter& csv, std::uint32_t p,
                          const MemberPair& pair, std::uint64_t* line) const {
    const MemberParent& parent = table_.parents()[pair.parent];
    const std::string_view parent_id = trimmed_id(parent.id);
    std::optional<SourceMap::Entry> parent_entry;
    (void)mismatched(input_.parent_map, parent.line, parent_id, &parent_entry);
    csv.cp932_text(parent_id);
    csv.text(parent_entry ? parent_entry->name : std::string_view());
    if (const MembersOutcome o =
            orbit_cells(csv, {pair.line, pair.id, pair.date}, line);
        o != MembersOutcome::Written)
      return o;
    csv.whole(pair.days);
    const CriterionMode& mode = parent.mode;
    // Only the criteria of the parent's mode get values; all others are empty, so every row has
    // kCriterionCount criterion cells.
    for (const CriterionRow& row : kCriteria) {
      if (row.id == mode.first)
        csv.number(pair.first);
      else if (mode.has_second() && row.id == mode.second_id())
        csv.number(pair.second);
      else
        csv.empty();
    }
    const Kept& kept = kept_.get()[pair.ordinal];
    // The cell is 1 only for the one pair chosen as its orbit's nearest.
    csv.whole(kept.nearest == p ? 1 : 0);
    csv.whole(kept.keepers);
    if (!input_.extra_name.empty()) csv.number(input_.extra[p]);
    csv.end_row();
    return MembersOutcome::Written;
  }

  // Runs on the calling thread after all pair rows, writing straight to csv_; nearest and parents
  // are both 0.
  MembersOutcome unkept_row(const ListOrbit& orbit) {
    csv_.empty();  // parent
    csv_.empty();  // parent_source
    if (const MembersOutcome o = orbit_cells(csv_, orbit, &report_.line);
        o != MembersOutcome::Written)
      return o;
    csv_.empty();  // days
    for (std::size_t c = 0; c < kCriterionCount; ++c) csv_.empty();
    csv_.whole(0);
    csv_.whole(0);
    if (!input_.extra_name.empty()) csv_.empty();
    csv_.end_row();
    ++report_.rows;
    return csv_.failed() ? MembersOutcome::WriteFailed : MembersOutcome::Written;
  }

  const MemberTable& table_;
  const MembersInput& input_;
  CsvWriter csv_;
  MembersReport& report_;
  // Per ordinal, in one record so that a pair touches one place: the
  // parents that keep it, and the pair nearest to it.
  struct Kept {
    std::uint32_t keepers;
    std::uint32_t nearest;         // pair index
    std::uint32_t nearest_parent;  // its parent
    double nearest_r;              // its scaled distance
  };
  struct Free {
    void operator()(Kept* p) const { free_pages(p); }
  };
  std::unique_ptr<Kept, Free> kept_;
  // The pair before the current one in the first pass, used for the in_order test.
  MemberPair previous_{};
};

}  // namespace

// The smallest ratio of value to limit over the mode's criteria; for example, a first value of
// 0.05 with a limit of 0.2 gives 0.25, which stands if the second ratio is 0.5. When every value
// is NaN, the result is infinity.
double scaled_distance(const MemberParent& parent, const MemberPair& pair) {
  const CriterionMode& mode = parent.mode;
  double r = std::numeric_limits<double>::infinity();
  // A NaN value passes no limit, and is no distance.
  if (!std::isnan(pair.first))
    r = std::min(r, double(pair.first) / double(parent.limits.of(mode.first)));
  if (mode.has_second() && !std::isnan(pair.second))
    r = std::min(r, double(pair.second) /
                        double(parent.limits.of(mode.second_id())));
  return r;
}

MembersOutcome write_members(const MemberTable& table,
                             const MembersInput& input, std::FILE* out,
                             MembersReport* report) {
  *report = {};
  // The report is cleared first; a failed table is reported as NoMemory, and nothing is written.
  if (table.failed()) return MembersOutcome::NoMemory;
  return MembersWriter(table, input, out, report).write();
}
