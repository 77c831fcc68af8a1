// The two-line error report: the kind of failure, then where it happened.
#ifndef DCR_DIALOGUE_FAILURE_REPORT_H_
#define DCR_DIALOGUE_FAILURE_REPORT_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "failure.h"

// The code page 932 text of each line of the report: the kind of failure
// as the Japanese messages of the commands have it (messages/catalogue.h),
// and the step, the dialogue's own.
std::string_view failure_kind_text(FailureKind kind);
std::string_view failure_where_text(FailureWhere where);

// What the second line adds after the step when the failure lies in a line
// of a data file: a blank, the file as the dialogue names it (軌道表,
// 親ファイル, 子ファイル), and the line number in ASCII digits followed by
// 行目, e.g. " 軌道表 15001行目". Empty when there is no line.
std::string failure_line_text(const Failure& failure);

// The bytes of the report as the console gets them: both lines, each ending
// CR LF. The data file is never named. The one place a report is rendered:
// write_failure_report writes these bytes, and a run prepares them before it
// starts, for the signal that may end it (platform/signals.h), when no
// longer anything may be built.
std::string failure_report_bytes(const Failure& failure);

// Writes the report to the console and flushes it.
void write_failure_report(std::FILE* out, const Failure& failure);

#endif  // DCR_DIALOGUE_FAILURE_REPORT_H_
