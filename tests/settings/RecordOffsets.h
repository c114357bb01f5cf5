// Offsets of the driver's record that several settings tests read.
#pragma once
#include <cstddef>

constexpr size_t kDuplexAt = 94;
constexpr size_t kDuplexFlagsAt = 896;
