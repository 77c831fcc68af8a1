// A table of criteria whose every row names its family of bounds compiles;
// one with a row that leaves its bounds out does not. CMake builds this file
// both ways (CriterionTable.* tests): the same check as kCriteria's own
// static_assert (criteria/criterion_table.h), on a new row written as a row
// of that table is written.
#include "criteria/criterion_table.h"

constexpr CriterionRow kRows[] = {
    kCriteria[0],
#ifdef DCR_ROW_WITHOUT_BOUNDS
    {CriterionId::D, "new", " NEW", kDTerms, criterion_d},
#else
    {CriterionId::D, "new", " NEW", kDTerms, criterion_d, BoundFamily::None,
     1, 0.1f, 0.15f},
#endif
};
static_assert(every_row_bounded(kRows),
              "every criterion row names its family of bounds");

int main() { return 0; }
