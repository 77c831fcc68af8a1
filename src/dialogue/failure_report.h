// The two-line error report: the kind of failure, then where it happened.
#ifndef DCR_DIALOGUE_FAILURE_REPORT_H_
#define DCR_DIALOGUE_FAILURE_REPORT_H_

#include <cstdio>
#include <string_view>

#include "failure.h"

// The code page 932 text of each line of the report.
std::string_view failure_kind_text(FailureKind kind);
std::string_view failure_where_text(FailureWhere where);

// Writes both lines to the console, each ending CR LF, and flushes it. The
// data file is never named.
void write_failure_report(std::FILE* out, const Failure& failure);

#endif  // DCR_DIALOGUE_FAILURE_REPORT_H_
