// The pond's options as the matrix passes them to a cell.
#pragma once

#include <string_view>

#include "pond/pond_model.h"

namespace matrix {

// Reads one "--name=value" pond option into `options`; false when it is not one.
bool ApplyPondArgument(std::string_view arg, pond::PondOptions& options);

}  // namespace matrix
