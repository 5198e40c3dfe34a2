// The name of each case of a GoogleTest table: the case's own `name`, so that a case reads the
// same in every listing and on every build, where GoogleTest would number it and ctest would show
// its bytes.
#pragma once

#include <string>

namespace sim::testing {

/// The last argument of `INSTANTIATE_TEST_SUITE_P` for a table whose cases have a `name` member
/// (letters, digits and underscores, unique within the table).
struct CaseName {
  template <class ParamInfo> std::string operator()(const ParamInfo& info) const {
    return std::string(info.param.name);
  }
};

} // namespace sim::testing
