#include "streams/stream_criterion.h"

#include <cmath>
#include <optional>

#include "criteria/criterion_table.h"

namespace {

constexpr double kRelativeMargin = 1 + 1e-5;
constexpr double kAbsoluteMargin = 1e-6;

// The row of the criteria's table (criteria/criterion_table.h) of each
// criterion a search takes: its name and its value come from there.
CriterionId table_id(StreamCriterion criterion) {
  switch (criterion) {
    case StreamCriterion::D:
      return CriterionId::D;
    case StreamCriterion::DPrime:
      return CriterionId::DPrime;
    case StreamCriterion::DH:
      break;
  }
  return CriterionId::DH;
}

}  // namespace

bool stream_criterion_named(std::string_view name, StreamCriterion* criterion) {
  const std::optional<CriterionId> id = criterion_named(name);
  for (const StreamCriterion c :
       {StreamCriterion::D, StreamCriterion::DPrime, StreamCriterion::DH})
    if (id == table_id(c)) {
      *criterion = c;
      return true;
    }
  return false;
}

std::string_view stream_criterion_name(StreamCriterion criterion) {
  return criterion_row(table_id(criterion)).name;
}

std::string_view stream_criterion_title(StreamCriterion criterion) {
  switch (criterion) {
    case StreamCriterion::D:
      return "D";
    case StreamCriterion::DPrime:
      return "D'";
    case StreamCriterion::DH:
      break;
  }
  return "D_H";
}

float pair_value(StreamCriterion criterion, const OrbitTerms& reference,
                 const OrbitTerms& current, const AngleConstants& angles) {
  return criterion_row(table_id(criterion)).value(reference, current, angles);
}

Embedding embedding_for(StreamCriterion criterion, float limit) {
  Embedding embedding;
  embedding.criterion = criterion;
  const double l = limit > 0 ? double(limit) : 0.0;
  embedding.radius2 = l * l * kRelativeMargin + kAbsoluteMargin;
  if (criterion != StreamCriterion::D) {
    // κ for a limit a little above the threshold (the float of e0 + e in
    // t_e, the roundings of t_q); no bound by e and q where |t_e| <= 1
    // says nothing.
    const double wider = l * (1 + 1e-6);
    embedding.scale = wider < 1 ? wider / (2 * std::atanh(wider)) : 0.0;
    if (wider == 0) embedding.scale = 1;
  }
  return embedding;
}

bool embed(const Embedding& embedding, const OrbitTerms& orbit,
           double point[5]) {
  const OrbitElements& o = orbit.elements;
  if (!std::isfinite(o.e) || !std::isfinite(o.q) ||
      !std::isfinite(o.arg_peri) || !std::isfinite(o.node) ||
      !std::isfinite(o.incl))
    return false;
  const double node = o.node;
  const double px = orbit.sin_incl * std::sin(node);
  const double py = -orbit.sin_incl * std::cos(node);
  const double pz = orbit.cos_incl;
  if (embedding.criterion == StreamCriterion::D) {
    point[0] = o.e;
    point[1] = o.q;
    point[2] = px;
    point[3] = py;
    point[4] = pz;
    return true;
  }
  if (embedding.criterion == StreamCriterion::DH) {
    if (!(o.q > 0)) return false;
    point[0] = o.e;
    point[1] = embedding.scale * std::log(double(o.q));
    point[2] = px;
    point[3] = py;
    point[4] = pz;
    return true;
  }
  if (!(o.e > 0) || !(o.q > 0)) return false;
  constexpr double kPi = 3.14159265358979323846;
  // The π of D' is the float π, a little larger: dividing by the larger
  // keeps the bound below.
  const double pole = 1 / (double(float(kPi)) * (1 + 1e-7));
  point[0] = embedding.scale * std::log(double(o.e));
  point[1] = embedding.scale * std::log(double(o.q));
  point[2] = px * pole;
  point[3] = py * pole;
  point[4] = pz * pole;
  return true;
}
