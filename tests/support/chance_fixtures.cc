#include "support/chance_fixtures.h"

#include <cstdio>

#include <gtest/gtest.h>

#include "chance/random.h"
#include "support/test_support.h"

std::string orbit_text(const std::string& id, const std::string& date,
                       double e, double q, double arg_peri, double node,
                       double incl) {
  char line[128];
  std::snprintf(line, sizeof line,
                "%-6.6s %-8.8s 000000   0.0   0.0   - 30.0  1.0%6.3f%6.3f"
                "%6.1f%6.1f%6.1f",
                id.c_str(), date.c_str(), e, q, arg_peri, node, incl);
  return line;
}

std::string example_parents() {
  return read_file(std::string(DCR_SOURCE_DIR) +
                   "/examples/twofile/KIDO-OYA.out");
}

std::string example_list() {
  return read_file(std::string(DCR_SOURCE_DIR) +
                   "/examples/twofile/KIDO-ALL.out");
}

PreparedChance::~PreparedChance() {
  if (list_file != nullptr) std::fclose(list_file);
}

std::unique_ptr<PreparedChance> prepare_chance(const std::string& parents,
                                               const std::string& list) {
  auto prepared = std::make_unique<PreparedChance>();
  std::FILE* parent_file = file_holding(parents);
  prepared->list_file = file_holding(list);
  std::size_t line = 0;
  const ChanceStatus status =
      read_chance_inputs(parent_file, prepared->list_file, prepared->angles,
                         prepared->team, &prepared->inputs, &line);
  std::fclose(parent_file);
  EXPECT_EQ(ChanceStatus::Done, status) << "line " << line;
  EXPECT_EQ(RealisationPass::Prepared::Done,
            prepared->pass.prepare(prepared->inputs.list,
                                   prepared->inputs.jobs, prepared->angles,
                                   prepared->team));
  return prepared;
}

std::size_t job_of(const PreparedChance& prepared, const std::string& id) {
  const std::vector<ParentJob>& jobs = prepared.inputs.jobs;
  for (std::size_t job = 0; job < jobs.size(); ++job)
    if (std::string(jobs[job].reference_id.data(), 6) == id) return job;
  ADD_FAILURE() << "no parent " << id;
  return 0;
}

std::vector<std::uint32_t> realisation_shapes(std::uint64_t seed,
                                              std::uint64_t r,
                                              std::size_t orbits) {
  std::vector<std::uint32_t> order(orbits), shape_at(orbits);
  Xoshiro256 generator = realisation_generator(seed, r);
  random_permutation(generator, order.data(), orbits);
  for (std::size_t j = 0; j < orbits; ++j) shape_at[order[j]] = std::uint32_t(j);
  return shape_at;
}

ChanceResult chance_of(const std::string& parents, const std::string& list,
                       const ChanceOptions& options) {
  std::FILE* parent_file = file_holding(parents);
  std::FILE* list_file = file_holding(list);
  ChanceResult result;
  run_chance(parent_file, list_file, options, 2, &result);
  std::fclose(parent_file);
  std::fclose(list_file);
  return result;
}
