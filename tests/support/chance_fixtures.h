// Fixtures of the chance-estimate tests: orbit lines of chosen elements and
// dates, and the parent file and orbit list of a run read and prepared for
// its realisations.
#ifndef DCR_TESTS_SUPPORT_CHANCE_FIXTURES_H_
#define DCR_TESTS_SUPPORT_CHANCE_FIXTURES_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "chance/chance_run.h"
#include "chance/realisation_pass.h"
#include "orbit_types.h"
#include "util/worker_team.h"

// An orbit line (78 bytes, no line end): the ID, the date YYYYMMDD as
// given (8 characters, any bytes), and e, q, ω, Ω, i (degrees) with the
// decimals of the tables.
std::string orbit_text(const std::string& id, const std::string& date,
                       double e, double q, double arg_peri, double node,
                       double incl);

// The bytes of the example files, examples/twofile/KIDO-OYA.out and
// KIDO-ALL.out.
std::string example_parents();
std::string example_list();

// A parent file and an orbit list, read as dcr chance reads them, and the
// realisation pass prepared for them.
struct PreparedChance {
  ~PreparedChance();
  AngleConstants angles = make_angle_constants();
  WorkerTeam team{3};
  std::FILE* list_file = nullptr;  // read back from by inputs.list
  ChanceInputs inputs;
  RealisationPass pass;
};
// REQUIRES: both read (ChanceStatus::Done); the test fails otherwise.
std::unique_ptr<PreparedChance> prepare_chance(const std::string& parents,
                                               const std::string& list);

// The job of the parent whose ID is `id` (6 bytes).
std::size_t job_of(const PreparedChance& prepared, const std::string& id);

// shape_at of realisation r of the seed, as estimate_chance draws it.
std::vector<std::uint32_t> realisation_shapes(std::uint64_t seed,
                                              std::uint64_t r,
                                              std::size_t orbits);

// The estimate of a run on the bytes, in-process (2 threads).
ChanceResult chance_of(const std::string& parents, const std::string& list,
                       const ChanceOptions& options = {});

#endif  // DCR_TESTS_SUPPORT_CHANCE_FIXTURES_H_
