// The criteria a stream search links orbits by, and the lower bounds that
// let a spatial index find every pair within a threshold.
//
// The value of a pair is the criterion with the orbit earlier in the list as
// the reference, so that every pair has one value, computed as an
// annotated table computes it.
//
// Each criterion's value is bounded from below by a Euclidean distance
// between points of five coordinates ("embeddings"):
//   d        D² = Δe² + Δq² + (2 sin(Δi/2))² + sin i0 sin i (2 sin(ΔΩ/2))² +
//            (crossing term)², and the third and fourth terms add up to
//            2(1 - cos I) = |P0 - P|², P the orbital pole (sin i sin Ω,
//            -sin i cos Ω, cos i), whatever the signs: so D² >= |Δe|² +
//            |Δq|² + |ΔP|², the distance of (e, q, P).
//   d_prime  D'² = t_e² + t_q² + (I/π)² + (perihelion term)², t_e =
//            (e0 - e)/(e0 + e) = tanh(Δln e / 2), t_q likewise; I >= |ΔP|
//            (an angle exceeds its chord). Where D' <= L, |t_e| <= L, so
//            |Δln e| <= X = 2 atanh(L), and on [0, X] tanh(x/2) >= κ·x with
//            κ = L / X (tanh(x/2)/x falls as x grows): D'² >= κ²Δln e² +
//            κ²Δln q² + |ΔP|²/π², the distance of (κ ln e, κ ln q, P/π).
//            Orbits with e or q not above 0 have no such point.
//   d_h      D_H² = Δe² + t_q² + (the chord, node and crossing terms of
//            D), t_q = (q - q0)/(q + q0) = tanh(Δln q / 2): as for D, the
//            chord and node terms are |ΔP|², and as for D', where D_H <= L,
//            |t_q| <= L, so |Δln q| <= 2 atanh(L) and t_q² >= κ²Δln q²
//            with the same κ: D_H² >= Δe² + κ²Δln q² + |ΔP|², the distance
//            of (e, κ ln q, P). Orbits with q not above 0 have no such
//            point. For L >= 1, |t_q| <= L says nothing and κ is 0.
// D_N has no such embedding here (its two branches of φ and λ make the
// nearest of two points the distance), so a stream search does not take it.
// The roundings of the criteria (floats between the steps, the float of
// cos I in D') are covered by a relative margin of 1e-5 on the squared
// radius and an absolute one of 1e-6: what the index leaves out, the
// criterion would put beyond the threshold (the brute-force tests hold
// it to that).
#ifndef DCR_STREAMS_STREAM_CRITERION_H_
#define DCR_STREAMS_STREAM_CRITERION_H_

#include <string_view>

#include "criteria/criteria.h"
#include "orbit_types.h"

enum class StreamCriterion {
  D,       // Southworth & Hawkins (1963)
  DPrime,  // Drummond (1979), weight 1
  DH,      // Jopek (1993)
};

// The criterion of a name as the command line gives it ("d", "d_prime",
// "d_h").
//   returns false for any other name
[[nodiscard]] bool stream_criterion_named(std::string_view name,
                                          StreamCriterion* criterion);
std::string_view stream_criterion_name(StreamCriterion criterion);
// The criterion as the reports name it: "D", "D'", "D_H".
std::string_view stream_criterion_title(StreamCriterion criterion);

// The value of the pair, `reference` the orbit earlier in the list.
float pair_value(StreamCriterion criterion, const OrbitTerms& reference,
                 const OrbitTerms& current, const AngleConstants& angles);

// The embedding of a criterion for thresholds up to a limit.
struct Embedding {
  StreamCriterion criterion = StreamCriterion::D;
  double scale = 1;    // of e and q (of their logarithms for d_prime; of
                       // ln q alone for d_h)
  double radius2 = 0;  // the squared radius that holds every pair within
                       // the limit
};
Embedding embedding_for(StreamCriterion criterion, float limit);

// The point of an orbit.
//   returns false for an orbit that has none (an element that is not
//   finite; for d_prime e or q not above 0, for d_h q not above 0): it is
//   compared with every other orbit instead
[[nodiscard]] bool embed(const Embedding& embedding, const OrbitTerms& orbit,
                         double point[5]);

#endif  // DCR_STREAMS_STREAM_CRITERION_H_
