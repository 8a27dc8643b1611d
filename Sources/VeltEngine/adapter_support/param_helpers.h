// Parameter helpers shared by the format adapters, so that every format builds the same
// ParameterTable: which parameters a query selects, which sample points fill value_points, how a
// normalized number is written, and how a typed number with a unit is read. All are stateless.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "adapter.h"
#include "error.h"

namespace mosk {

// True when the parameter passes the query: it is automatable or the query does not ask for
// automatable ones only, and the match list is empty or one of its patterns covers the id or, failing
// that, the name. Patterns: "*" is any run of bytes (also none), "?" exactly one byte, every other
// byte must be equal (case matters).
bool parameter_selected(const ParameterQuery& query, const std::string& id, const std::string& name,
                        bool automatable);

// Normalized positions (0 to 1) for a parameter's value_points. step_count is the number of distinct
// values of a discrete parameter and is ignored for continuous ones. Fails (USAGE_ERROR) only for ALL
// on a discrete parameter with more than 4096 values.
std::expected<std::vector<double>, Error> value_point_grid(bool discrete, std::int64_t step_count,
                                                           const ValuePointRequest& request);

// "%.6g" of a finite value, with ".0" appended when the text has neither "." nor "e"; "0.0" for a
// value that is not finite. Independent of the process locale.
std::string fmt_norm(double value);

// Reads a typed plain value such as "440", "440 Hz" or "2.5 kHz" for the unit label "Hz". The unit
// after the number is compared without white space and case; "k" before the unit multiplies by 1000.
// Nothing when no finite number leads the text or the rest is not the unit. Independent of the
// process locale.
std::optional<double> plain_from_number_text(const std::string& text, const std::string& unit);

}  // namespace mosk
